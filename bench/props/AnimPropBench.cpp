// Animated props: 50 crates each playing a looping path of four poses (a climb, a turn, a dive),
// updated and drawn per frame through their messages (into a counting queue), with the game
// clock advancing, as the mission's update and 3D pass hand them on.
#include <benchmark/benchmark.h>

#include <string>

#include "Mission/AnimProp.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/PropSeams.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "hw/memory.h"
#include "mps/MpsText.h"
#include "prop/PropWriter.h"

#include "PropWorld.h"

namespace {

void BM_FiftyAnimatedPropsPlaying(benchmark::State& state) {
    kvbench::OpenPropWorld(200);

    // Five rows of ten, looping (0x4), started and shown at once (0x1).
    std::string lines = "settings type=1 level=1 timelimit=30\n";
    for (int i = 0; i < 50; ++i) {
        const std::string x = std::to_string(3 * (i % 10)), z = std::to_string(4 * (i / 10));
        lines += "animprop 0 " + x + ",1," + z + " flags=0x5\n";
        lines += "animpose 0.7 " + x + ",4," + z + " yaw=60\n";
        lines += "animpose 1.6 " + x + ",5," + z + " yaw=200 pitch=30\n";
        lines += "animpose 2.4 " + x + ",1," + z + " yaw=350\n";
    }
    CBase::ResetGameFrame();
    CMission* pMission = kvbench::StartCrateMission(state, lines);
    if (!pMission) return;
    long frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < pMission->GetInstanceCount(); ++i) SendMessage(pMission->ResolveInstance(i), MSG_UPDATE);
        for (int i = 0; i < pMission->GetInstanceCount(); ++i)
            SendMessage(pMission->ResolveInstance(i), AnimProp::MSG_DRAW3D);
        CBase::IncreaseGameFrame();
        ++frames;
    }
    state.counters["instances/frame"] = static_cast<double>(kvbench::PropInstancesQueued) / static_cast<double>(frames);
    kvbench::ClosePropWorld(pMission);
}
BENCHMARK(BM_FiftyAnimatedPropsPlaying)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
