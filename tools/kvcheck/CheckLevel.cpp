// kvcheck level FILE: a "SET*" level package, loaded and relocated by the game's own CLevel in a
// heap block; one line per section (scene, terrain grid, textures, static objects).
#include "Check.h"
#include "Loaders.h"

#include "Level/Level.h"
#include "System/Heap/Heap.h"
#include "physics/model/mmModels.h"

#include <memory>

namespace {

unsigned CountNodes(const LodNode* n)
{
    unsigned count = 1;
    for (unsigned i = 0; i < n->numChildren_m; ++i)
        count += CountNodes(n->child(i));
    return count;
}

bool CheckLevel(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report)
{
    kvcheck::GameReady(); // the process's one game heap
    auto level = std::make_unique<CLevel>();
    if (bytes.size() < 16 || bytes.size() > 0x7FFFFFFFu)
        return report.Fail("%zu bytes: not a level file", bytes.size());
    if (!level->LoadLevelImage(bytes.data(), static_cast<unsigned>(bytes.size())))
        return report.Fail("refused: %s", level->GetRefusal() != nullptr ? level->GetRefusal()
                                                                         : "no \"SET*\" header, or no room for the body");
    const _tagMODELHEADER* models = level->m_pModelHeader;
    report.Record("scene: %d models, %u nodes", models->nModels, CountNodes(&level->m_pLodTree->root));
    if (TCworldGrid* g = level->GetTerrain())
        report.Record("terrain grid: %d columns, %u cells, origin (%g, %g), %g cells per unit", g->numColumns, g->ncells,
                      static_cast<double>(g->originX), static_cast<double>(g->originZ), static_cast<double>(g->scaleX));
    else
        report.Record("terrain grid: none");
    report.Record("textures: %s", level->m_pTextureInfo ? "present" : "none");
    if (const _tagPHYSICS_HEADER* p = level->GetPhysicsHeader())
        report.Record("static objects: %d", p->nObjects);
    else
        report.Record("static objects: none");
    const _tagWATER_INFO& w = level->m_WaterInfo;
    report.Record("water: %d %d %d %d", w.iTopWaterA, w.iTopWaterB, w.iBottomWaterA, w.iBottomWaterB);
    return true;
}

const kvcheck::Register kRegister({"level", "level package (\"SET*\" version 9)", CheckLevel});

} // namespace
