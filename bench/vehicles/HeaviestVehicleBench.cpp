// One main-loop tick of the arena's play with the heaviest vehicle the sample disc holds standing
// on the podium: the vehicle whose file has the most parts (panels, wheels, cosmetic points and
// seats together), read from the disc as the game reads it, beside the same tick with the sample
// car. As in the training benchmarks no level or mission is loaded: the car stands on its podium
// in an empty world. The tick is the program's whole tick (state requests, the play state, the
// world's objects and physics, the mission, pads, sound) and draws its frame through the renderer
// as start-up sets it up, so the car's every part, wheel, shadow and effect is stepped and drawn.
// Time is per tick; the counters name the vehicle and its parts.
#include <benchmark/benchmark.h>

#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/GameStateIds.h"
#include "Game/ArenaGameState.h"
#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Renderer/Renderer.h"
#include "System/Director/GameState.h"
#include "System/System.h"
#include "van/VanModels.h"

#include "../BenchGame.h"

namespace {

constexpr int kArenaLevel = 29;

int PartCount(const van::Part& p) {
    int n = 1;
    for (const van::Part& c : p.children) n += PartCount(c);
    return n;
}

struct Heaviest {
    int vehicle = 0, parts = 0;
};

// The disc's vehicle with the most parts that the arena can drive (ties: the first).
Heaviest FindHeaviest() {
    Heaviest best;
    for (int id : van::SampleDiscVehicles()) {
        SAECTcarTypeId type;
        if (!saGetCarTypeIdFromVEHICLEID(&type, id)) continue;
        const int parts = PartCount(van::VehicleFor(id).root);
        if (parts > best.parts) best = {id, parts};
    }
    return best;
}

void UnwindStates() {
    while (g_pCurrentState) g_pSystem->RemoveGameState();
    gs_dwPendingGameState = 0;
    g_bRemoveGameState = 0;
}

void RunArenaTicks(benchmark::State& state, int vehicle, int parts) {
    kvbench::EnsureGame("kv_bench_heaviest_vehicle_out");
    CRenderer renderer;
    renderer.Initialize();
    renderer.CreateDisplay(512, 256, 32);
    CBasicRenderer* previous = CBase::SetRenderer(&renderer);
    g_pSystem->m_pMission = CMission::GetInstance();
    SAECTcarTypeId type;
    if (!saGetCarTypeIdFromVEHICLEID(&type, vehicle)) {
        state.SkipWithError("no arena car type for the vehicle");
        CBase::SetRenderer(previous);
        return;
    }
    gs_LevelList.SetLevel(kArenaLevel);
    SetRecordReplayMode(1);
    saArenaCarType = type;
    MemcardVehicleId = -1;
    CMission::GetInstance()->SetMissionTypeForTests(3);
    SetGameState(GS_CArenaGameState, nullptr, 0);
    g_pSystem->ManageGameState();
    auto* play = g_pCurrentState && g_pCurrentState->GetStateID() == GS_CArenaGameState
                     ? static_cast<CBasicGameState*>(g_pCurrentState)
                     : nullptr;
    if (!play || !CMission::GetInstance()->GetPlayer()) {
        state.SkipWithError("the arena play did not start with its car");
    } else {
        CSystem::SetTickHook([](CSystem* pSystem) { pSystem->Exit(ERR_OK); });
        for (auto _ : state) {
            g_pSystem->m_iGameSpeed = 0;
            g_pSystem->m_bGameActive = 1;
            benchmark::DoNotOptimize(g_pSystem->MainLoop());
        }
        CSystem::SetTickHook(nullptr);
    }
    state.counters["vehicle"] = vehicle;
    state.counters["parts"] = parts;
    UnwindStates();
    saArenaCarType = 0;
    CMission::GetInstance()->SetMissionTypeForTests(0);
    CBase::SetRenderer(previous);
}

void BM_ArenaTickHeaviestVehicle(benchmark::State& state) {
    const Heaviest h = FindHeaviest();
    RunArenaTicks(state, h.vehicle, h.parts);
}
BENCHMARK(BM_ArenaTickHeaviestVehicle)->Unit(benchmark::kMicrosecond);

void BM_ArenaTickSampleCar(benchmark::State& state) {
    RunArenaTicks(state, 0, PartCount(van::VehicleFor(0).root));
}
BENCHMARK(BM_ArenaTickSampleCar)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
