// Arbitrary coded images through kvcheck::LoadRle (the texture upload's judgement, in the game heap),
// then the upload's decoding and the single-plane decoder straight on the input's exact-size buffer,
// so AddressSanitizer sees any read past its end, with an output limit taken from the input.
#include <string>

#include "Loaders.h"
#include "System/Heap/Heap.h"
#include "felib/System/renderer/RLE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static u8* out = [] {
        kvcheck::GameReady(); // the one heap LoadRle allocates on too
        return static_cast<u8*>(HeapAllocate(1u << 20, 16));
    }();
    if (size > (1u << 20)) return 0;
    kvcheck::RleImage image;
    std::string error;
    kvcheck::LoadRle(data, size, image, error);
    if (size < 2) return 0;
    const unsigned limit = (static_cast<unsigned>(data[0]) << 12) % (1u << 20);
    DecodeTextureImage(data + 2, out, static_cast<unsigned>(size - 2), limit);
    ERLEResult r;
    RLEDecompress(data + 2, out, static_cast<unsigned>(size - 2), limit, &r);
    return 0;
}
