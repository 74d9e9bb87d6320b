/*
 * Keeps one slot per toy group type for copies of that group's collision model, made on first
 * request. GetCollisionModel takes the group's first toy instance, finds its model through the
 * current mission, has the copies made and hands out one by index; later calls reuse the slot.
 * Initialise prepares the slots, and Finalise frees the copies and empties them.
 */
#include "Game/Arena/ArenaStaticToysCache.h"

#include "Mission/Mission.h"
#include "Mission/PropTable.h"
#include "Mission/StaticToys.h"
#include "System/Heap/Heap.h"
#include "physics/model/mmModels.h"

CArenaStaticToysCache g_ToysCache;

namespace {

// The collision model of a toy model: its geometry's where the arena mission gives it one, else
// the model of the prop the mission gives it (the sample disc's toys are props).
PHcollisionModel* ToyModelCollision(int exportModelId) {
    CMission* pMission = CMission::GetInstance();
    if (!pMission || exportModelId < 0 || exportModelId >= CMission::MAX_ARENA_TOYS) return nullptr;
    const _tagARENA_TOY& toy = CMission::GetArenaToy(exportModelId);
    if (toy.iGeometry >= 0) return pMission->GetCollisionModel(toy.iGeometry);
    _tagPROP* pProp = toy.iProp >= 0 ? pMission->GetPropRecord(toy.iProp) : nullptr;
    return pProp ? pProp->pCollision.get() : nullptr;
}

} // namespace

bool CArenaStaticToysCache::Initialise() {
    // Overwrites the pointers without freeing, so copies made earlier must go through Finalise
    // first.
    for (int i = 0; i < MAX_TOYS; ++i) m_aStaticToys[i] = {static_cast<SAETGtoyGroupTypeId>(i), 0, nullptr};
    return true;
}

void CArenaStaticToysCache::Finalise() {
    for (TStaticToyCollisionPrimitive& t : m_aStaticToys) {
        HeapFree(t.collisionModel);
        // A null pointer is what makes GetCollisionModel build the copies again.
        t.collisionModel = nullptr;
        t.colModelCount = 0;
    }
}

TStaticToyCollisionPrimitive* CArenaStaticToysCache::GetStaticToy(SAETGtoyGroupTypeId type) {
    return type >= 0 && static_cast<int>(type) < MAX_TOYS ? &m_aStaticToys[type] : nullptr;
}

bool CArenaStaticToysCache::IsToyStatic(SAETGtoyGroupTypeId type) const {
    if (type < 0 || type >= SA_ETG__Final_Group_Variety) return false;
    const SAStoyGroupType& group = saToyGroups[type];
    // The first instance's flag decides for the whole group; an empty group is not static.
    return group.nToyModelInstances > 0 && group.aToyModelInstances &&
           (group.aToyModelInstances[0].bfFlags & SA_TMI_STATIC);
}

PHcollisionModel* CArenaStaticToysCache::GetCollisionModel(SAETGtoyGroupTypeId type, int i) {
    TStaticToyCollisionPrimitive* pToy = GetStaticToy(type);
    if (!pToy) return nullptr;
    if (!pToy->collisionModel) {
        const SAStoyGroupType& group = saToyGroups[type];
        if (group.nToyModelInstances == 0 || !group.aToyModelInstances) return nullptr;
        PHcollisionModel* pModel = ToyModelCollision(group.aToyModelInstances[0].pToyModelType->exportModelId);
        pToy->collisionModel = StaticToyMakeCopies(pModel, &pToy->colModelCount, "Unspecified");
        // A failed build leaves the slot null, so a later call tries again.
        if (!pToy->collisionModel) return nullptr;
    }
    // Checked after the build because the count is only known then: 3 copies allow indices 0 to 2.
    if (i < 0 || i >= pToy->colModelCount) return nullptr;
    return StaticToyCopy(pToy->collisionModel, i);
}
