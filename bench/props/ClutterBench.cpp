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
    mps::Mission m = mps::ParseText(lines);
    kvprop::TableDesc desc;
    desc.props = {kvprop::Crate()};
    std::string error;
    kvprop::WritePropTable(desc, m.props, error);
    const mps::Bytes file = mps::Write(m);
    CMission* pMission = CMission::GetInstance();
    if (!pMission->LoadImage(file.data(), static_cast<unsigned>(file.size()))) {
        state.SkipWithError(pMission->GetLoadRefusal());
        return;
    }
    pMission->Initialize(1);
    pMission->Begin();
    kvbench::PropInstancesQueued = 0;
    long frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < pMission->GetInstanceCount(); ++i) SendMessage(pMission->ResolveInstance(i), MSG_UPDATE);
        for (int i = 0; i < pMission->GetInstanceCount(); ++i)
            SendMessage(pMission->ResolveInstance(i), Clutter::MSG_DRAW3D);
        ++frames;
    }
    state.counters["instances/frame"] = static_cast<double>(kvbench::PropInstancesQueued) / static_cast<double>(frames);
    pMission->Reset();
    pMission->Unload();
    g_pSystem->DestroyPhysicsEngine();
    PropSeam() = PropSeamDefault();
}
BENCHMARK(BM_HundredClutterUpdatedAndDrawn)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
