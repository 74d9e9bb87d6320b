// The game's recording reader on arbitrary bytes: a replaying input stream is built over them
// (CInputStream's constructor reads through CInputStream::ReadRecording) and played for a while.
#include "System/Heap/Heap.h"
#include "System/InputStream.h"
#include "System/MemoryStream.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool heapReady = [] {
        HeapInit();
        return true;
    }();
    (void)heapReady;
    if (size > 64 * 1024) return 0;

    CMemoryStream stream;
    if (!stream.Open(MEMSTREAM_DATA, size ? static_cast<unsigned>(size) : 1)) return 0;
    if (size) stream.Write(data, static_cast<unsigned>(size));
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
