// Shadow and particle writers: batchesRequired and makeShadow for a caster of about 500 edges
// under a slanted light, 2,000 particles written and drawn per frame, and the fixed shadow
// passes of one frame on the GS stand-in. Times are per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/ShadowPasses.h"
#include "hw/vu1.h"
#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "Renderer/Particles.h"
#include "Renderer/Shadow.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"
#include "shadow/ShadowWriter.h"

namespace {

// A closed prism of n sides: 6n - 6 edges (n = 84 gives 498).
kvtools::shadow::Mesh Prism(int n) {
    kvtools::shadow::Mesh m;
    for (int i = 0; i < n; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        m.positions.push_back({std::cos(a), 0.0f, std::sin(a)});
        m.positions.push_back({std::cos(a), 1.5f, std::sin(a)});
    }
    auto u = [](int v) { return static_cast<uint16_t>(v); };
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        m.triangles.push_back({u(2 * i), u(2 * i + 1), u(2 * j + 1)});
        m.triangles.push_back({u(2 * i), u(2 * j + 1), u(2 * j)});
    }
    for (int i = 1; i + 1 < n; ++i) {
        m.triangles.push_back({u(0), u(2 * i), u(2 * i + 2)});
        m.triangles.push_back({u(1), u(2 * i + 3), u(2 * i + 1)});
    }
    return m;
}

// A fresh main memory and heap for a benchmark. The shadow code's cache of transformed points
// lives on the heap and outlives a benchmark: it is given back first, while its heap is there.
void FreshHeap() {
    freeShadowCache();
    hw::ResetMainMemory();
    HeapInit();
}

struct Caster {
    ShadowModel* model;
    ShadowInstanceData instance;
    MAv4 light{0.3f, -0.9f, 0.2f, 0.0f};
    Caster() {
        FreshHeap();
        renderer_m().numDynamicShadows = 0;
        std::vector<uint8_t> bytes = kvtools::shadow::WriteShadowModel(Prism(84), 1);
        model = static_cast<ShadowModel*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
        std::memcpy(model, bytes.data(), bytes.size());
        resolvePointers(model, static_cast<unsigned>(bytes.size()));
        instance.instanceToWorld = MAm4::CreateIdentity();
        instance.scale = MAv4(1, 1, 1, 0);
    }
};

void BM_BatchesRequired(benchmark::State& state) {
    Caster c;
    for (auto _ : state) benchmark::DoNotOptimize(batchesRequired(c.model, &c.instance, c.light));
    state.counters["edges"] = c.model->numEdgeTableEntries;
}
BENCHMARK(BM_BatchesRequired);

void BM_MakeShadow(benchmark::State& state) {
    Caster c;
    ModifiableModel* v = createShadowVolumeModel(static_cast<unsigned>(batchesRequired(c.model, &c.instance, c.light)));
    MAv4 scale, translate;
    for (auto _ : state) benchmark::DoNotOptimize(makeShadow(v, c.model, &c.instance, c.light, &scale, &translate));
    state.counters["edges"] = c.model->numEdgeTableEntries;
    deleteShadowVolumeModel(v);
}
BENCHMARK(BM_MakeShadow);

void BM_ParticlesWritten(benchmark::State& state) {
    FreshHeap();
    auto* p = new Particles(2000, 0, nullptr);
    float t = 0.0f;
    for (auto _ : state) {
        for (u32 i = 0; i < 2000; ++i) {
            u32 k = p->newParticle();
            p->setPosition(k, Vector3_32(t, static_cast<float>(i) * 0.01f, -t));
            p->setRgba(k, {255, 200, 100, 128});
            p->setSize(k, {16, 16, 0, 0});
            p->setUv(k, {0, 0, 4096, 4096});
        }
        t += 0.01f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2000);
    delete p;
}
BENCHMARK(BM_ParticlesWritten);

// The renderer set up once on a fresh console, with a camera at the origin looking along +z.
void RendererReady() {
    static const bool ready = [] {
        FreshHeap();
        initialise_renderer(1);
        const MAm4 identity = MAm4::CreateIdentity();
        const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
        setPerFrameData_renderer(1.04719758f, &identity, one, one, one);
        std::memcpy(hw::vu1::DataMemory(), renderer_m().building->vuFrameData.data, 48 * 16);
        return true;
    }();
    (void)ready;
}

// One frame's fixed shadow passes on the GS stand-in: pre-shadow, post-shadow and lighting
// (each 16 strips over the picture, the Z buffer or the shadow buffer).
void BM_ShadowPassesPerFrame(benchmark::State& state) {
    RendererReady();
    for (auto _ : state) {
        sendToGS(const_cast<void*>(preShadowPacket()), 16 * kPreShadowQwords);
        sendToGS(const_cast<void*>(postShadowPacket()), 16 * kPostShadowQwords);
        sendToGS(const_cast<void*>(lightingPacket()), 16 * kLightingQwords);
    }
}
BENCHMARK(BM_ShadowPassesPerFrame)->Unit(benchmark::kMillisecond);

// 2,000 particles drawn by routine 18: 80 batches of 25 in data memory as VIF1 unpacks them,
// each a 5 x 5 pixel sprite 10 units ahead.
void BM_ParticlesDrawn(benchmark::State& state) {
    RendererReady();
    hw::vu1::Quadword* mem = hw::vu1::DataMemory();
    const uint32_t top = vu::kGeometryBase, block = vu::kInstanceData;
    std::memset(static_cast<void*>(&mem[block]), 0, 4 * 16);
    mem[block].u[0] = 18 | vu::kVuNoContextSwitch;
    mem[block].u[3] = 4;
    mem[block + 1].u[0] = mem[block + 1].u[1] = 0x7FFFFFFF;
    mem[block + 3].u[0] = 1u << 15 | 1u << 28; // an empty substance packet
    mem[top].u[0] = 25;
    for (uint32_t i = 0; i < 25; ++i) {
        const float x = -2.0f + 0.16f * static_cast<float>(i);
        mem[top + 1 + 4 * i].f[0] = x, mem[top + 1 + 4 * i].f[1] = 0.0f, mem[top + 1 + 4 * i].f[2] = 10.0f;
        mem[top + 2 + 4 * i].u[0] = mem[top + 2 + 4 * i].u[1] = 2;
        mem[top + 3 + 4 * i].u[2] = mem[top + 3 + 4 * i].u[3] = 256;
        for (int c = 0; c < 4; ++c) mem[top + 4 + 4 * i].u[c] = 128;
    }
    for (auto _ : state)
        for (int b = 0; b < 80; ++b) vuRoutine18(block, top);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ParticlesDrawn)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
