// The game cameras on the sample level, one update each with the level's own line casts: the
// velocity and drop cameras held against the start wall by the pad (six probes a frame, some
// hitting), the bonnet mount's buried test, the track camera's orbit and the dolly's pan; and the
// replay camera list's search on 1,000 entries.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Actors/CameraList.h"
#include "Actors/CameraSources.h"
#include "Actors/DropCamera.h"
#include "Actors/TrackCamera.h"
#include "Actors/VehicleManager.h"
#include "Actors/VelCamera.h"
#include "SampleLevelScene.h"
#include "Game/CameraManager.h"
#include "Game/LevelList.h"
#include "Level/Level.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "System/Heap/Heap.h"
#include "System/Input.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "archive/ArchiveWriter.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/trace.h"
#include "level/LevelWriter.h"
#include "van/VanWriter.h"

namespace {

_tagJOYPADSCAN g_pad{};

HOBJECT Create(const char* name) {
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    return g_pSystem->CreateActor(name, &cs);
}

// The sample level and car, the car 4 m from the start wall facing away from it; the pad is the
// benchmark's and a saved replay is "watched", so the drop camera flies too.
class SampleLevel {
public:
    bool Open(benchmark::State& state) {
        static bool heap = (HeapInit(), true);
        (void)heap;
        if (!kvbench::OpenSampleLevel(state, van::Write(van::SampleCar()), "kv_bench_game_cameras")) return false;
        MAm4 facing = MAm4::CreateIdentity();
        facing[0] = MAv4(0, 0, -1, 0);
        facing[2] = MAv4(1, 0, 0, 0);
        VEHICLE_INIT_POS start{MAv3(5, 0.6f, 16), MAq(facing), nullptr};
        hCar = CreateVehicle(0, start, 0);
        saved = CameraSources();
        CameraSources().ReadPad = [](_tagJOYPADSCAN* p) { *p = g_pad; };
        CameraSources().LiveReplay = [] { return BOOL{0}; };
        return true;
    }
    ~SampleLevel() {
        CameraSources() = saved;
        g_pSystem->SetCamera(nullptr);
        for (HOBJECT h : cameras) g_pSystem->DeleteObject(h);
        if (hCar) g_pSystem->DeleteObject(hCar);
        kvbench::CloseSampleLevel();
        g_pad = {};
    }
    HOBJECT Camera(const char* name) {
        const HOBJECT h = Create(name);
        cameras.push_back(h);
        SendMessage(h, MSG_SWITCHTARGETS, hCar);
        return h;
    }

    HOBJECT hCar = nullptr;
    std::vector<HOBJECT> cameras;
    SCameraSources saved{};
};

void Run(benchmark::State& state, HOBJECT hCamera) {
    for (auto _ : state) SendMessage(hCamera, MSG_UPDATE, nullptr, 0);
}

void BM_VelCameraAgainstTheWall(benchmark::State& state) {
    SampleLevel level;
    if (!level.Open(state)) return;
    const HOBJECT h = level.Camera("CVelCamera");
    g_pSystem->SetCamera(h);
    static_cast<CVelCamera*>(__GetClassPointer(h))->m_Euler = MAv3(0, 1.5707963f, 0); // looking at the wall
    CDropCamera::m_vectPosition = MAv3(1.5f, 1.5f, 16);
    g_pad.iCross = 255;
    Run(state, h);
}
BENCHMARK(BM_VelCameraAgainstTheWall)->Unit(benchmark::kMicrosecond);

void BM_DropCameraFlownInAReplay(benchmark::State& state) {
    SampleLevel level;
    if (!level.Open(state)) return;
    const HOBJECT h = level.Camera("CDropCamera");
    g_pSystem->SetCamera(h);
    CDropCamera::m_vectPosition = MAv3(1.5f, 1.5f, 16);
    g_pad.iSquare = 255; // away from the car, towards the wall behind it
    Run(state, h);
}
BENCHMARK(BM_DropCameraFlownInAReplay)->Unit(benchmark::kMicrosecond);

void BM_CarRigCameraOnTheBonnet(benchmark::State& state) {
    SampleLevel level;
    if (!level.Open(state)) return;
    const HOBJECT h = level.Camera("CCarRigCamera");
    g_pSystem->SetCamera(h);
    SendMessage(h, MSG_CAMERA_CARRIG_MOUNT, nullptr, 21);
    Run(state, h);
}
BENCHMARK(BM_CarRigCameraOnTheBonnet)->Unit(benchmark::kMicrosecond);

void BM_TrackCameraOrbit(benchmark::State& state) {
    SampleLevel level;
    if (!level.Open(state)) return;
    const HOBJECT h = level.Camera("CTrackCamera");
    g_trackCameraObj = level.hCar;
    g_pSystem->SetCamera(h);
    Run(state, h);
}
BENCHMARK(BM_TrackCameraOrbit)->Unit(benchmark::kMicrosecond);

void BM_DollyCameraPan(benchmark::State& state) {
    SampleLevel level;
    if (!level.Open(state)) return;
    const HOBJECT h = level.Camera("CDollyCamera");
    g_pSystem->SetCamera(h);
    Run(state, h);
}
BENCHMARK(BM_DollyCameraPan)->Unit(benchmark::kMicrosecond);

// The entry in force on a list of 1,000 cuts, 10 frames apart, at frames across it.
void BM_FindCameraIn1000Entries(benchmark::State& state) {
    static bool heap = (HeapInit(), true);
    (void)heap;
    CCameraList list;
    for (u64 i = 0; i < 1000; ++i) {
        auto* e = static_cast<_tagCAMERA_ENTRY*>(HeapAllocateZeroed(sizeof(_tagCAMERA_ENTRY), 16));
        e->dwFrameBegin = 10 * i;
        e->matOrientation = MAm4::CreateIdentity();
        list.AddCamera(e);
    }
    u64 frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.FindCamera(frame));
        frame = (frame + 7919) % 10000;
    }
}
BENCHMARK(BM_FindCameraIn1000Entries);

} // namespace

BENCHMARK_MAIN();
