// Wheels on the sample level's terrain: the tyre pass of one car on an odd frame (four wheels, and
// a monster truck's four wheels of 14 rays each), one contact's dent on a 40-part tree, and twenty
// cars driving (car updates plus the physics step, per game frame).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Actors/Car.h"
#include "Game/PhysMaterialManager.h"
#include "Level/Level.h"
#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/IMG.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "System/Heap/Heap.h"
#include "archive/ArchiveWriter.h"
#include "cmat/CmatWriter.h"
#include "hw/disc.h"
#include "hw/clock.h"
#include "level/LevelWriter.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/phObject.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"
#include "van/VanWriter.h"

#include "../BenchDisc.h"
#include "SampleWorld.h"

namespace {


// The sample level opened as the world with the given car as model 1, materials loaded and the
// physics engine made; undone on destruction.
class Scene {
public:
    Scene(const van::Vehicle& car, int cars)
        : m_disc("wheel", {{"vehicles/000/Model001.van", van::Write(car)}, {"levels\\London.lvl", kvbench::SampleLevelFile()}})
    {
        if (!m_disc.Ok())
            return;
        m_ok = kvbench::OpenSampleWorld(cars + 4);
    }
    ~Scene()
    {
        for (HOBJECT h : handles)
            g_pSystem->DeleteObject(h);
        kvbench::CloseSampleWorld();
    }
    bool Ok() const { return m_ok; }
    Car* Add(MAv3 at)
    {
        VEHICLE_INIT_POS start{at, MAq(MAm4::CreateIdentity()), nullptr};
        HOBJECT h = CreateVehicle(0, start, 0);
        if (!h)
            return nullptr;
        handles.push_back(h);
        SendMessage(h, 386);
        return static_cast<Car*>(GetLiveHandle(h)->pClass);
    }
    std::vector<HOBJECT> handles;

private:
    kvbench::BenchDisc m_disc;
    bool m_ok = false;
};

void TyrePass(benchmark::State& state, const van::Vehicle& v, VEHICLE_ID vid)
{
    Scene scene(v, 1);
    Car* car = scene.Ok() ? scene.Add(MAv3(8, 2, 16)) : nullptr;
    if (!car) {
        state.SkipWithError("no scene");
        return;
    }
    car->vid = vid;
    CBase::IncreaseGameFrame(); // odd: probes and forces
    const MAv3 zero(0, 0, 0);
    for (auto _ : state) {
        MAv3 v0 = zero, w0 = zero;
        phObjectVelocitySet(car->body, &v0);
        phObjectAngularMomentumSet(car->body, &w0);
        car->AddTyreForces();
    }
}

void BM_TyrePassFourWheels(benchmark::State& state) { TyrePass(state, van::CanonicalCar(), 0); }
BENCHMARK(BM_TyrePassFourWheels)->Unit(benchmark::kNanosecond);

void BM_TyrePassMonsterTruck(benchmark::State& state) { TyrePass(state, van::Variant("monster"), 28); }
BENCHMARK(BM_TyrePassMonsterTruck)->Unit(benchmark::kNanosecond);

int CountParts(const van::Part& p)
{
    int n = 1;
    for (const van::Part& c : p.children)
        n += CountParts(c);
    return n;
}

// One contact's dent walked down a 40-part tree: the canonical car with trim panels added until
// the tree holds 40 parts. The blow is light (below the body's damage threshold) so nothing breaks
// off and every iteration walks the same tree; time is per contact.
void BM_DentFortyPartTree(benchmark::State& state)
{
    van::Vehicle v = van::CanonicalCar();
    for (int i = 0; CountParts(v.root) < 40; ++i) {
        van::Panel trim;
        trim.halfExtents = {0.1f, 0.05f, 0.1f};
        trim.offset = {0.1f * static_cast<float>(i % 8) - 0.4f, 0.7f, 0.3f * static_cast<float>(i / 8) - 1.0f};
        trim.collision = true;
        v.root.children.push_back(van::PanelPart(trim));
    }
    state.counters["parts"] = CountParts(v.root);
    Scene scene(v, 1);
    Car* car = scene.Ok() ? scene.Add(MAv3(8, 2, 16)) : nullptr;
    if (!car) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) {
        MAv3 point(0.2f, 0.7f, -0.5f);
        MAv3 impulse(0.0f, 5.0f, 20.0f);
        car->Dent(point, impulse);
        benchmark::DoNotOptimize(impulse);
    }
}
BENCHMARK(BM_DentFortyPartTree)->Unit(benchmark::kMicrosecond);

// Twenty cars released in a grid on the flat start and the landing, each frame the physics step
// then every car's update, as the play state runs them. Time is per game frame.
void BM_TwentyCarsDriving(benchmark::State& state)
{
    Scene scene(van::CanonicalCar(), 20);
    if (!scene.Ok()) {
        state.SkipWithError("no scene");
        return;
    }
    for (int i = 0; i < 20; ++i) {
        const float x = i < 10 ? 4.0f + 3.0f * static_cast<float>(i % 4) : 44.0f + 4.0f * static_cast<float>(i % 4);
        const float z = 4.0f + 6.0f * static_cast<float>((i % 10) / 4 + (i >= 10 ? 1 : 0));
        if (!scene.Add(MAv3(x, 9, z))) {
            state.SkipWithError("no car");
            return;
        }
    }
    for (auto _ : state) {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        for (HOBJECT h : scene.handles)
            SendMessage(h, MSG_UPDATE);
    }
}
BENCHMARK(BM_TwentyCarsDriving)->Unit(benchmark::kMicrosecond);

} // namespace
