// The game's recording reader on arbitrary bytes: a replaying input stream is built over them
// (CInputStream's constructor reads through CInputStream::ReadRecording) and played to its end.
// The first byte picks how the rest is used: as the file itself; as pad frames that the tools'
// writer turns into a valid recording; or as such a recording damaged by patches whose checksums
// are then mended, so that the link, block-count and start checks behind the checksums are reached.
#include "System/Heap/Heap.h"
#include "System/InputStream.h"
#include "System/MemoryStream.h"
#include "crdp/CrdpWriter.h"

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Recording(const uint8_t* data, size_t size, const uint8_t* patches, size_t nPatches) {
    kvcrdp::Recording rec;
    for (size_t i = 0; i + 7 <= size; i += 7) {
        kvcrdp::Frame f;
        for (int k = 0; k < 7; ++k) f[k] = data[i + k];
        rec.frames.push_back(f);
    }
    kvcrdp::Coded coded;
    std::vector<uint8_t> file = kvcrdp::Write(rec, &coded);
    for (size_t i = 0; i + 3 <= nPatches; i += 3) {
        size_t at = (static_cast<size_t>(patches[i]) << 8 | patches[i + 1]) % file.size();
        file[at] = patches[i + 2];
    }
    if (nPatches) kvcrdp::FixChecksums(file, rec, coded.usedBlocks);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool heapReady = [] {
        HeapInit();
        return true;
    }();
    (void)heapReady;
    if (size < 1 || size > 64 * 1024) return 0;

    std::vector<uint8_t> file;
    const uint8_t mode = data[0] % 3;
    ++data, --size;
    if (mode == 0) file.assign(data, data + size);
    else if (mode == 1) file = Recording(data, size, nullptr, 0);
    else file = Recording(data, size / 2, data + size / 2, size - size / 2);

    CMemoryStream stream;
    if (!stream.Open(MEMSTREAM_DATA, file.empty() ? 1 : static_cast<unsigned>(file.size()))) return 0;
    if (!file.empty()) stream.Write(file.data(), static_cast<unsigned>(file.size()));
    stream.MoveTo(0);

    CInputStream* pInput = new CInputStream(PST_PAD1, 0, &stream);
    if (!pInput) return 0;
    _tagJOYPADSCAN scan;
    // Playback must stay inside the library whatever the links and counts say.
    for (int frame = 0; frame < 20000 && !pInput->HasFinished(); ++frame) {
        pInput->m_Cassette.Replay(&scan);
        pInput->GetPadData(&scan, 0);
    }
    pInput->Release();
    return 0;
}
