// kvcheck rle: a run-length coded RGBA image through the texture decoder, bounded by the
// decompression ring's size.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "System/Heap/Heap.h"
#include "felib/System/renderer/RLE.h"

namespace {

bool CheckRle(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    // The process's one game heap: starting it over would pull it from under what other checks
    // keep alive between files; the blocks of this file are freed on the way out.
    kvcheck::GameReady();
    auto* data = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(bytes.size() + 16), 16));
    auto* out = static_cast<u8*>(HeapAllocate(FE_DECOMPRESSION_BUFFER_SIZE, 16));
    const kvcheck::HeapBlocks owned{data, out};
    if (!data || !out) return report.Fail("the file does not fit the game heap");
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    if (bytes.size() >= 16) {
        u32 o[4];
        std::memcpy(o, data, 16);
        report.Record("planes at %u, %u, %u, %u of %zu bytes", o[0], o[1], o[2], o[3], bytes.size());
    }
    ERLEResult r;
    unsigned n = DecompressImage(data, out, static_cast<unsigned>(bytes.size()), FE_DECOMPRESSION_BUFFER_SIZE, &r);
    report.Record("decoded %u bytes (%u pixels)", n, n / 4);
    static const char* const kWhy[] = {"", "a plane offset lies outside the image", "a packet runs past its plane",
                                       "the image is larger than the decompression ring"};
    return r == RLE_OK ? true : report.Fail("%s", kWhy[r]);
}

kvcheck::Register s_register({"rle", "run-length coded RGBA image", &CheckRle});

} // namespace
