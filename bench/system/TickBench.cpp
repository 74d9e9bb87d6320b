// The cost of one main-loop tick with an empty state stack: the per-tick services (state
// requests, streamer, mission, pads, the asynchronous slot, sound) without any game state. The
// stand-in renderer draws every tick here (divisor 0) so that the camera preparation is counted;
// it is set up on the game heap as start-up sets it up, display lists and all. The sound tick
// starts the sound driver, which opens the sample disc's bank files as the program's does. And
// the cost of a census hook, off and on.
#include <benchmark/benchmark.h>

#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "hw/census.h"

#include "../BenchGame.h"

namespace {

void BM_MainLoopTickEmptyStack(benchmark::State& state) {
    kvbench::EnsureGame("kv_bench_system_out");
    CRenderer renderer;
    renderer.Initialize();
    renderer.CreateDisplay(512, 256, 32);
    CBasicRenderer* previous = CBase::SetRenderer(&renderer);
    g_pSystem->m_pMission = CMission::GetInstance();
    CSystem::SetTickHook([](CSystem* pSystem) { pSystem->Exit(ERR_OK); });
    for (auto _ : state) {
        g_pSystem->m_iGameSpeed = state.range(0);
        g_pSystem->m_bGameActive = 1;
        benchmark::DoNotOptimize(g_pSystem->MainLoop());
    }
    CSystem::SetTickHook(nullptr);
    CBase::SetRenderer(previous);
}
// 0: the tick draws a frame; 1000: it does not.
BENCHMARK(BM_MainLoopTickEmptyStack)->Arg(0)->Arg(1000);

// One census hook, as the game's hottest one (each object's update) runs it: off, a test of a flag;
// on, a look-up of the entry already kept. A tick of play runs one per updated object.
void BM_CensusNote(benchmark::State& state) {
    hw::census::Enable(state.range(0) != 0);
    const char* name = "CTimerNode";
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        hw::census::Note("class-updated", name);
    }
    hw::census::Enable(false);
    hw::census::Clear();
}
BENCHMARK(BM_CensusNote)->ArgName("census")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
