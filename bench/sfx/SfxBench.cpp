// The particle effects' update cost: the explosion's worst case in emitters and particles (41
// emitters, pools of 3, 15, 15 and 30 ten times and one of 75: 705 particles, every one alive),
// and a car's four wheels spraying dust, mud and grass and smoking at once. Times are per game
// update.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Sfx/ParticlesEmitter.h"
#include "Sfx/SfxRand.h"
#include "Sfx/SfxWheelSpray.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"

namespace {

void FreshHeap() {
    hw::ResetMainMemory();
    HeapInit();
    SfxSeedRand(1);
}

void BM_ExplosionWorstCaseUpdate(benchmark::State& state) {
    FreshHeap();
    std::vector<std::unique_ptr<CParticlesEmitter>> emitters;
    auto add = [&](unsigned n) {
        auto e = std::make_unique<CParticlesEmitter>(n, 0, nullptr);
        e->SetParticlesPitch(1.5f);
        e->SetParticlesYawVariation(6.28f);
        e->SetParticlesStartSpeed(0.05f);
        e->SetParticlesStartSizeX(0.5f);
        e->SetParticlesStartSizeY(0.5f);
        e->SetParticlesEndSizeX(2.0f);
        e->SetParticlesEndSizeY(2.0f);
        e->SetParticlesStartColorR(220.0f);
        e->SetParticlesStartColorA(90.0f);
        e->SetParticlesAcceleration(0.0f, 0.001f, 0.0f);
        e->SetParticlesEmitsPerFrame(static_cast<float>(n)); // a full pool: every birth that fits
        e->SetParticlesLife(100000.0f);
        e->StartEmittingParticles();
        e->StartMovingEmitter();
        emitters.push_back(std::move(e));
    };
    for (int i = 0; i < 10; ++i)
        for (unsigned n : {3u, 15u, 15u, 30u}) add(n);
    add(75);
    for (auto& e : emitters) e->Update(); // every pool full
    for (auto _ : state)
        for (auto& e : emitters) e->Update();
    int live = 0;
    for (auto& e : emitters) live += static_cast<int>(e->m_fParticlesCurrentNumber);
    state.counters["emitters"] = static_cast<double>(emitters.size());
    state.counters["particles"] = live;
}
BENCHMARK(BM_ExplosionWorstCaseUpdate)->Unit(benchmark::kMicrosecond);

void BM_FourWheelsSpraying(benchmark::State& state) {
    FreshHeap();
    std::vector<std::unique_ptr<CSfxDust>> dust;
    std::vector<std::unique_ptr<CSfxSmoke>> smoke;
    for (int w = 0; w < 4; ++w) {
        dust.push_back(std::make_unique<CSfxDust>(nullptr));
        smoke.push_back(std::make_unique<CSfxSmoke>(nullptr));
    }
    for (auto _ : state)
        for (int w = 0; w < 4; ++w) {
            smoke[w]->StopEmittingSmoke();
            dust[w]->SetWheelPosition(Vector3_32(static_cast<float>(w), 0.0f, 0.0f));
            dust[w]->SetMudDirection(Vector3_32(0.0f, 0.0f, -1.0f), 3.0f);
            dust[w]->StartEmittingDust();
            dust[w]->StartEmittingMud();
            dust[w]->StartEmittingGrass();
            smoke[w]->SetAlpha(12.0f);
            smoke[w]->StartEmittingSmoke();
            smoke[w]->Update();
            dust[w]->Update();
        }
}
BENCHMARK(BM_FourWheelsSpraying)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
