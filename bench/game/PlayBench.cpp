// The game flow's costs: one frame of the career play on its own (no level, no mission, no
// physics bodies: what the state itself adds around them), and the whole headless run of the
// sample disc in ticks per second, start-up included.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Game/GameStateIds.h"
#include "Game/InGameStates/CareerGameState.h"
#include "Game/PhysMaterialManager.h"
#include "System/Director/GameState.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "hw/disc.h"
#include "hw/trace.h"

#include "../BenchGame.h"

namespace {

void EnsureGame() { kvbench::EnsureGame("kv_bench_game_out"); }

void BM_CareerPlayFrameOwnCost(benchmark::State& state) {
    EnsureGame();
    SetGameState(GS_CCareerGameState, nullptr, 0);
    g_pSystem->ManageGameState();
    auto* play = static_cast<CCareerGameState*>(g_pCurrentState);
    if (!play || play->m_dwID != GS_CCareerGameState) {
        state.SkipWithError("the career play did not start");
        return;
    }
    for (auto _ : state) play->OnUpdate();
    while (g_pCurrentState) g_pSystem->RemoveGameState();
    gs_dwPendingGameState = 0;
}
BENCHMARK(BM_CareerPlayFrameOwnCost);

long g_ticksLeft = 0;

void BM_HeadlessSampleRun(benchmark::State& state) {
    EnsureGame();
    const long ticks = state.range(0);
    CSystem::SetTickHook([](CSystem* pSystem) {
        if (--g_ticksLeft <= 0) pSystem->Exit(ERR_OK);
    });
    for (auto _ : state) {
        g_ticksLeft = ticks;
        if (g_pSystem->Initialize(0, nullptr) != ERR_OK) {
            state.SkipWithError("the sample disc did not start");
            break;
        }
        while (g_pCurrentState) g_pSystem->RemoveGameState();
        gs_dwPendingGameState = 0;
    }
    CSystem::SetTickHook(nullptr);
    state.SetItemsProcessed(state.iterations() * ticks);
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations() * ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessSampleRun)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
