// Arbitrary compiled texture sets (kvcheck::LoadTsc, as loadTsc relocates them): relocation
// either refuses or yields a set whose every pointer stays inside the block, and a second
// relocation changes nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Loaders.h"
#include "Renderer/CompiledTextureSet.h"

namespace {

// The end is exclusive: with a size of 100 and n of 20, a pointer at offset 80 passes and one at
// 81 aborts.
void Inside(const void* p, size_t n, const uint8_t* lo, size_t size) {
    auto* b = static_cast<const uint8_t*>(p);
    if (b < lo || b + n > lo + size) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    SCompiledTsdHeader* h = nullptr;
    std::string error;
    if (!kvcheck::LoadTsc(data, size, &h, error)) return 0;
    const auto* lo = reinterpret_cast<const uint8_t*>(h);
    // Taken after the first relocation, so the comparison below sets relocated bytes against bytes
    // relocated twice; a pointer adjusted a second time would show up as a difference.
    std::vector<uint8_t> before(lo, lo + size);
    if (resolvePointers(h, static_cast<unsigned>(size)) != h || std::memcmp(before.data(), lo, size) != 0) std::abort();
    const Tst* t = tst(h);
    for (u32 i = 0; i < t->numTextures; ++i) {
        const Texture& x = t->texture[i];
        // The clump has to pass before the next line reads its partition pointer through it.
        Inside(x.clump.get(), sizeof(TextureClump), lo, size);
        Inside(x.clump->partition.get(), 20, lo, size);
        if (x.rawTexture) Inside(x.rawTexture.get(), textureDataBytes(x.TEX0, x.transferFormat), lo, size);
    }
    const Tsm* m = tsm(h);
    for (u32 i = 0; i < m->numMaterials; ++i) {
        const Material* x = m->material[i].get();
        for (u32 k = 0; k < x->numSubstances; ++k) {
            const Substance* s = x->substance[k].get();
            // The packet's size counts units of 16 bytes, so 3 means 48; the 64-bit factor keeps a
            // large count from wrapping to a small length.
            Inside(s->gifPacket.packet.get(), 16ull * s->gifPacket.sizeInQuadWords, lo, size);
            for (u32 r = 0; r < s->numTextureReferences; ++r)
                if (s->texture[r].texture) Inside(s->texture[r].textureAddressDestination.destination.get(), 8, lo, size);
        }
        (void)textureClump(x);
    }
    return 0;
}
