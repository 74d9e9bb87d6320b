// The effects driver's drawing per frame with every shared effect busy, on the GS stand-in: the
// 300-piece debris pool full, the debris smoke, the explosion in its busiest stretch and the
// splash all emitting, both blob-shadow pools (this frame's pedestrians and the cars) holding 50
// quads, and the sun with its glare and halo in view. The four texture sets are the tools'
// writers' and are read from a disc by the game's loader, as the first level reads them. Timed:
// RenderSfx queuing it all, and the frame it makes sent to the GS and drawn.
#include <benchmark/benchmark.h>

#include <vector>

#include "../BenchDisc.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Renderer.h"
#include "Sfx/SfxBursts.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxDriver.h"
#include "Sfx/SfxExplosion.h"
#include "Sfx/SfxPedShadow.h"
#include "Sfx/SfxRand.h"
#include "Sfx/SfxSun.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "tsc/CarDebrisSet.h"
#include "tsc/GroundMarkSets.h"
#include "tsc/SfxSet.h"
#include "../BenchRenderer.h"

namespace {

constexpr float kFov = 1.04719758f;

std::vector<uint8_t> SetBytes(const tsc::SetDesc& desc) {
    std::vector<uint8_t> bytes;
    std::string error;
    tsc::WriteTsc(desc, bytes, error);
    return bytes;
}

// The machine afresh with the renderer started in game mode, as a play has it.
void StartRenderer() { kvbench::StartRenderer(2); }

// One frame: the camera at the origin looking along +z, the sun ahead and a little up and right.
void BeginFrame() {
    startFrame_renderer();
    const MAm4 camera = MAm4::CreateIdentity();
    const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
    setPerFrameData_renderer(kFov, &camera, one, one, MAv4(-0.2f, 0.3f, 1.0f, 0.0f));
}

// This frame's 50 pedestrians' shadows on the ground ahead.
void AddPedestrianShadows() {
    const MAv3 up(0.0f, 1.0f, 0.0f), light(0.3f, -1.0f, 0.2f);
    for (int i = 0; i < 50; ++i)
        gSfxPedShadow[currentPedShadow]->AddShadow(MAv3(-6.0f + 0.25f * static_cast<float>(i), -2.0f, 14.0f), up, 1.8f,
                                                    0.6f, light);
}

void BM_RenderSfxEveryEffect(benchmark::State& state) {
    kvbench::BenchDisc disc("sfxrender", {{"media/sfx.tsc", SetBytes(tsc::SfxSet())},
                                          {"media/pedshad.tsc", SetBytes(tsc::PedShadowSet())},
                                          {"media/skidmark.tsc", SetBytes(tsc::SkidmarkSet())},
                                          {"media/cardebri.tsc", SetBytes(tsc::CarDebrisSet())}});
    if (!disc.Ok()) {
        state.SkipWithError(disc.Error().c_str());
        return;
    }
    StartRenderer(); // after the disc, whose file layer starts a fresh heap
    SfxSeedRand(1);
    InitSfx();
    SfxLoadTextureSets();
    if (!gSfxTsc || !gPedShadowTsc || !gCarDebrisTsc) {
        state.SkipWithError("a texture set did not load");
        return;
    }
    // Set off, then run into the explosion's busiest stretch (every puff lit, the trails flying).
    gSfxExplosion->Booom(Vector3_32(0.0f, 0.0f, 25.0f));
    gSfxDebrisSmoke->Booom(Vector3_32(3.0f, -1.0f, 15.0f));
    gSfxSplash->Booom(Vector3_32(-3.0f, -2.0f, 15.0f));
    for (int i = 0; i < 12; ++i) UpdateSfx();
    const MAv3 at(0.0f, 1.0f, 12.0f), up(0.0f, 0.05f, 0.0f);
    gSfxDebris->Explode(&at, &up, CSfxDebris::NUM_PIECES, &gSfxCarDebrisCode[0]);
    gSfxDebris->Update();
    const MAv3 ground(0.0f, 1.0f, 0.0f), light(0.3f, -1.0f, 0.2f);
    for (int i = 0; i < 50; ++i)
        gSfxCarShadow->SetShadow(gSfxCarShadow->requestIndex(), MAv3(-6.0f + 0.25f * static_cast<float>(i), -2.0f, 18.0f),
                                 ground, 1.4f, 2.0f, light, true);

    const bool draw = state.range(0) != 0;
    double queued = 0; // instances RenderSfx adds (the frame start zeroes the renderer's count)
    for (auto _ : state) {
        state.PauseTiming();
        BeginFrame();
        AddPedestrianShadows();
        const s32 before = addedInstances;
        state.ResumeTiming();
        RenderSfx();
        queued += static_cast<double>(addedInstances - before);
        if (draw) {
            // Sent (one frame start sends it, the next waits it out) and drawn.
            startFrame_renderer();
            startFrame_renderer();
            for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        }
    }
    state.counters["instances"] = queued / static_cast<double>(state.iterations());
    TerminateSfx();
}
BENCHMARK(BM_RenderSfxEveryEffect)->ArgName("drawn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
