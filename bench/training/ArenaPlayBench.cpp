// One frame of the arena play on the sample disc, beside one frame of the basic play (a career
// play state, whose frame is the basic one), and the arena's own share of its frame alone (the
// pad's start and select handling, the arena's frame hook and the replay cameras' answer). As in
// the training benchmarks no level or mission is loaded: the arena play's car stands on its
// podium in an empty world (its physics is in the arena frame's figure), the basic play has none.
#include <benchmark/benchmark.h>

#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/ArenaGameState.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "System/Director/GameState.h"
#include "System/System.h"

#include "../BenchGame.h"

namespace {

constexpr int kArenaLevel = 29;

void UnwindStates() {
    while (g_pCurrentState) g_pSystem->RemoveGameState();
    gs_dwPendingGameState = 0;
    g_bRemoveGameState = 0;
}

CBasicGameState* StartPlay(DWORD id, int missionType) {
    kvbench::EnsureGame("kv_bench_arena_play_out");
    gs_LevelList.SetLevel(kArenaLevel);
    SetRecordReplayMode(1);
    saArenaCarType = 0;
    MemcardVehicleId = -1;
    CMission::GetInstance()->SetMissionTypeForTests(missionType);
    SetGameState(id, nullptr, 0);
    g_pSystem->ManageGameState();
    return g_pCurrentState && g_pCurrentState->GetStateID() == id ? static_cast<CBasicGameState*>(g_pCurrentState)
                                                                  : nullptr;
}

void RunFrames(benchmark::State& state, DWORD id, int missionType) {
    CBasicGameState* play = StartPlay(id, missionType);
    if (!play) {
        state.SkipWithError("the play did not start");
        UnwindStates();
        return;
    }
    for (auto _ : state) play->OnUpdate();
    UnwindStates();
    CMission::GetInstance()->SetMissionTypeForTests(0);
}

void BM_ArenaPlayFrame(benchmark::State& state) { RunFrames(state, GS_CArenaGameState, 3); }
BENCHMARK(BM_ArenaPlayFrame)->Unit(benchmark::kMicrosecond);

void BM_BasicPlayFrame(benchmark::State& state) { RunFrames(state, GS_CCareerGameState, 0); }
BENCHMARK(BM_BasicPlayFrame)->Unit(benchmark::kMicrosecond);

void BM_ArenaOwnFrameWork(benchmark::State& state) {
    auto* play = static_cast<CArenaGameState*>(StartPlay(GS_CArenaGameState, 3));
    if (!play) {
        state.SkipWithError("the arena play did not start");
        UnwindStates();
        return;
    }
    _tagJOYPADSCAN idle{};
    for (auto _ : state) play->OnUpdate_PadHandle(&idle);
    UnwindStates();
    CMission::GetInstance()->SetMissionTypeForTests(0);
}
BENCHMARK(BM_ArenaOwnFrameWork)->Unit(benchmark::kNanosecond);

// A restart from the arena's menu (drive again) to the first frame of the fresh play.
void BM_ArenaRestart(benchmark::State& state) {
    auto* play = static_cast<CArenaGameState*>(StartPlay(GS_CArenaGameState, 3));
    if (!play) {
        state.SkipWithError("the arena play did not start");
        UnwindStates();
        return;
    }
    for (auto _ : state) {
        play->OnFocusState_ReturnHandle(GS_CInGameMenuState, PARAM_OUT_ARENA_DRIVE_RESET_AND_RESTART);
        g_pSystem->ManageGameState();
        play = static_cast<CArenaGameState*>(g_pCurrentState);
        play->OnUpdate();
    }
    UnwindStates();
    CMission::GetInstance()->SetMissionTypeForTests(0);
}
BENCHMARK(BM_ArenaRestart)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
