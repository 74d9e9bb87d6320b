// The in-game menus' costs: one frame of the pause menu over a frozen career play on the sample
// disc (the menu's update, which leaves the play alone, and its screen drawn by the library), and
// a career replay of 51,200 bytes saved through the card protocol on the host card and loaded
// back, as SAVE REPLAY and LOAD REPLAY do it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "Game/Career.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/CareerGameState.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/Savers.h"
#include "Mission/Mission.h"
#include "System/Director/GameState.h"
#include "System/Heap/Heap.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "System/System.h"
#include "felib/Source/IFrontend.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/mc.h"
#include "hw/trace.h"
#include "mc/CardImageWriter.h"
#include "sce/sif.h"

#include "../BenchGame.h"

namespace {

void EnsureGame() { kvbench::EnsureGame("kv_bench_ingame_out"); }

void UnwindStates() {
    while (g_pCurrentState) g_pSystem->RemoveGameState();
    gs_dwPendingGameState = 0;
}

void BM_PauseMenuFrameOverFrozenPlay(benchmark::State& state) {
    EnsureGame();
    SetGameState(GS_CCareerGameState, nullptr, 0);
    g_pSystem->ManageGameState();
    auto* play = static_cast<CCareerGameState*>(g_pCurrentState);
    if (!play || play->m_dwID != GS_CCareerGameState) {
        state.SkipWithError("the career play did not start");
        return;
    }
    play->SetInGameMenuState("");
    g_pSystem->ManageGameState();
    IFrontend* menu = GetIngameMenuInterface();
    if (!g_pCurrentState || g_pCurrentState->GetStateID() != GS_CInGameMenuState || !menu) {
        state.SkipWithError("the pause menu did not open");
        UnwindStates();
        return;
    }
    for (auto _ : state) {
        g_pCurrentState->OnUpdate();
        menu->DrawScene();
    }
    UnwindStates();
}
BENCHMARK(BM_PauseMenuFrameOverFrozenPlay)->Unit(benchmark::kMicrosecond);

void BM_SaveAndLoadCareerReplay(benchmark::State& state) {
    EnsureGame();
    hw::ResetClock();
    hw::SetRetryCap(0);
    hw::sif::Reset();
    hw::mc::Reset();
    hw::mc::Insert(0, kvmc::Empty());
    CreateMemorySettings();
    CreateMemory();
    g_IMemorySettings->Initialise();
    g_IMemorySettings->SetProductCode("BESLES-12345");
    g_IMemory->Initialise();
    g_IMemory->SetDevice(0);
    g_IMemory->WaitForCompletion();
    g_IMemory->HasDeviceChanged(false);
    CMemCardSaver::ForgetCardSettings();
    Career = CCareer();
    std::strcpy(Career.PlayerName, "BENCH");
    CMission::GetInstance()->Initialize(1);
    // The first settings of the career's folder select the port again, which the device reports as
    // a change: taken, as the card check takes it, before the career is made.
    eMCStatus made = g_careerSaver.CreateCareer("BENCH");
    if (made == mcCardRemoved) {
        g_IMemory->HasDeviceChanged(false);
        made = g_careerSaver.CreateCareer("BENCH");
    }
    if (made != mcOK) state.SkipWithError("no career folder");
    else if (g_careerSaver.GetReplaySize() != 32 + 51200) state.SkipWithError("not a 51,200-byte replay");
    for (auto _ : state) {
        if (g_careerSaver.CreateReplay("BENCH", LONDON_FILM, "LAP") != mcOK ||
            g_careerSaver.LoadReplay("BENCH", LONDON_FILM, "LAP") != mcOK) {
            state.SkipWithError("the replay did not come back");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * (32 + 51200));
    delete g_IMemory;
    delete g_IMemorySettings;
    g_IMemory = nullptr;
    g_IMemorySettings = nullptr;
    CRemoteHeap::release();
    hw::mc::Reset();
}
BENCHMARK(BM_SaveAndLoadCareerReplay)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
