// The car AI on the sample level: one driver's update (two targets along the route, each one
// chord walk, and the drive laws; the car stands, so every iteration does the same work), and
// twenty AI cars lapping two ovals, on the flat start and on the landing, each game frame the
// drivers, the physics step and every car's update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Actors/AIPath.h"
#include "Actors/Car.h"
#include "Actors/CarAI.h"
#include "Game/PhysMaterialManager.h"
#include "Level/Level.h"
#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "archive/ArchiveWriter.h"
#include "cmat/CmatWriter.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "level/LevelWriter.h"
#include "mps/MpsRoutes.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/phObject.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"
#include "van/VanWriter.h"

#include "../BenchDisc.h"
#include "SampleWorld.h"

namespace {


// The sample level as the world with the canonical car, the materials and the physics engine;
// cars, paths and waypoints made here are undone on destruction.
class Scene {
public:
    explicit Scene(int cars) : m_disc(UnloadedMission(), Files()) {
        if (!m_disc.Ok()) return;
        m_ok = kvbench::OpenSampleWorld(cars + 4);
    }
    ~Scene() {
        for (CCarAI* ai : drivers) ai->Release();
        for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it) g_pSystem->DeleteObject(*it);
        kvbench::CloseSampleWorld();
    }
    bool Ok() const { return m_ok; }

    // A car on the route (kept alive by the scene), its waypoint chain with these flags, and the
    // driver the path makes for it, started.
    CCarAI* Add(const mps::Route& route, const std::vector<int>& flags) {
        m_routes.push_back(mps::RouteData(route));
        std::vector<uint8_t>& data = m_routes.back();
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        cs.pContext = data.data();
        cs.uContext = static_cast<u32>(data.size());
        const HOBJECT hPath = g_pSystem->CreateActor("CAIPath", &cs);
        if (!hPath) return nullptr;
        m_handles.push_back(hPath);
        HOBJECT previous = nullptr;
        for (int f : flags) {
            _tagCREATESTRUCT w{};
            w.uSize = CREATESTRUCT_SIZE_TAG;
            w.iGeometry = -1;
            const HOBJECT h = g_pSystem->CreateActor("CarAIWaypoint", &w);
            m_handles.push_back(h);
            static_cast<CarAIWaypoint*>(__GetClassPointer(h))->m_iFlags = f;
            if (previous)
                static_cast<CarAIWaypoint*>(__GetClassPointer(previous))->m_hNextWaypoint = h;
            else
                static_cast<CAIPath*>(__GetClassPointer(hPath))->m_hFirstWaypoint = h;
            previous = h;
        }
        const auto& k = route.vertices[0];
        const auto& n = route.vertices[1];
        const float a = std::atan2(n[0] - k[0], n[2] - k[2]);
        MAm4 r = MAm4::CreateIdentity();
        r[0] = MAv4(std::cos(a), 0.0f, -std::sin(a), 0.0f);
        r[2] = MAv4(std::sin(a), 0.0f, std::cos(a), 0.0f);
        VEHICLE_INIT_POS start{MAv3(k[0], k[1] + 0.6f, k[2]), MAq(r), nullptr};
        const HOBJECT hCar = CreateVehicle(0, start, 0);
        if (!hCar) return nullptr;
        cars.push_back(hCar);
        m_handles.insert(m_handles.begin(), hCar);
        IInputStream* made = nullptr;
        _tagINPUTCREATE ic{hCar, &made, IST_AI_Path};
        SendMessage(hPath, MSG_INPUTCREATE, &ic);
        auto* ai = static_cast<CCarAI*>(made);
        if (!ai) return nullptr;
        ai->SetOwner(hCar);
        static_cast<Car*>(__GetClassPointer(hCar))->pInput = ai;
        ai->Start();
        drivers.push_back(ai);
        return ai;
    }

    std::vector<CCarAI*> drivers;
    std::vector<HOBJECT> cars;

private:
    // Actor records are handed out in order until the mission unloads; the benchmarks before
    // this one (and earlier scenes) have used some.
    static const char* UnloadedMission() {
        if (CMission::GetInstance()) CMission::GetInstance()->Unload();
        return "carai";
    }
    static std::vector<kvarchive::Entry> Files() {
        const std::vector<uint8_t> car = van::Write(van::CanonicalCar());
        return {{"vehicles/000/Model000.van", car},
                {"vehicles/000/Model001.van", car},
                {"levels\\London.lvl", kvbench::SampleLevelFile()}};
    }
    kvbench::BenchDisc m_disc;
    bool m_ok = false;
    std::vector<HOBJECT> m_handles;
    std::vector<std::vector<uint8_t>> m_routes;
};

// Laps of an oval round (cx, 16): straights along z at cx -+ 5.5 from z 9 to 23, each in three
// 4.67 m segments, and half circles of radius 5.5 over the ends, each in two quarters; ten knots
// a lap. The route starts at knot `first` and runs `segments` segments at 5 m/s.
mps::Route Oval(float cx, float y, int first, int segments) {
    struct Knot {
        float x, z, dx, dz;
    };
    const float r = 5.5f, z0 = 9.0f, z1 = 23.0f, third = (z1 - z0) / 3.0f;
    const Knot lap[10] = {{cx - r, z0, 0, 1},          {cx - r, z0 + third, 0, 1}, {cx - r, z0 + 2 * third, 0, 1},
                          {cx - r, z1, 0, 1},          {cx, z1 + r, 1, 0},         {cx + r, z1, 0, -1},
                          {cx + r, z1 - third, 0, -1}, {cx + r, z0 + third, 0, -1}, {cx + r, z0, 0, -1},
                          {cx, z0 - r, -1, 0}};
    auto length = [&](int i) { return i == 3 || i == 4 || i == 8 || i == 9 ? 1.5707963f * r : third; };
    mps::Route route;
    float t = 0.0f;
    for (int s = 0; s < segments; ++s) {
        const int i = (first + s) % 10, j = (i + 1) % 10;
        const Knot &a = lap[i], &b = lap[j];
        // A quarter circle's handles are 0.5523 of its radius; a straight's a third of it.
        const float h = length(i) == third ? third / 3.0f : 0.5523f * r;
        if (s == 0) route.vertices.push_back({a.x, y, a.z, 1.0f});
        route.vertices.push_back({a.x + a.dx * h, y, a.z + a.dz * h, 1.0f});
        route.vertices.push_back({b.x - b.dx * h, y, b.z - b.dz * h, 1.0f});
        route.vertices.push_back({b.x, y, b.z, 1.0f});
        t += length(i) / 5.0f;
        route.waypoints.push_back({s + 1, t});
    }
    return route;
}

void BM_CarAIUpdate(benchmark::State& state) {
    Scene scene(1);
    CCarAI* ai = scene.Ok() ? scene.Add(Oval(8.0f, 0.0f, 0, 10), std::vector<int>(10, 0)) : nullptr;
    if (!ai) {
        state.SkipWithError("no scene");
        return;
    }
    // Route time 1 s, the car 5 m behind its due point: drive laws, steering and throttle.
    while (CBase::GetGameFrame() < static_cast<u32>(ai->startframe + 50)) CBase::IncreaseGameFrame();
    for (auto _ : state) {
        ai->State = AI_drive;
        ai->Update();
        benchmark::DoNotOptimize(ai->output);
    }
}
BENCHMARK(BM_CarAIUpdate)->Unit(benchmark::kNanosecond);

void BM_TwentyAICarsOnTheSampleLevel(benchmark::State& state) {
    Scene scene(20);
    if (!scene.Ok()) {
        state.SkipWithError("no scene");
        return;
    }
    // Ten cars on an oval of the flat start and ten on one of the landing, one at each knot,
    // each with 30 s of laps ahead.
    for (int car = 0; car < 20; ++car) {
        const bool landing = car >= 10;
        if (!scene.Add(Oval(landing ? 52.0f : 8.0f, landing ? 6.0f : 0.0f, car % 10, 32), std::vector<int>(32, 0))) {
            state.SkipWithError("no car");
            return;
        }
    }
    for (auto _ : state) {
        for (CCarAI* ai : scene.drivers) ai->Update();
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        for (HOBJECT h : scene.cars) SendMessage(h, MSG_UPDATE);
    }
    int driving = 0, gaveUp = 0;
    for (CCarAI* ai : scene.drivers) {
        driving += ai->IsActive() ? 1 : 0;
        gaveUp += ai->State == AI_giveup ? 1 : 0;
    }
    state.counters["driving at the end"] = driving;
    state.counters["gave up"] = gaveUp;
}
// 30 s of game time: every car still has laps to drive (one waypoint actor per segment, within
// the mission's 800 actor records).
BENCHMARK(BM_TwentyAICarsOnTheSampleLevel)->Unit(benchmark::kMicrosecond)->Iterations(1500);

} // namespace
