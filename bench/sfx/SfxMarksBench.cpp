// The ground marks' writing cost: a wheel's tyre mark with both models' queues full (ten
// segments each, every drawn frame, as a skidding wheel at two updates a frame never reaches),
// drawn by the mark's own Render (its queued segments written, then the model queued with the
// renderer, started in game mode), and a pedestrian pool filled to its 50 quads and finished.
// Times are per drawn frame.
#include <benchmark/benchmark.h>

#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "Sfx/SfxPedShadow.h"
#include "Sfx/SfxSkidmark.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"

namespace {

void FreshHeap() {
    hw::ResetMainMemory();
    HeapInit();
}

// The machine afresh with the renderer started in game mode, as a play has it.
void StartRenderer() {
    hw::ResetClock();
    hw::kernel::Reset();
    FreshHeap();
    hw::dmac::Reset();
    hw::gs::Reset();
    hw::vu1::Reset();
    initialise_renderer(2);
    setRenderingGame(true);
}

void BM_SkidmarkBothQueuesFull(benchmark::State& state) {
    StartRenderer();
    CSkidmark* mark = new CSkidmark(nullptr, SKIDMARK_TARMAC);
    mark->StartMarking();
    const MAm4 camera = MAm4::CreateIdentity();
    const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
    float x = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        startFrame_renderer();
        setPerFrameData_renderer(1.04719758f, &camera, one, one, MAv4(0.0f, -1.0f, 0.0f, 0.0f));
        state.ResumeTiming();
        for (int i = 0; i < 11; ++i, x += 50.0f) mark->Update(Vector3_32(x, 10.0f, 0.0f), Vector3_32(0, 0, 1), true);
        // Two renders: one drains the current model's queue, the next the other's.
        mark->Render();
        mark->Render();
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
