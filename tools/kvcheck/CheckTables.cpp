// tsp, tst, tss, tsm, tsml: the tables of a texture set in files of their own, relocated as the
// table loaders relocate them. A table's indices name entries of the table before it, so the
// check of FILE.tst first loads FILE.tsp beside it, that of FILE.tss both, and those of FILE.tsm
// (the material table) and tsml (its form of plain substance lists) all three.
#include "Check.h"
#include "Loaders.h"

#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Renderer/CompiledTextureSet.h"
#include "System/Heap/Heap.h"

namespace kvcheck {

namespace {

namespace fs = std::filesystem;

// The heap copies of the tables loaded last, in loading order, and the materials the lists'
// loader built.
std::array<void*, 4> g_tables = {};
// These blocks are separate from the table copy in slot 3, so freeing that copy does not free
// them. LoadTable gathers them from the table's material entries once its loader has accepted it.
std::vector<void*> g_builtMaterials;

// Frees a whole chain. The list is cleared and the slots are nulled because LoadTable frees
// whatever they still hold on later calls, and a stale pointer would be freed twice.
void ReleaseTables() {
    for (void* p : g_builtMaterials) HeapFree(p);
    g_builtMaterials.clear();
    for (void*& p : g_tables) {
        HeapFree(p);
        p = nullptr;
    }
}

} // namespace

// Tables must be loaded in chain order, each result being passed as `before` to the next call. The
// copies stay owned here, even when the loader refuses one, so a caller frees nothing.
void* LoadTable(Table kind, const uint8_t* data, size_t size, const void* before, std::string& error) {
    GameReady();
    // Both material forms share the last slot, since a chain ends in one or the other.
    // MaterialLists has the enumerator value 4, which would lie past the four slots, so it becomes
    // 3.
    const int slot = kind == Table::MaterialLists ? 3 : static_cast<int>(kind);
    // A new chain starts here, so the later tables go too: they were relocated against the
    // partitions being replaced.
    if (kind == Table::Partitions) ReleaseTables();
    const unsigned alignment = kind == Table::Partitions ? 4 : kTscBlockAlignment;
    void* p = nullptr;
    // The size test comes first, so the casts after it never cut a size short. An empty file still
    // gets a one-byte block, which leaves the verdict on it to the table's own loader.
    if (size > 0x7FFFFFFFu || !(p = HeapAllocate(size ? static_cast<unsigned>(size) : 1, static_cast<int>(alignment)))) {
        error = "the table does not fit in the game heap (" + std::to_string(size) + " bytes)";
        return nullptr;
    }
    if (size) std::memcpy(p, data, size);
    // Done for a plain material table as well: it may replace a list table in the same slot, whose
    // materials would otherwise stay on the heap.
    if (slot == 3) {
        for (void* m : g_builtMaterials) HeapFree(m);
        g_builtMaterials.clear();
    }
    // The old table is given up only once the new block exists. Storing the block before
    // relocation keeps it owned if the loader returns null.
    HeapFree(g_tables[slot]);
    g_tables[slot] = p;
    const unsigned n = static_cast<unsigned>(size);
    void* t = nullptr;
    switch (kind) {
    case Table::Partitions: t = resolvePointers(static_cast<Tsp*>(p), n); break;
    case Table::Textures: t = resolvePointers(static_cast<Tst*>(p), n, static_cast<const Tsp*>(before)); break;
    case Table::Substances: t = resolvePointers(static_cast<Tss*>(p), n, static_cast<const Tst*>(before)); break;
    case Table::Materials: t = resolvePointers(static_cast<Tsm*>(p), n, static_cast<const Tss*>(before)); break;
    case Table::MaterialLists:
        t = resolveMaterialLists(static_cast<Tsm*>(p), n, static_cast<const Tss*>(before));
        if (t)
            for (u32 i = 0; i < static_cast<Tsm*>(t)->numMaterials; ++i)
                g_builtMaterials.push_back(static_cast<Tsm*>(t)->material[i].get());
        break;
    }
    if (!t) error = tscLastError();
    return t;
}

namespace {

// Tries the extension as given, then in upper case, for file systems that tell FILE.tsp from
// FILE.TSP; the empty second string marks the upper-case pass. A file that opens but is empty
// still counts as found.
bool ReadBeside(const fs::path& file, const char* extension, std::vector<uint8_t>& bytes) {
    for (std::string ext : {std::string(extension), std::string()}) {
        if (ext.empty())
            for (char c : std::string(extension)) ext += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::ifstream in(fs::path(file).replace_extension(ext), std::ios::binary);
        if (!in) continue;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    return false;
}

// Loads the tables before `kind` from the files beside `file`; false (and the report failed)
// when one is missing or refused.
bool LoadBefore(const fs::path& file, Table kind, const void** before, Report& report) {
    static const char* const kExtensions[] = {".tsp", ".tst", ".tss"};
    // The enumerator's value is the number of tables before it: Substances is 2, so .tsp and .tst
    // are loaded. Partitions gives 0 and leaves `*before` null. MaterialLists is 4 but follows the
    // same three tables as Materials.
    const int count = kind == Table::MaterialLists ? 3 : static_cast<int>(kind);
    *before = nullptr;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes;
        const std::string name = fs::path(file).replace_extension(kExtensions[i]).filename().string();
        if (!ReadBeside(file, kExtensions[i], bytes)) return report.Fail("%s beside it cannot be read", name.c_str());
        std::string error;
        *before = LoadTable(static_cast<Table>(i), bytes.data(), bytes.size(), *before, error);
        if (!*before) return report.Fail("%s beside it: %s", name.c_str(), error.c_str());
    }
    return true;
}

void RecordMaterials(const Tsm* m, Report& report) {
    for (u32 i = 0; i < m->numMaterials; ++i) {
        const Material* x = m->material[i].get();
        report.Record("material %u: type %u, %u substance(s)", i, x->materialType, x->numSubstances);
    }
}

template <Table kind>
bool CheckTable(const fs::path& file, const std::vector<uint8_t>& bytes, Report& report) {
    const void* before = nullptr;
    if (!LoadBefore(file, kind, &before, report)) return false;
    std::string error;
    void* t = LoadTable(kind, bytes.data(), bytes.size(), before, error);
    if (!t) return report.Fail("%s", error.c_str());
    if constexpr (kind == Table::Partitions) {
        // The bin as stored: relocation maps it through the renderer's bin order, which only a
        // running renderer has.
        const Tsp* p = static_cast<const Tsp*>(t);
        const uint8_t* base = static_cast<const uint8_t*>(t);
        for (u32 i = 0; i < p->numClumps; ++i) {
            const TexturePartition* part = p->clump[i]->partition.get();
            // The copy keeps the file's layout, so the partition's offset in it is also its offset
            // in `bytes`, which relocation has not touched.
            const size_t at = static_cast<size_t>(reinterpret_cast<const uint8_t*>(part) - base);
            report.Record("clump %u: stored bin %u, partition of %u clump(s)", i, bytes[at + 9], part->numClumps);
        }
    } else if constexpr (kind == Table::Textures) {
        const Tst* x = static_cast<const Tst*>(t);
        for (u32 i = 0; i < x->numTextures; ++i) {
            const Texture& y = x->texture[i];
            // Width and height are stored as powers of two: an exponent of 7 gives 128, and the
            // four-bit field spans 1 to 32768. A texture without rawTexture is reported with 0
            // bytes.
            report.Record("texture %u: %ux%u psm 0x%02x, %u bytes", i, 1u << ((y.TEX0 >> 26) & 0xF),
                          1u << ((y.TEX0 >> 30) & 0xF), static_cast<unsigned>((y.TEX0 >> 20) & 0x3F),
                          y.rawTexture ? textureDataBytes(y.TEX0, y.transferFormat) : 0u);
        }
    } else if constexpr (kind == Table::Substances) {
        const Tss* s = static_cast<const Tss*>(t);
        for (u32 i = 0; i < s->numSubstances; ++i) {
            const Substance* x = s->substance[i].get();
            report.Record("substance %u: %u-quadword packet, %u texture reference(s)%s", i,
                          x->gifPacket.sizeInQuadWords, x->numTextureReferences, x->alwaysLit ? ", always lit" : "");
        }
    } else {
        // Both material forms end here, because resolveMaterialLists also yields a Tsm.
        RecordMaterials(static_cast<const Tsm*>(t), report);
    }
    return true;
}

const Register kTsp({"tsp", "a texture set's partition table alone: one line per clump", &CheckTable<Table::Partitions>});
const Register kTst({"tst", "a texture set's texture table alone (FILE.tsp beside it): one line per texture",
                     &CheckTable<Table::Textures>});
const Register kTss({"tss", "a texture set's substance table alone (FILE.tsp, .tst beside it): one line per substance",
                     &CheckTable<Table::Substances>});
const Register kTsm({"tsm", "a texture set's material table alone (FILE.tsp, .tst, .tss beside it): one line per material",
                     &CheckTable<Table::Materials>});
const Register kTsml({"tsml", "a material table of substance lists (FILE.tsp, .tst, .tss beside it): one line per material",
                      &CheckTable<Table::MaterialLists>});

} // namespace
} // namespace kvcheck
