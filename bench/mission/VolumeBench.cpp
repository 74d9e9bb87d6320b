// One pinned trigger volume's update: the transform query to its target, one 4x4 product and one
// matrix-to-quaternion conversion (here without a physics engine, so the body is not moved).
#include <benchmark/benchmark.h>

#include "Mission/Mission.h"
#include "Mission/TestVolume.h"
#include "System/Heap/Heap.h"
#include "mps/MpsText.h"

namespace {

void BM_PinnedVolumeUpdate(benchmark::State& state) {
    HeapInit();
    CMission* pMission = CMission::GetInstance();
    const mps::Bytes b = mps::Write(mps::ParseText("settings type=1 level=1\n"
                                                   "instance class=3 key=1,1 pos=0,2,0\nbox 2 2 2\nprop ref pAttachTo 1\n"
                                                   "instance class=7 key=1,2 pos=5,0,0\n"));
    if (!pMission->LoadImage(b.data(), static_cast<unsigned>(b.size()))) {
        state.SkipWithError("refused");
        return;
    }
    pMission->Initialize(1);
    pMission->Begin();
    const HOBJECT hVolume = pMission->ResolveInstance(0);
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(hVolume, MSG_UPDATE, nullptr, 0));
    pMission->Unload();
}
BENCHMARK(BM_PinnedVolumeUpdate);

} // namespace
