// The shared debris pool and the explosion per game update: 300 pieces in flight over a flat
// terrain grid (one face query each), and a real blast in its busiest stretch (every puff lit,
// the trails flying, the smoke rising), held there by restarting it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Level/TerrainGrid.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxExplosion.h"
#include "Sfx/SfxRand.h"
#include "System/Heap/Heap.h"
#include "grid/GridWriter.h"
#include "hw/memory.h"

namespace {

TCworldGrid* FlatGrid() {
    const std::vector<uint8_t> bytes = kvgrid::FlatSquare(64.0f);
    char* p = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
    std::memcpy(p, bytes.data(), bytes.size());
    TCworldGrid* grid = nullptr;
    tcGridResolve(p, &grid);
    return grid;
}

void BM_ThreeHundredDebrisPiecesFlying(benchmark::State& state) {
    hw::ResetMainMemory();
    HeapInit();
    SfxSeedRand(1);
    CSfxDebris* debris = new CSfxDebris(nullptr, nullptr);
    debris->Initialise(FlatGrid());
    const MAv3 at(0.0f, 30.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    for (auto _ : state) {
        state.PauseTiming();
        // High over the ground and thrown upwards: every piece flies through the timed update.
        debris->Explode(&at, &up, CSfxDebris::NUM_PIECES, &gSfxCarDebrisCode[0]);
        state.ResumeTiming();
        debris->Update();
    }
    int flying = 0;
    for (const tCSfxDebrisInstance& p : debris->m_DebrisInstance) flying += p.life > 0;
    state.counters["pieces"] = flying;
    delete debris;
}
BENCHMARK(BM_ThreeHundredDebrisPiecesFlying)->Unit(benchmark::kMicrosecond);

void BM_ExplosionBusiestUpdate(benchmark::State& state) {
    hw::ResetMainMemory();
    HeapInit();
    SfxSeedRand(1);
    gSfxDebris = new CSfxDebris(nullptr, nullptr);
    CSfxExplosion* blast = new CSfxExplosion(nullptr);
    blast->Initialise(FlatGrid());
    blast->SetType(CSFXEXPLOSION_BIG);
    blast->Booom(Vector3_32(0.0f, 1.0f, 0.0f));
    for (int i = 0; i < 20; ++i) blast->Update(); // past frame 17: every puff lit
    int frames = 0;
    for (auto _ : state) {
        blast->Update();
        if (++frames == 9) { // frames 20 to 28: before the puffs go out at 30
            state.PauseTiming();
            blast->m_iFrameCounter = 20;
            frames = 0;
            state.ResumeTiming();
        }
    }
    int live = 0;
    for (int i = 0; i < CSfxExplosion::NUM_FIRES; ++i)
        live += static_cast<int>(blast->m_Fire1[i]->m_fParticlesCurrentNumber + blast->m_Fire2[i]->m_fParticlesCurrentNumber +
                                 blast->m_FireTrails[i]->m_fParticlesCurrentNumber +
                                 blast->m_Trails[i]->m_fParticlesCurrentNumber);
    live += static_cast<int>(blast->m_Smoke->m_fParticlesCurrentNumber);
    state.counters["particles"] = live;
    delete blast;
    delete gSfxDebris;
    gSfxDebris = nullptr;
}
BENCHMARK(BM_ExplosionBusiestUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
