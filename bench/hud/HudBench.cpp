// The head-up display of one frame: clock, speedometer (with both bars), score bar of four
// entries with one travelling block and a countdown, updated and drawn into a counting sink.
// Reports microseconds per frame and the sprites and quads sent. Also: resolving a table of 100
// props (crates and fences) as the mission does after loading.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Actors/Car.h"
#include "Mission/Base.h"
#include "Mission/Countdown.h"
#include "Mission/HudDraw.h"
#include "Mission/Mission.h"
#include "Mission/PropTable.h"
#include "Mission/ScoreBar.h"
#include "Mission/Speedo.h"
#include "Mission/Timer.h"
#include "Renderer/MaterialGroup.h"
#include "System/InputStream.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"
#include "prop/PropWriter.h"
#include "doubles/PadScanStream.h"
#include "tsc/TscWriter.h"

namespace {

// Kept at namespace scope because the sink's lambdas capture nothing and could not reach locals of
// the benchmark.
long g_nSprites = 0, g_nQuads = 0;

// Stands for the pad stream that drives the player's car, so the speedometer draws its bars.
using IdleInput = kvtest::PadScanStream;

// Builds a texture set in memory, with one 16 by 16 texture (256 pixels), one substance and
// sixteen materials that share them, and installs it as the overlay group. The heap must be
// initialised first, since the finished set is placed there.
void LoadOverlays() {
    tsc::SetDesc desc;
    tsc::TextureDesc t;
    t.image.width = t.image.height = 16;
    t.image.pixels.assign(256, 0x80FFFFFFu);
    desc.textures.push_back(t);
    desc.substances.push_back({});
    desc.substances[0].texture = 0;
    for (int i = 0; i < 16; ++i) desc.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> bytes;
    std::string error;
    tsc::WriteTsc(desc, bytes, error);
    // The group is given pointers into this heap copy, because the vector is gone once the
    // function returns. The block is not freed here.
    void* p = HeapAllocate(static_cast<unsigned>(bytes.size()), 128);
    std::memcpy(p, bytes.data(), bytes.size());
    CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)
        ->SetGroup(resolvePointers(static_cast<SCompiledTsdHeader*>(p), static_cast<unsigned>(bytes.size())));
}

// The benchmark library may call this several times while it settles on an iteration count, so
// each call rebuilds memory, heap and overlays before it times anything.
void BM_HudFrame(benchmark::State& state) {
    hw::ResetMainMemory();
    HeapInit();
    LoadOverlays();
    huddraw::Get().pfnSprite = [](const Sprite*) { ++g_nSprites; };
    huddraw::Get().pfnQuad = [](const Quad*) { ++g_nQuads; };
    huddraw::Get().pfnSetGSRegister = [](Material*, u64, u64) {};
    IdleInput input;
    Car car;
    car.cp.speedAsSeenByDriveshaft = 20.0f;
    car.pInput = &input;
    car.m_BarCrud_brake = 0.37f;
    car.m_BarCrud_accel = 0.82f;
    gs_pPlayerCar = &car;
    CMission::GetInstance()->m_bRecording = 0;
    CTimer timer;
    timer.Reset();
    timer.SetTimeLimitSecs(1.0e6f);
    CSpeedo speedo;
    _tagSCORE_ENTRY entries[4] = {{25, 0, 0, 0}, {25, 0, 0, 0}, {25, 0, 0, 0}, {25, 0, 0, 0}};
    CScoreBar bar;
    bar.Initialize(entries, 4);
    bar.PrepareScore(2);
    CCountdown* countdown = CCountdown::GetSingleton();
    countdown->Reset();
    countdown->Begin(1.0e6f);
    // Zeroed after the setup, so that only sprites and quads sent from inside the loop enter the
    // per-frame averages.
    g_nSprites = g_nQuads = 0;
    long frames = 0;
    for (auto _ : state) {
        CBase::IncreaseGameFrame();
        // Scores an entry every 200 frames, going round the four: frame 0 gives entry 0, frame 200
        // entry 1, frame 600 entry 3, and frame 800 entry 0 again.
        if (frames % 200 == 0) bar.ScoreSucceeded(static_cast<int>(frames / 200 % 4));
        timer.OnUpdate();
        speedo.OnUpdate();
        bar.OnUpdate();
        countdown->OnUpdate();
        timer.OnRender();
        speedo.OnRender();
        bar.OnRender2D();
        countdown->OnRender2D();
        ++frames;
    }
    state.counters["sprites/frame"] = static_cast<double>(g_nSprites) / static_cast<double>(frames);
    state.counters["quads/frame"] = static_cast<double>(g_nQuads) / static_cast<double>(frames);
    // The car is a local, so the global pointer to it must be cleared before the function returns.
    gs_pPlayerCar = nullptr;
    huddraw::Get() = huddraw::Sink{};
    CCountdown::Release();
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

void BM_ResolveHundredProps(benchmark::State& state) {
    hw::ResetMainMemory();
    HeapInit();
    kvprop::TableDesc desc;
    // Even indices give crates and odd ones fences, fifty of each.
    for (int i = 0; i < 100; ++i) desc.props.push_back(i % 2 ? kvprop::Fence() : kvprop::Crate());
    std::vector<uint8_t> bytes;
    std::string error;
    kvprop::WritePropTable(desc, bytes, error);
    auto* block = static_cast<_tagPROPTABLE*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 128));
    for (auto _ : state) {
        // The table is resolved in the block itself, so every iteration starts from a fresh copy
        // of the written bytes. The copy is inside the timed loop and counts towards the result.
        std::memcpy(block, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(PropTableResolve(block, static_cast<u32>(bytes.size()), 1));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ResolveHundredProps)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
