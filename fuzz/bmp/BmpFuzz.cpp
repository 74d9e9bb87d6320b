// The front-end bitmap reader on arbitrary files.
#include <cstdio>
#include <cstring>

#include "System/Heap/Heap.h"
#include "felib/System/renderer/Render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once, on the first input: stdout is discarded for the whole process, while stderr,
    // where libFuzzer reports, stays open.
    static const int quiet = [] { return std::freopen("/dev/null", "w", stdout) ? 1 : 0; }();
    (void)quiet;
    if (size > (4u << 20)) return 0;
    HeapInit();
    // An empty input still asks for 16 bytes; the reader is given the size without this padding.
    auto* copy = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(size + 16), 16));
    if (size) std::memcpy(copy, data, size);
    auto* texture = new CTexture;
    CRender::ReadBMPData(copy, static_cast<unsigned>(size), *texture);
    delete texture;
    HeapFree(copy);
    return 0;
}
