// Shadow and particle writers: batchesRequired and makeShadow for a caster of about 500 edges
// under a slanted light, and 2,000 particles written per frame. Times are per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Renderer/FrontEnd.h"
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

struct Caster {
    ShadowModel* model;
    ShadowInstanceData instance;
    MAv4 light{0.3f, -0.9f, 0.2f, 0.0f};
    Caster() {
        hw::ResetMainMemory();
        HeapInit();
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
    hw::ResetMainMemory();
    HeapInit();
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

} // namespace

BENCHMARK_MAIN();
