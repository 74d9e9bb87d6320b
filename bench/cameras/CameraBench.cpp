// Cameras: a position query on a 100-segment camera path timed by a chain of 20 waypoints, and
// one chase-camera update, its line cast included, behind a car on the sample level.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Actors/CameraPath.h"
#include "Actors/Car.h"
#include "Actors/ChaseCamera.h"
#include "Actors/VehicleManager.h"
#include "SampleLevelScene.h"
#include "Game/LevelList.h"
#include "Level/Level.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "archive/ArchiveWriter.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/trace.h"
#include "level/LevelWriter.h"
#include "van/VanWriter.h"

namespace {

// A function-local static runs HeapInit once per process, on the first call; the comma expression
// only gives the static a value to hold. Both benchmarks call this first, in whichever order they
// run.
void EnsureHeap() {
    static bool ready = (HeapInit(), true);
    (void)ready;
}

// The struct starts zeroed, so only the tag, the geometry index and the context differ from zero.
// The path passes its point block as context; the other actors pass null.
HOBJECT Create(const char* name, void* context) {
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    cs.pContext = context;
    return g_pSystem->CreateActor(name, &cs);
}

void BM_CameraPathQuery(benchmark::State& state) {
    EnsureHeap();
    hw::trace::Enable(false);
    const int nSegments = 100, nWaypoints = 20;
    // Element 0 is a header and the points follow it. 100 segments that share their end points
    // need 3 * 100 + 1 = 301 points, so the block has 302 elements.
    std::vector<AIVert> block(1 + 3 * nSegments + 1);
    const s32 n = 3 * nSegments + 1;
    std::memcpy(&block[0], &n, 4);
    for (int i = 0; i < n; ++i) block[1 + i] = {float(i), float(i % 7), float(i * 0.5f), 1.0f};
    const HOBJECT hPath = Create("CCameraPath", block.data());
    auto* path = static_cast<CCameraPath*>(__GetClassPointer(hPath));
    std::vector<HOBJECT> waypoints;
    // All the waypoints are created before any is filled in, because each one stores the handle of
    // the next.
    for (int i = 0; i < nWaypoints; ++i) waypoints.push_back(Create("CCameraWaypoint", nullptr));
    // Waypoint i at knot 5i, pausing 0.5 s and travelling 5 segments in 2.5 s.
    for (int i = 0; i < nWaypoints; ++i) {
        auto* w = static_cast<CCameraWaypoint*>(__GetClassPointer(waypoints[i]));
        w->m_iKnotIndex = 5 * i;
        w->m_iNextKnotIndex = 5 * i + 5;
        w->m_fPauseTime = 0.5f;
        w->m_fTime = 2.5f;
        // The last waypoint, i = 19, runs from knot 95 to knot 100, the end of the path, and its
        // null handle ends the chain.
        w->m_hNextWaypoint = i + 1 < nWaypoints ? waypoints[i + 1] : nullptr;
    }
    path->m_hFirstWaypoint = waypoints[0];
    path->m_fFirstWaypointTime = 0.0f;
    // 20 waypoints of 0.5 s pause and 2.5 s travel make 20 * 3 = 60 s.
    path->m_fTotalPathTime = 60.0f;
    float t = 0.0f;
    for (auto _ : state) {
        // The query is built afresh each time: the time goes in and the position is read back from
        // the same struct.
        _tagQUERYPOS q{MAv3(0, 0, 0), t, nullptr};
        SendMessage(hPath, MSG_QUERYPOSITION, &q, 0);
        benchmark::DoNotOptimize(q.vectPosition);
        t += 0.02f;
        // At 0.02 s a step, one pass takes about 3,000 queries, so the average covers pauses and
        // travel along the whole chain.
        if (t > 60.0f) t = 0.0f;
    }
    for (HOBJECT h : waypoints) g_pSystem->DeleteObject(h);
    g_pSystem->DeleteObject(hPath);
}
BENCHMARK(BM_CameraPathQuery);

void BM_ChaseCameraUpdateOnSampleLevel(benchmark::State& state) {
    EnsureHeap();
    if (!kvbench::OpenSampleLevel(state, van::Write(van::CanonicalCar()), "kv_bench_cameras")) return;
    // The car faces +x 5 m from the start wall (x = 1), so the camera's ray behind it hits the wall.
    MAm4 facing = MAm4::CreateIdentity();
    // Row 0 becomes -z and row 2 +x while row 1 stays +y. This is a pure quarter turn about y,
    // which the quaternion conversion needs.
    facing[0] = MAv4(0, 0, -1, 0);
    facing[2] = MAv4(1, 0, 0, 0);
    VEHICLE_INIT_POS start{MAv3(6, 0.6f, 16), MAq(facing), nullptr};
    const HOBJECT hCar = CreateVehicle(0, start, 0);
    const HOBJECT hCam = Create("CChaseCamera", nullptr);
    SendMessage(hCam, MSG_SWITCHTARGETS, hCar);
    g_pSystem->SetCamera(hCam);
    // Only the camera gets messages, so the car stays put and each update works from the same
    // target position.
    for (auto _ : state) SendMessage(hCam, MSG_UPDATE, nullptr, 0);
    // The camera is taken out of the system before it is deleted, and the level is closed only
    // after both actors are gone.
    g_pSystem->SetCamera(nullptr);
    g_pSystem->DeleteObject(hCam);
    g_pSystem->DeleteObject(hCar);
    kvbench::CloseSampleLevel();
}
BENCHMARK(BM_ChaseCameraUpdateOnSampleLevel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
