// The ground marks' writing cost: a wheel's tyre mark with both models' queues full (ten
// segments each, every drawn frame, as a skidding wheel at two updates a frame never reaches),
// and a pedestrian pool filled to its 50 quads and finished. Times are per drawn frame; the
// renderer's queueing of the models is left out (the drawing benchmarks measure it).
#include <benchmark/benchmark.h>

#include "Sfx/SfxPedShadow.h"
#include "Sfx/SfxSkidmark.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"

namespace {

void FreshHeap() {
    hw::ResetMainMemory();
    HeapInit();
}

void BM_SkidmarkBothQueuesFull(benchmark::State& state) {
    FreshHeap();
    CSkidmark* mark = new CSkidmark(nullptr, SKIDMARK_TARMAC);
    mark->StartMarking();
    float x = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < 11; ++i, x += 50.0f) mark->Update(Vector3_32(x, 10.0f, 0.0f), Vector3_32(0, 0, 1), true);
        for (int b = 0; b < 2; ++b) {
            // Render without the renderer: the queued segments of the current model, then the swap.
            const u32 q = mark->m_uiDrawBuffer;
            for (u32 i = 0; i < mark->m_Queue[q].NumberOfElements; ++i) {
                const tCSkidmarkQueueElement& e = mark->m_Queue[q].Elements[i];
                mark->AddSkidMark(e.Position[0], e.Axis[0], e.Position[1], e.Axis[1]);
            }
            mark->m_Queue[q].NumberOfElements = 0;
            mark->m_uiDrawBuffer = 1 - q;
        }
    }
    state.counters["segments/frame"] = 20;
    delete mark;
}
BENCHMARK(BM_SkidmarkBothQueuesFull)->Unit(benchmark::kMicrosecond);

void BM_PedestrianPoolFull(benchmark::State& state) {
    FreshHeap();
    CSfxPedShadow* pool = new CSfxPedShadow(nullptr, 0, 50);
    const MAv3 up(0.0f, 1.0f, 0.0f), light(0.4f, 1.4f, 0.9f);
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) pool->AddShadow(MAv3(float(i), 0.0f, 3.0f), up, 2.0f, 1.0f, light);
        pool->FinishAdding();
        pool->ResetShadowCounter();
    }
    state.counters["quads"] = 50;
    delete pool;
}
BENCHMARK(BM_PedestrianPoolFull)->Unit(benchmark::kMicrosecond);

} // namespace
