// A texture set's tables from files of their own (kvcheck::LoadTable, as the table loaders
// relocate them), loaded in a chain: partitions, textures, substances, then materials in either
// form. Input: one byte choosing the material form (bit 0: plain lists), three u32 lengths, then
// the partition, texture and substance tables and the material table in the rest. Each table is
// refused or relocated so that every pointer it holds lies inside its own block or the table it
// names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Loaders.h"
#include "Renderer/CompiledTextureSet.h"

namespace {

struct TableBlock {
    const uint8_t* lo = nullptr;
    size_t size = 0;
    bool Holds(const void* p, size_t n) const {
        auto* b = static_cast<const uint8_t*>(p);
        return b >= lo && n <= size && b - lo <= static_cast<std::ptrdiff_t>(size - n);
    }
};

void Require(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 13 || size > 1 << 20) return 0;
    uint32_t length[3];
    std::memcpy(length, data + 1, 12);
    const bool lists = data[0] & 1;
    size_t at = 13;
    const uint8_t* part[4];
    size_t partSize[4];
    for (int i = 0; i < 3; ++i) {
        if (length[i] > size - at) return 0;
        part[i] = data + at;
        partSize[i] = length[i];
        at += length[i];
    }
    part[3] = data + at;
    partSize[3] = size - at;

    std::string error;
    TableBlock b[4];
    void* table[4] = {};
    const void* before = nullptr;
    for (int i = 0; i < 4; ++i) {
        const kvcheck::Table kind = i == 3 && lists ? kvcheck::Table::MaterialLists : static_cast<kvcheck::Table>(i);
        table[i] = kvcheck::LoadTable(kind, part[i], partSize[i], before, error);
        if (!table[i]) return 0;
        b[i] = {static_cast<const uint8_t*>(table[i]), partSize[i]};
        before = table[i];
    }
    const Tsp* p = static_cast<const Tsp*>(table[0]);
    for (u32 i = 0; i < p->numClumps; ++i) {
        Require(b[0].Holds(p->clump[i].get(), sizeof(TextureClump)));
        Require(b[0].Holds(p->clump[i]->partition.get(), 20));
    }
    const Tst* t = static_cast<const Tst*>(table[1]);
    for (u32 i = 0; i < t->numTextures; ++i) {
        const Texture& x = t->texture[i];
        Require(b[0].Holds(x.clump.get(), sizeof(TextureClump)));
        if (x.rawTexture) Require(b[1].Holds(x.rawTexture.get(), textureDataBytes(x.TEX0, x.transferFormat)));
    }
    const Tss* s = static_cast<const Tss*>(table[2]);
    for (u32 i = 0; i < s->numSubstances; ++i) {
        const Substance* x = s->substance[i].get();
        Require(b[2].Holds(x, 40));
        Require(b[2].Holds(x->gifPacket.packet.get(), 16ull * x->gifPacket.sizeInQuadWords));
        for (u32 r = 0; r < x->numTextureReferences; ++r)
            if (const Texture* y = (&x->texture[0])[r].texture.get()) {
                Require(b[1].Holds(y, sizeof(Texture)));
                Require(b[2].Holds((&x->texture[0])[r].textureAddressDestination.destination.get(), 8));
            }
    }
    // Every material's substances are the substance table's (the first few, to keep runs quick).
    const Tsm* m = static_cast<const Tsm*>(table[3]);
    for (u32 i = 0; i < m->numMaterials && i < 64; ++i) {
        const Material* x = m->material[i].get();
        for (u32 k = 0; k < x->numSubstances && k < 64; ++k) {
            const Substance* y = (&x->substance[0])[k].get();
            bool listed = false;
            for (u32 j = 0; j < s->numSubstances && !listed; ++j) listed = s->substance[j].get() == y;
            Require(listed);
        }
    }
    return 0;
}
