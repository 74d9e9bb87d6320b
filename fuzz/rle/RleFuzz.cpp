// The run-length decoder on arbitrary coded images, with an output limit taken from the input.
#include <cstring>

#include "System/Heap/Heap.h"
#include "felib/System/renderer/RLE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static u8* out = [] {
        HeapInit();
        return static_cast<u8*>(HeapAllocate(1u << 20, 16));
    }();
    if (size < 2 || size > (1u << 20)) return 0;
    unsigned limit = (static_cast<unsigned>(data[0]) << 12) % (1u << 20);
    ERLEResult r;
    DecompressImage(data + 2, out, static_cast<unsigned>(size - 2), limit, &r);
    RLEDecompress(data + 2, out, static_cast<unsigned>(size - 2), limit, &r);
    return 0;
}
