// The arena's per-frame trigger work: the replay camera's choice of zone (five toy boxes, five toy
// radii, the arena's two boxes and fifteen radii, the car in none so every zone is looked at),
// and the arena frame hook with the physics step on the sample disc's arena play, with 15 gates
// and 30 trigger volumes placed and without any.
#include <benchmark/benchmark.h>

#include <array>

#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaHooks.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaReplayCameras.h"
#include "Game/Arena/ArenaTriggerPlanes.h"
#include "Game/Arena/ArenaTriggerVolumes.h"
#include "Game/GameStateIds.h"
#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "System/Director/GameState.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "physics/interface/phEngine.h"

#include "../BenchGame.h"

namespace {

constexpr int kArenaLevel = 29;

void BM_ReplayCameraZoneChoice(benchmark::State& state) {
    std::array<SBoxCamStruct, 7> boxes{};
    std::array<SRadiusCamStruct, 20> radii{};
    for (size_t i = 0; i < boxes.size(); ++i) {
        const float f = static_cast<float>(i);
        boxes[i].pointLow = MAv3(10 * f, 0, 96);
        boxes[i].pointHigh = MAv3(10 * f + 5, 30, 128);
    }
    for (size_t i = 0; i < radii.size(); ++i) {
        radii[i].catchPos = MAv3(-200.0f + 20.0f * static_cast<float>(i), 0, -88);
        radii[i].catchRadius = 15.0f;
    }
    const MAv3 car(100.0f, 0.5f, 0.0f);
    for (auto _ : state) {
        // The toys' boxes and radii, then the arena's own, as a frame after the hold looks.
        benchmark::DoNotOptimize(CArenaReplayCameras::getBestBoxCamFromGroup(boxes.data(), 5, car));
        benchmark::DoNotOptimize(CArenaReplayCameras::getBestRadiusCamFromGroup(radii.data(), 5, car));
        benchmark::DoNotOptimize(CArenaReplayCameras::getBestBoxCamFromGroup(boxes.data() + 5, 2, car));
        benchmark::DoNotOptimize(CArenaReplayCameras::getBestRadiusCamFromGroup(radii.data() + 5, 15, car));
    }
}
BENCHMARK(BM_ReplayCameraZoneChoice)->Unit(benchmark::kNanosecond);

void UnwindStates() {
    while (g_pCurrentState) g_pSystem->RemoveGameState();
    gs_dwPendingGameState = 0;
    g_bRemoveGameState = 0;
}

void ArenaFrames(benchmark::State& state, bool bTriggers) {
    kvbench::EnsureGame("kv_bench_arena_triggers_out");
    gs_LevelList.SetLevel(kArenaLevel);
    SetRecordReplayMode(1);
    saArenaCarType = 0;
    MemcardVehicleId = -1;
    CMission::GetInstance()->SetMissionTypeForTests(3);
    ArenaCreate(SAEAM_enterArenaMode_New);
    SetGameState(GS_CArenaGameState, nullptr, 0);
    g_pSystem->ManageGameState();
    if (!g_pCurrentState || g_pCurrentState->GetStateID() != GS_CArenaGameState || !g_pPhysicsEngine) {
        state.SkipWithError("the arena play did not start");
    } else {
        if (bTriggers) {
            // 15 ramps' gates and 15 loops' 30 halves, spread over the floor away from the car.
            for (int i = 0; i < 15; ++i) {
                const float x = -140.0f + 20.0f * static_cast<float>(i);
                addToyGroupTrigger(SA_ETG_Ramp_Medium, MAv3(x, 0, -60), 0.0f);
                addToyGroupTrigger(SA_ETG_Loop_Small, MAv3(x, 0, -120), 0.25f);
            }
            if (g_pArenaTriggerPlanes->m_numPlanes != 15 || g_pArenaTriggerVolumes->m_nArenaTriggerVols != 30)
                state.SkipWithError("the triggers were not all placed");
        }
        SAArenaUpdateParams params;
        for (u32 i = 0; i < 3; ++i) CBase::IncreaseGameFrame(); // past the frames that test no gate
        saArenaUpdate(&params, nullptr);
        if (!saGetArenaPlayerCar()) state.SkipWithError("the arena play has no player car");
        for (auto _ : state) {
            phEngineRun(g_pPhysicsEngine, 0.02f);
            benchmark::DoNotOptimize(saArenaUpdate(&params, nullptr));
        }
    }
    UnwindStates();
    ArenaDestroy();
    CBase::ResetGameFrame();
    CMission::GetInstance()->SetMissionTypeForTests(0);
}

void BM_ArenaFrame15Planes30Volumes(benchmark::State& state) { ArenaFrames(state, true); }
BENCHMARK(BM_ArenaFrame15Planes30Volumes)->Unit(benchmark::kMicrosecond);

void BM_ArenaFrameNoTriggers(benchmark::State& state) { ArenaFrames(state, false); }
BENCHMARK(BM_ArenaFrameNoTriggers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
