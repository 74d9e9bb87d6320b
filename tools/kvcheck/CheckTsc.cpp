// tsc: a compiled texture set, relocated as loadTsc relocates it; one line per partition,
// texture, substance and material.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Renderer/CompiledTextureSet.h"
#include "System/Heap/Heap.h"

namespace kvcheck {

namespace {
KeptBlock g_tsc;
} // namespace

bool LoadTsc(const uint8_t* data, size_t size, SCompiledTsdHeader** set, std::string& error) {
    GameReady();
    // The previous set goes before the new one is allocated, so a header from an earlier call is
    // invalid afterwards even if this call fails.
    g_tsc.Release();
    *set = nullptr;
    // Keep hands back the block it was given, so a failed allocation shows up here as null.
    if (size > 0x7FFFFFFFu || !g_tsc.Keep(HeapAllocate(size ? static_cast<unsigned>(size) : 1, kTscBlockAlignment))) {
        error = "the set does not fit in the game heap (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (size) std::memcpy(g_tsc.p, data, size);
    *set = resolvePointers(static_cast<SCompiledTsdHeader*>(g_tsc.p), static_cast<unsigned>(size));
    // A refused set stays in g_tsc until the next call, so the error path has nothing to free.
    if (*set) return true;
    error = tscLastError();
    return false;
}

namespace {

bool CheckTsc(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    SCompiledTsdHeader* h = nullptr;
    std::string error;
    if (!LoadTsc(bytes.data(), bytes.size(), &h, error)) return report.Fail("%s", error.c_str());
    const Tsp* p = tsp(h);
    for (u32 i = 0; i < p->numClumps; ++i) {
        // This is the bin after relocation, while the tsp check prints the stored byte, so the two
        // can differ for the same partition.
        const TexturePartition* part = p->clump[i]->partition.get();
        report.Record("clump %u: partition bin %u, %u clump(s)", i, part->bin.bin, part->numClumps);
    }
    const Tst* t = tst(h);
    for (u32 i = 0; i < t->numTextures; ++i) {
        const Texture& x = t->texture[i];
        // The height exponent straddles bit 32, so TEX0 has to be shifted at its full width before
        // it is masked. For 0x1E1300000 the fields are psm 0x13, width exponent 8 and height
        // exponent 7, which gives 256x128.
        u32 psm = (x.TEX0 >> 20) & 0x3F, w = 1u << ((x.TEX0 >> 26) & 0xF), hh = 1u << ((x.TEX0 >> 30) & 0xF);
        report.Record("texture %u: %ux%u psm 0x%02x, sent as 0x%02x, block %d, %u bytes", i, w, hh, psm,
                      x.transferFormat, x.vramOffset, x.rawTexture ? textureDataBytes(x.TEX0, x.transferFormat) : 0u);
    }
    const Tss* s = tss(h);
    for (u32 i = 0; i < s->numSubstances; ++i) {
        const Substance* x = s->substance[i].get();
        report.Record("substance %u: %u-quadword packet, %u texture reference(s)%s", i, x->gifPacket.sizeInQuadWords,
                      x->numTextureReferences, x->alwaysLit ? ", always lit" : "");
    }
    const Tsm* m = tsm(h);
    for (u32 i = 0; i < m->numMaterials; ++i) {
        const Material* x = m->material[i].get();
        report.Record("material %u: type %u, %u substance(s), %u frame(s) each", i, x->materialType, x->numSubstances,
                      x->numFramesPerSubstance);
    }
    return true;
}

const Register kTsc({"tsc", "a compiled texture set: one line per clump, texture, substance and material", &CheckTsc});

} // namespace
} // namespace kvcheck
