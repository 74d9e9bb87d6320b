// kvcheck level FILE: a "SET*" level package, loaded and relocated by the game's own CLevel in a
// heap block; one line per section (scene, terrain grid, textures, shadows, static objects).
#include "Check.h"
#include "Loaders.h"

#include "Level/Level.h"
#include "System/Heap/Heap.h"
#include "physics/model/mmModels.h"

#include <memory>
#include <string>

namespace kvcheck {

// Loads a level package into a CLevel that the caller supplies, then prints what the loaded level
// holds. LoadLevel screens the size and turns a refusal into text, while CheckLevel owns the level
// and reads its members only after that load has succeeded. The node and shadow figures come from
// two recursive walks that both start at the root of the level's LOD tree.
bool LoadLevel(const uint8_t* data, size_t size, CLevel& level, std::string& error)
{
    GameReady(); // the process's one game heap
    if (size < 16 || size > 0x7FFFFFFFu) {
        error = std::to_string(size) + " bytes: not a level file";
        return false;
    }
    if (level.LoadLevelImage(data, static_cast<unsigned>(size)))
        return true;
    // GetRefusal may give null, so a general reason stands in; building the string from a null
    // pointer would be undefined.
    error = std::string("refused: ") +
            (level.GetRefusal() != nullptr ? level.GetRefusal() : "no \"SET*\" header, or no room for the body");
    return false;
}

} // namespace kvcheck

namespace {

// Counts the node itself first and then adds each child's subtree, so a leaf gives 1 and a root
// with two leaves gives 3. The recursion goes as deep as the tree.
unsigned CountNodes(const LodNode* n)
{
    unsigned count = 1;
    for (unsigned i = 0; i < n->numChildren_m; ++i)
        count += CountNodes(n->child(i));
    return count;
}

// The tree's shadow instances that carry a shadow model, and those whose volume was built.
void CountCasters(const LodNode* n, unsigned& casters, unsigned& built)
{
    // Nodes may carry no instance, and an instance no model. The type test must come before the
    // cast, since only instances whose model has type 1 are read as shadow instances.
    if (const LodInstance* i = n->instance())
        if (i->model() != nullptr && i->model()->type_m == 1) {
            const auto* s = static_cast<const LodShadowInstance*>(i);
            // Each comparison adds 0 or 1, so an instance without a shadow model or a volume
            // leaves that counter as it was.
            casters += s->shadowModel() != nullptr;
            built += s->volume() != nullptr;
        }
    for (unsigned k = 0; k < n->numChildren_m; ++k)
        CountCasters(n->child(k), casters, built);
}

bool CheckLevel(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report)
{
    // The unique_ptr destroys the level on both the refused and the successful return.
    auto level = std::make_unique<CLevel>();
    std::string error;
    if (!kvcheck::LoadLevel(bytes.data(), bytes.size(), *level, error))
        return report.Fail("%s", error.c_str());
    const _tagMODELHEADER* models = level->m_pModelHeader;
    report.Record("scene: %d models, %u nodes", models->nModels, CountNodes(&level->m_pLodTree->root));
    if (TCworldGrid* g = level->GetTerrain())
        report.Record("terrain grid: %d columns, %u cells, origin (%g, %g), %g cells per unit", g->numColumns, g->ncells,
                      static_cast<double>(g->originX), static_cast<double>(g->originZ), static_cast<double>(g->scaleX));
    else
        report.Record("terrain grid: none");
    report.Record("textures: %s", level->m_pTextureInfo ? "present" : "none");
    // CountCasters only adds to its counters, so they must start at zero.
    unsigned casters = 0, built = 0;
    CountCasters(&level->m_pLodTree->root, casters, built);
    // The first two figures are counted in the tree and the last is the level's own field, so they
    // are separate counts and can differ.
    report.Record("shadows: %u tree instances cast (%u volumes built), %llu casters in the shadows block", casters,
                  built, static_cast<unsigned long long>(level->m_dwShadowModels));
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
