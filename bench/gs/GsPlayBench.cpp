// The cost of a play tick of the sample disc, whole: the driven pad script's run in this process,
// timed from the first play ticks (the car on the course, the world and its passes drawn every
// second tick) to the stunt's end. Start-up, menus and loading are not timed. Under callgrind
// (valgrind --tool=callgrind --collect-atstart=no) only the timed ticks are counted, so the
// instruction count divided by the ticks gives instructions per play tick.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <chrono>
#include <filesystem>

#include "System/Heap/Heap.h"
#include "System/System.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/padfeed.h"
#include "hw/trace.h"

namespace {

// The stunt hands the car to the pads at about tick 150 and is over by tick 400.
constexpr long kFirstTimedTick = 160, kLastTimedTick = 400;

long g_tick = 0;
std::chrono::steady_clock::time_point g_start, g_end;

void OnTick(CSystem* pSystem) {
    ++g_tick;
    if (g_tick == kFirstTimedTick) {
        CALLGRIND_TOGGLE_COLLECT;
        g_start = std::chrono::steady_clock::now();
    } else if (g_tick == kLastTimedTick) {
        g_end = std::chrono::steady_clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        pSystem->Exit(ERR_OK);
    }
}

bool SetUp() {
    static bool ready = [] {
        HeapInit();
        hw::trace::Enable(false);
        hw::disc::SetRoot(KV_DISC_DIR);
        const std::filesystem::path out = std::filesystem::temp_directory_path() / "kv_bench_gs_play_out";
        std::filesystem::create_directories(out);
        hw::disc::SetOutputRoot(out.string());
        return true;
    }();
    return ready;
}

void BM_DrivenPlayTick(benchmark::State& state) {
    SetUp();
    for (auto _ : state) {
        hw::pad::ScriptError error;
        if (!hw::pad::LoadScriptFile(KV_SOURCE_DIR "/data/scripts/MainMenuStuntDriven.txt", error)) {
            state.SkipWithError(error.message.c_str());
            return;
        }
        hw::ResetClock();
        g_tick = 0;
        CSystem::SetTickHook(&OnTick);
        if (g_pSystem->Initialize(0, nullptr) != ERR_OK || g_tick < kLastTimedTick) {
            state.SkipWithError("the driven run did not reach its last timed tick");
            break;
        }
        CSystem::SetTickHook(nullptr);
        state.SetIterationTime(std::chrono::duration<double>(g_end - g_start).count());
    }
    state.counters["ms/tick"] = 1000.0 * std::chrono::duration<double>(g_end - g_start).count() /
                                double(kLastTimedTick - kFirstTimedTick);
}
// One run: the game is left in play when the loop stops, as the program leaves it.
BENCHMARK(BM_DrivenPlayTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
