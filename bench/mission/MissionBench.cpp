// The mission's set-up costs: checking and relocating a 2 MB file of 800 actor instances and 500
// logic nodes, creating them, and one frame's update of all of them.
#include <benchmark/benchmark.h>

#include "Mission/Mission.h"
#include "System/Heap/Heap.h"
#include "hw/trace.h"
#include "mps/MpsWriter.h"

namespace {

// 800 clutter instances carrying 2.5 KB of creation data each, 500 trigger nodes in a chain. The
// handle table holds 1,150 handles, so the last 150 nodes get none (the table says so on the log,
// kept quiet here).
const mps::Bytes& BigMission() {
    static const mps::Bytes bytes = [] {
        mps::Mission m = mps::EmptyCareer();
        for (int i = 0; i < 800; ++i) {
            mps::Instance in;
            in.classId = 15;
            in.key = {static_cast<uint32_t>(i + 1), 0};
            in.creation.assign(2560, static_cast<uint8_t>(i));
            m.instances.push_back(in);
        }
        for (int i = 0; i < 500; ++i) {
            mps::Node n;
            n.classId = 1;
            n.key = {static_cast<uint32_t>(0x10000 + i), 0};
            if (i + 1 < 500) n.wires = {{1, static_cast<uint32_t>(i + 1)}};
            m.nodes.push_back(n);
        }
        hw::trace::SetGameLogQuiet(true);
        return mps::Write(m);
    }();
    return bytes;
}

void BM_LoadAndRelocate(benchmark::State& state) {
    HeapInit();
    CMission* pMission = CMission::GetInstance();
    const mps::Bytes& b = BigMission();
    for (auto _ : state) {
        if (!pMission->LoadImage(b.data(), static_cast<unsigned>(b.size()))) state.SkipWithError("refused");
        pMission->Unload();
    }
    state.counters["MB"] = static_cast<double>(b.size()) / (1 << 20);
}
BENCHMARK(BM_LoadAndRelocate)->Unit(benchmark::kMillisecond);

void BM_CreateActorsAndNodes(benchmark::State& state) {
    HeapInit();
    CMission* pMission = CMission::GetInstance();
    const mps::Bytes& b = BigMission();
    pMission->LoadImage(b.data(), static_cast<unsigned>(b.size()));
    for (auto _ : state) {
        pMission->Initialize(1);
        state.PauseTiming();
        pMission->Reset();
        state.ResumeTiming();
    }
    pMission->Unload();
}
BENCHMARK(BM_CreateActorsAndNodes)->Unit(benchmark::kMillisecond);

void BM_OnUpdate(benchmark::State& state) {
    HeapInit();
    CMission* pMission = CMission::GetInstance();
    const mps::Bytes& b = BigMission();
    pMission->LoadImage(b.data(), static_cast<unsigned>(b.size()));
    pMission->Initialize(1);
    pMission->Begin();
    // Every node that has a handle is enabled, so each gets its update.
    for (int i = 0; i < pMission->GetLogicNodeCount(); ++i) SendMessage(pMission->ResolveNode(i), MSG_ENABLE);
    for (auto _ : state) pMission->OnUpdate();
    state.counters["actors"] = pMission->m_nActors;
    pMission->Unload();
}
BENCHMARK(BM_OnUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
