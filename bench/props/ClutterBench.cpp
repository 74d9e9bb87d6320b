// Clutter: 100 crates placed by a mission, each updated and drawn per frame through its messages
// (into a counting queue), as the mission's update and 3D pass hand them on.
#include <benchmark/benchmark.h>

#include <string>

#include "Mission/Clutter.h"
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

void BM_HundredClutterUpdatedAndDrawn(benchmark::State& state) {
    kvbench::OpenPropWorld();

    // Ten stacks of ten crates, asleep, made at the start.
    std::string lines = "settings type=1 level=1 timelimit=30\n";
    for (int s = 0; s < 10; ++s) lines += "clutter-stack 0 " + std::to_string(3 * s) + ",0.5,0 10 1.0 flags=10\n";
    CMission* pMission = kvbench::StartCrateMission(state, lines);
    if (!pMission) return;
    long frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < pMission->GetInstanceCount(); ++i) SendMessage(pMission->ResolveInstance(i), MSG_UPDATE);
        for (int i = 0; i < pMission->GetInstanceCount(); ++i)
            SendMessage(pMission->ResolveInstance(i), Clutter::MSG_DRAW3D);
        ++frames;
    }
    state.counters["instances/frame"] = static_cast<double>(kvbench::PropInstancesQueued) / static_cast<double>(frames);
    kvbench::ClosePropWorld(pMission);
}
BENCHMARK(BM_HundredClutterUpdatedAndDrawn)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
