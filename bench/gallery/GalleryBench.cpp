// The won-toy gallery on the sample disc through the real renderer: one frame's game side (the
// update, the shown item and its mirror image, the floor, the front end's scene and the caption)
// with the instances it sends, and loading one toy from "Media\\Props.arc" with its model built
// and given back.
#include <benchmark/benchmark.h>

#include "../BenchGame.h"
#include "Game/GameInitialisation.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/InGameStates/WinToyState.h"
#include "Mission/Prop.h"
#include "Renderer/FrontEnd.h"
#include "System/Heap/Heap.h"
#include "System/StartupTextures.h"
#include "System/System.h"
#include "fep/NullFrontend.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"

namespace {

// The front end's part of the frame is the library's own cost: counted, not drawn.
class CountingFrontend : public kvfep::NullFrontend {
public:
    using kvfep::NullFrontend::DrawString;
    long calls = 0;
    FE_MESSAGE_HANDLER SetMessageHandler(FE_MESSAGE_HANDLER h) override { return h; }
    int HandleUserInput(unsigned int) override { return ++calls, 0; }
    void DrawScene() override { ++calls; }
    void DrawString(const char*, short, short, unsigned char, float, float, unsigned char, unsigned char, unsigned char,
                    unsigned char, unsigned char) override {
        ++calls;
    }
};

CountingFrontend g_frontend;

// The machine, the sample disc, the renderer and the start-up files, once per process (the
// benchmark library may call a benchmark more than once).
bool StartGallery(benchmark::State& state) {
    static const char* failure = [] () -> const char* {
        hw::ResetClock();
        hw::kernel::Reset();
        hw::ResetMainMemory();
        hw::dmac::Reset();
        hw::gs::Reset();
        hw::vu1::Reset();
        kvbench::EnsureGame("kv_bench_gallery_out");
        initialise_renderer(2);
        setRenderingGame(true);
        if (!LoadStartupTextureSets()) return "the sample disc's start-up texture sets did not load";
        if (!GameInitialisation() || !GetWinFloorModel()) return "the sample disc's floor did not load";
        return nullptr;
    }();
    if (failure) {
        state.SkipWithError(failure);
        return false;
    }
    CBasicGameState::m_pFrontendInterface = &g_frontend;
    return true;
}

void StopGallery() {
    while (g_pCurrentState) g_pSystem->RemoveGameState();
    gs_dwPendingGameState = 0;
    g_bRemoveGameState = 0;
    CBasicGameState::m_pFrontendInterface = nullptr;
}

// Arg 0: the sample stunt's first toy shown; arg 1: its car.
void BM_GalleryFrame(benchmark::State& state) {
    if (!StartGallery(state)) return;
    const bool car = state.range(0) == 1;
    *GetWinToyInfo() = {car ? 1 : -1, -1, 9, 10};
    SetGameState(GS_CWinToyState, nullptr, 0);
    g_pSystem->ManageGameState();
    auto* g = static_cast<CWinToyState*>(g_pCurrentState);
    if (!g || g->m_dwID != GS_CWinToyState || (car ? !g->m_pCarA : !g->m_ToyProp[0].pProp)) {
        state.SkipWithError("the gallery did not start with its item");
        StopGallery();
        return;
    }
    long sent = 0, frames = 0;
    for (auto _ : state) {
        const s32 before = addedInstances;
        g->UpdateWithInput(true, 0);
        g->OnRender3D(nullptr);
        g->OnRender2D(nullptr);
        sent += addedInstances - before;
        ++frames;
        state.PauseTiming();
        startFrame_renderer();
        state.ResumeTiming();
    }
    state.counters["instances/frame"] = static_cast<double>(sent) / static_cast<double>(frames);
    StopGallery();
}
BENCHMARK(BM_GalleryFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadToyFromArchive(benchmark::State& state) {
    if (!StartGallery(state)) return;
    ResetWinToyInfo();
    SetGameState(GS_CWinToyState, nullptr, 0);
    g_pSystem->ManageGameState();
    auto* g = static_cast<CWinToyState*>(g_pCurrentState);
    if (!g || g->m_dwID != GS_CWinToyState) {
        state.SkipWithError("the gallery did not start");
        StopGallery();
        return;
    }
    _tagWINTOY_PROP toy{nullptr, MAv4(1, 1, 1, 0), nullptr};
    for (auto _ : state) {
        g->LoadToy(0, toy);
        if (!toy.pProp) {
            state.SkipWithError("toy 0 did not load");
            break;
        }
        g->FreeToy(toy);
    }
    StopGallery();
}
BENCHMARK(BM_LoadToyFromArchive)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
