// prop: a prop table ("PROP", version 3) relocated as the mission relocates its own; one line per
// prop slot with its body, parts and panels.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Mission/PropTable.h"
#include "hw/memory.h"

namespace kvcheck {

namespace {
// One copy at a time in the static region: other checks restart the game heap, which must not
// take a table still in use with it.
constexpr size_t kMaxTable = 1u << 20;
void* g_pPropTable = nullptr;
} // namespace

bool LoadPropTable(const uint8_t* data, size_t size, _tagPROPTABLE** table, std::string& error) {
    GameReady();
    *table = nullptr;
    if (size > kMaxTable) {
        error = "the file is larger than any prop table (1 MiB)";
        return false;
    }
    if (!g_pPropTable) g_pPropTable = hw::StaticAlloc(kMaxTable, 128, "kvcheck prop table");
    PropTableForget(static_cast<_tagPROPTABLE*>(g_pPropTable), kMaxTable); // its bytes are about to change
    if (size) std::memcpy(g_pPropTable, data, size);
    auto* t = static_cast<_tagPROPTABLE*>(g_pPropTable);
    if (!PropTableResolve(t, static_cast<u32>(size), 1)) {
        error = PropTableLastError();
        return false;
    }
    *table = t;
    return true;
}

namespace {

struct Counts {
    int parts = 0, panels = 0, bodies = 0, shadows = 0;
};

void CountParts(const _tagPART* p, Counts& c) {
    for (; p; p = p->pSibling.get()) {
        ++c.parts;
        if ((p->type == Part_Panel || p->type == Part_Fragment) && p->pData.get()) {
            ++c.panels;
            if (p->pData->pCollision.get()) ++c.bodies;
            if (p->iShadowSizeGuess >= 0) ++c.shadows;
        }
        CountParts(p->pChild.get(), c);
    }
}

bool CheckProp(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    _tagPROPTABLE* t = nullptr;
    std::string error;
    if (!LoadPropTable(bytes.data(), bytes.size(), &t, error)) return report.Fail("%s", error.c_str());
    for (int i = 0; i < PropTableCount(t); ++i) {
        const _tagPROP* p = PropTableGetProp(t, i);
        if (!p) {
            report.Record("prop %d: empty", i);
            continue;
        }
        Counts c;
        CountParts(p->pParts.get(), c);
        report.Record("prop %d: mass %g, object %d, %s, %d primitive(s), %d part(s), %d panel(s), %d with a body, "
                      "%d with a shadow",
                      i, double(p->fMass), p->objectId, p->pTextures.get() == t->pTsc.get() && t->pTsc.get() ? "shared textures" : "own textures",
                      p->pCollision.get() ? phCMGetCount(p->pCollision.get()) : 0, c.parts, c.panels, c.bodies, c.shadows);
    }
    return true;
}

const Register kProp({"prop", "a prop table: one line per prop slot", &CheckProp});

} // namespace
} // namespace kvcheck
