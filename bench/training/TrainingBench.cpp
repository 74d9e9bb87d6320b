// A training test's restart on the sample disc: from the end menu's RESTART (the menu's result
// reaching the play) to the first frame of the fresh play, which loads no level; and one frame of
// that play, for comparison.
#include <benchmark/benchmark.h>

#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/TrainingGameState.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "System/Director/GameState.h"
#include "System/System.h"

#include "../BenchGame.h"

namespace {

void UnwindStates() {
    while (g_pCurrentState) g_pSystem->RemoveGameState();
    gs_dwPendingGameState = 0;
}

CTrainingGameState* StartPlay() {
    kvbench::EnsureGame("kv_bench_training_out");
    gs_LevelList.SetLevel(gs_LevelList.GetMinigameSpeedLevel(0));
    // The play over the loop as the loop leaves it once the test has loaded; as in the in-game
    // benchmarks, no level or mission is loaded here: a restart keeps whatever is loaded, so what
    // is measured is the states' own work (tearing the play down, the menus, the physics engine,
    // and making them again).
    CMission::GetInstance()->SetMissionTypeForTests(EMS_MT_ArenaGame);
    CMission::GetInstance()->SetMissionSubTypeForTests(EMS_MST_ArenaGame_RaceTrack);
    SetGameState(GS_CInitTrainingGameState, nullptr, 0);
    g_pSystem->ManageGameState();
    while (g_pCurrentState && g_pCurrentState->GetStateID() != GS_CInitTrainingGameState) {
        g_pSystem->RemoveGameState();
        gs_dwPendingGameState = 0;
    }
    g_bRemoveGameState = 0;
    gs_dwPendingGameState = 0;
    SetGameState(GS_CTrainingGameState, nullptr, 0);
    g_pSystem->ManageGameState();
    return g_pCurrentState && g_pCurrentState->GetStateID() == GS_CTrainingGameState
               ? static_cast<CTrainingGameState*>(g_pCurrentState)
               : nullptr;
}

void BM_TrainingRestart(benchmark::State& state) {
    CTrainingGameState* play = StartPlay();
    if (!play) {
        state.SkipWithError("the training play did not start");
        UnwindStates();
        return;
    }
    for (auto _ : state) {
        play->OnFocusState_ReturnHandle(GS_CInGameMenuState, PAUSE_RESTART_LEVEL);
        g_pSystem->ManageGameState();
        play = static_cast<CTrainingGameState*>(g_pCurrentState);
        play->OnUpdate();
    }
    UnwindStates();
}
BENCHMARK(BM_TrainingRestart)->Unit(benchmark::kMillisecond);

void BM_TrainingPlayFrame(benchmark::State& state) {
    CTrainingGameState* play = StartPlay();
    if (!play) {
        state.SkipWithError("the training play did not start");
        UnwindStates();
        return;
    }
    for (auto _ : state) play->OnUpdate();
    UnwindStates();
}
BENCHMARK(BM_TrainingPlayFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
