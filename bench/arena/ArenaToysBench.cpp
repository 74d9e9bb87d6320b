// The arena's placed toys, every toy model a crate prop: the editor's clash test of a group being
// moved against 40 groups of six instances each (more than the arena's 60-instance limit lets the
// player place, as a bound), the cursor's pick over a full arena, and a 40-group layout written,
// verified and loaded back.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaObjects.h"
#include "Mission/ObjectApi.h"
#include "physics/objects/obObject.h"

#include "PropWorld.h"

namespace {

// The world with a begun mission whose arena toys are all the crate; null when it did not load.
CMission* OpenArena(benchmark::State& state, int bodies) {
    kvbench::OpenPropWorld(bodies);
    CMission* pMission = kvbench::StartCrateMission(state, "settings type=3 level=29 timelimit=0\n");
    if (!pMission) return nullptr;
    for (int i = 0; i < CMission::MAX_ARENA_TOYS; ++i) CMission::GetArenaToy(i) = {-1, i, 0};
    g_pSystem->m_GameWorld.m_bWorldActive = 1;
    saCreateArenaObjects();
    return pMission;
}

void CloseArena(CMission* pMission) {
    saDestroyArenaObjects();
    for (int i = 0; i < CMission::MAX_ARENA_TOYS; ++i) CMission::GetArenaToy(i) = {-1, -1, -1};
    g_pSystem->m_GameWorld.m_bWorldActive = 0;
    kvbench::ClosePropWorld(pMission);
}

SAETGtoyGroupTypeId MostInstances() {
    int best = 0;
    for (int t = 1; t < SA_ETG__Final_Group_Variety; ++t)
        if (saToyGroups[t].nToyModelInstances > saToyGroups[best].nToyModelInstances) best = t;
    return static_cast<SAETGtoyGroupTypeId>(best);
}

void BM_ClashTestAgainst40GroupsOf6(benchmark::State& state) {
    CMission* pMission = OpenArena(state, 400);
    if (!pMission) return;
    const SAETGtoyGroupTypeId type = MostInstances();
    // Forty groups in a grid 6 m apart, none touching the moved group, so every pair is tested.
    std::vector<std::unique_ptr<CArenaActorGroup>> groups;
    for (int i = 0; i < 40; ++i) {
        groups.push_back(std::make_unique<CArenaActorGroup>());
        groups.back()->create(type, MAv3(6.0f * (i % 8), 0.0f, 6.0f * (i / 8)), 0.0f, 0);
    }
    CArenaActorGroup moving;
    moving.create(SA_ETG_Crate, MAv3(3.0f, 0.0f, 3.0f), 0.0f, 0);
    long clashes = 0;
    for (auto _ : state) {
        for (const auto& g : groups) clashes += moving.checkCollisionAgainst(g.get());
        benchmark::DoNotOptimize(clashes);
    }
    state.counters["instances"] = 40.0 * saToyGroups[type].nToyModelInstances;
    state.counters["clashes"] = static_cast<double>(clashes);
    groups.clear();
    moving.destroy();
    CloseArena(pMission);
}
BENCHMARK(BM_ClashTestAgainst40GroupsOf6)->Unit(benchmark::kMicrosecond);

void BM_CursorPickOverAFullArena(benchmark::State& state) {
    CMission* pMission = OpenArena(state, 200);
    if (!pMission) return;
    // The most the player can place: 40 groups (crates and barrels, one instance each).
    CArenaObjects& objects = *g_pArenaObjects;
    for (int i = 0; objects.GetGroupCount() < 40; ++i) {
        const SAETGtoyGroupTypeId type = i % 2 ? SA_ETG_Crate : SA_ETG_Barrel;
        if (!objects.createToyGroup(type, MAv3(4.0f * (i % 8), 0.0f, 4.0f * (i / 8)), 0.0f, 0)) break;
    }
    CArenaActorGroup cursor;
    cursor.create(SA_ETG_Crate, MAv3(0.5f, 0.0f, 0.0f), 0.0f, 0);
    OBobject* pCursor = GetPhysicsObject(cursor.GetInstance(0));
    for (auto _ : state) benchmark::DoNotOptimize(objects.checkCollisionAgainst(pCursor ? &pCursor->head : nullptr, true));
    state.counters["groups"] = objects.GetGroupCount();
    state.counters["instances"] = objects.GetWorldInstanceCount();
    cursor.destroy();
    CloseArena(pMission);
}
BENCHMARK(BM_CursorPickOverAFullArena)->Unit(benchmark::kMicrosecond);

void BM_LayoutOf40GroupsWrittenVerifiedAndLoaded(benchmark::State& state) {
    CMission* pMission = OpenArena(state, 200);
    if (!pMission) return;
    CArenaObjects& objects = *g_pArenaObjects;
    for (int i = 0; i < 40; ++i) objects.createToyGroup(SA_ETG_Crate, MAv3(4.0f * (i % 8), 0.0f, 4.0f * (i / 8)), 0.0f, 0);
    CArenaLayoutPack& pack = *g_pArenaLayoutPack;
    bool ok = true;
    for (auto _ : state) {
        pack.ObjectsToGeneralBuffer();
        ok = pack.VerifyGeneralBuffer() && pack.GeneralBufferToObjects() && ok;
    }
    if (!ok || objects.GetGroupCount() != 40) state.SkipWithError("the layout did not load back whole");
    state.counters["bytes"] = pack.getSizeofBufferData(CArenaLayoutPack::EBuffer_General);
    CloseArena(pMission);
}
BENCHMARK(BM_LayoutOf40GroupsWrittenVerifiedAndLoaded)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
