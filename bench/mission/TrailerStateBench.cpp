// The trailer and fly-by states' own costs. A hand-over: the trailer mission's clip prepared, its
// objects made and restored from the snapshot, the world part initialised and begun, the picture
// handed to it; then (untimed) the world part finished. A fly-by frame: the state's update and 2D
// draw over an empty fly-by mission (physics and mission included; subtitles off).
#include <benchmark/benchmark.h>

#include <vector>

#include "Frontend/UserOptions.h"
#include "Game/InGameStates/FlybyState.h"
#include "Game/InGameStates/TrailerGameState.h"
#include "Actors/VehicleManager.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Mission/Trailer.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "hw/trace.h"
#include "mps/MpsWriter.h"
#include "physics/interface/phEngine.h"
#include "snap/SnapWriter.h"
#include "van/VanWriter.h"

#include "../BenchDisc.h"

namespace {

bool LoadMission(const mps::Mission& m) {
    static std::vector<mps::Bytes> images; // the mission keeps pointers into its image
    images.push_back(mps::Write(m));
    return CMission::GetInstance()->LoadImage(images.back().data(), static_cast<unsigned>(images.back().size()));
}

void BM_TrailerHandOver(benchmark::State& state) {
    // The cars' vehicle on a disc of the bench's own.
    kvbench::BenchDisc disc("trailerstate", {{"vehicles/000/Model001.van", van::Write(van::CanonicalCar())}});
    if (!disc.Ok()) return state.SkipWithError(disc.Error().c_str());
    hw::trace::SetGameLogQuiet(true);
    garage.Initialise();
    CMission* pMission = CMission::GetInstance();
    if (!LoadMission(mps::TrailerFixture())) return state.SkipWithError("the trailer mission is refused");
    kvsnap::Bytes t = kvsnap::Trailer({kvsnap::Snapshot(1, kvsnap::Body(kvsnap::Sample()))});
    CMemoryStream mem;
    mem.Open(t.data(), static_cast<unsigned>(t.size()));
    if (!pMission->ReadTrailer(&mem)) return state.SkipWithError("the clip is refused");
    g_pSystem->CreatePhysicsEngine(325, 0, true);
    CTrailerGameState world;
    for (auto _ : state) {
        if (!pMission->PrepareTrailerClip(0, 0, 1)) state.SkipWithError("not prepared");
        world.OnInitialise(nullptr, 1);
        world.OnBegin();
        pMission->ActivateTrailer(1);
        state.PauseTiming();
        pMission->ActivateTrailer(0);
        world.OnFinish();
        state.ResumeTiming();
    }
    pMission->ClearTrailer();
    g_pSystem->DestroyPhysicsEngine();
    pMission->Unload();
}
BENCHMARK(BM_TrailerHandOver)->Unit(benchmark::kMillisecond);

void BM_FlybyFrame(benchmark::State& state) {
    HeapInit();
    hw::trace::SetGameLogQuiet(true);
    mps::Mission m = mps::EmptyCareer();
    m.settings.type = 5;
    if (!LoadMission(m)) return state.SkipWithError("the fly-by is refused");
    userOptions.m_bSubtitlesEnabled = 0;
    CFlybyState flyby;
    flyby.OnInitialise(nullptr, 0);
    CFlybySubtitles::Activate();
    for (auto _ : state) {
        flyby.OnUpdate();
        flyby.OnRender2D(nullptr);
    }
    flyby.OnFinish();
    CMission::GetInstance()->Unload();
}
BENCHMARK(BM_FlybyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
