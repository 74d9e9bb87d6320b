// Physics benchmarks: the broad phase (coherent update and full rebuild) and a whole step of a
// resting pile, beside Bullet set up with the same bodies, shapes, gravity and sub-steps. The last
// line printed is ratio_vs_bullet=R (our time per frame over Bullet's).
#include "physics/broadphase/bpBroadPhase.h"
#include "physics/interface/phEngine.h"
#include "pdl/PdlWriter.h"
#include "physics/model/mmTerrain.h"
#include "physics/objects/phObject.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 150.0f;
constexpr float kFrame = 0.02f;
constexpr float kRadius = 0.5f;

void Ground(MAv3*, PHterrainData* out)
{
    out->normal = MAv3(0.0f, 1.0f, 0.0f);
    out->height = -10.0f;
    out->materialIndex = 1;
}

void Material(int, PHmaterialData* out)
{
    out->friction = 0.5f;
    out->elasticity = 0.0f;
    out->eT = 1.0f;
    out->pad = 0.0f;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

struct Scene {
    std::unique_ptr<char, FreeDeleter> block;
    PHengine* engine = nullptr;
    std::vector<OBobject*> bodies;

    Scene(int maxObjects, unsigned maxGeo)
    {
        const unsigned size = phEngineSizeOfEx(static_cast<unsigned>(maxObjects), maxGeo, 0, 0, 0, 0);
        block.reset(static_cast<char*>(std::aligned_alloc(16, (size + 15u) & ~15u)));
        MAv3 g(0.0f, -10.0f, 0.0f);
        phEngineCreateEx(block.get(), size, maxObjects, maxGeo, &g, kStep, &engine, 0, 0, 0, 0);
        phEngineTerrainCallBackSet(engine, Ground);
        phEngineMaterialCallBackSet(engine, Material);
    }
    ~Scene() { phEngineKill(engine); }
    PHcollisionModel* Sphere(float r) { return mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Sphere(r, 1)}, {}}}), 0); }
    PHcollisionModel* Box(MAv3 h)
    {
        return mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Box(2 * h[0], 2 * h[1], 2 * h[2], 1)}, {}}}), 0);
    }
};

// 100 balls in three layers (7x7 on the floor, 6x6 in its hollows, 15 on top of those).
std::vector<btVector3> PilePositions()
{
    std::vector<btVector3> out;
    const float d = 2.0f * kRadius;
    const float lift = d * 0.70710678f;
    for (int layer = 0; layer < 3; ++layer) {
        const int n = 7 - layer;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                if (out.size() == 100)
                    return out;
                const float off = 0.5f * d * static_cast<float>(layer);
                out.emplace_back(-3.0f + off + d * static_cast<float>(i), kRadius + lift * static_cast<float>(layer) + 0.001f,
                                 -3.0f + off + d * static_cast<float>(j));
            }
    }
    return out;
}

std::unique_ptr<Scene> MakePile()
{
    auto s = std::make_unique<Scene>(100, 1);
    MAv3 floorAt(0.0f, -0.5f, 0.0f);
    MAq q;
    PHgeoObject* floor = nullptr;
    phGeoObjectCreate(s->engine, s->Box(MAv3(10.0f, 0.5f, 10.0f)), &floorAt, &q, &floor);
    PHcollisionModel* ball = s->Sphere(kRadius);
    for (const btVector3& p : PilePositions()) {
        MAv3 at(p.x(), p.y(), p.z());
        OBobject* o = nullptr;
        phObjectCreate(s->engine, ball, &at, &q, &o);
        s->bodies.push_back(o);
    }
    for (int i = 0; i < 50; ++i)
        phEngineRun(s->engine, kFrame);
    return s;
}

struct BulletPile {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(10.0f, 0.5f, 10.0f)};
    btSphereShape ball{kRadius};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletPile()
    {
        world.setGravity(btVector3(0.0f, -10.0f, 0.0f));
        Add(&floorShape, 0.0f, btVector3(0.0f, -0.5f, 0.0f));
        for (const btVector3& p : PilePositions())
            Add(&ball, 1.0f, p);
        for (int i = 0; i < 50; ++i)
            world.stepSimulation(kFrame, 3, kStep);
    }
    ~BulletPile()
    {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    void Add(btCollisionShape* shape, float mass, const btVector3& at)
    {
        btTransform t;
        t.setIdentity();
        t.setOrigin(at);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f)
            shape->calculateLocalInertia(mass, inertia);
        states.push_back(std::make_unique<btDefaultMotionState>(t));
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shape, inertia);
        info.m_friction = 0.5f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
};

void BM_StepOurs(benchmark::State& state)
{
    auto s = MakePile();
    for (auto _ : state)
        phEngineRun(s->engine, kFrame);
}
BENCHMARK(BM_StepOurs)->Name("Step/ours")->Unit(benchmark::kMicrosecond);

void BM_StepBullet(benchmark::State& state)
{
    BulletPile pile;
    for (auto _ : state)
        pile.world.stepSimulation(kFrame, 3, kStep);
}
BENCHMARK(BM_StepBullet)->Name("Step/bullet")->Unit(benchmark::kMicrosecond);

// 200 bodies among 3,000 geometry boxes on a 60 x 50 grid.
std::unique_ptr<Scene> MakeField()
{
    auto s = std::make_unique<Scene>(200, 3000);
    MAq q;
    PHcollisionModel* box = s->Box(MAv3(0.4f, 0.4f, 0.4f));
    for (int i = 0; i < 3000; ++i) {
        MAv3 at(static_cast<float>(i % 60), 0.0f, static_cast<float>(i / 60));
        PHgeoObject* g = nullptr;
        phGeoObjectCreate(s->engine, box, &at, &q, &g);
    }
    PHcollisionModel* ball = s->Sphere(0.45f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(0.0f, 59.0f), z(0.0f, 49.0f);
    for (int i = 0; i < 200; ++i) {
        MAv3 at(x(rng), 1.0f, z(rng));
        OBobject* o = nullptr;
        phObjectCreate(s->engine, ball, &at, &q, &o);
        s->bodies.push_back(o);
    }
    bpUpdateAllCollisionDecisions(phEngineGetBroadPhase(s->engine));
    return s;
}

void BM_BroadPhaseCoherent(benchmark::State& state)
{
    auto s = MakeField();
    BPbroadPhase* bp = phEngineGetBroadPhase(s->engine);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> step(-0.05f, 0.05f);
    std::vector<MAv3> moves(4096);
    for (MAv3& m : moves)
        m = MAv3(step(rng), 0.0f, step(rng));
    size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (OBobject* o : s->bodies) {
            o->dynamics.position = o->dynamics.position + moves[k++ & 4095];
            obUpdateTransMatrix(o);
            obBoundsUpdate(o);
        }
        state.ResumeTiming();
        bpUpdateAllCollisionDecisions(bp);
    }
}
BENCHMARK(BM_BroadPhaseCoherent)->Name("BroadPhase/coherent_200_3000")->Unit(benchmark::kMicrosecond);

void BM_BroadPhaseRebuild(benchmark::State& state)
{
    auto s = MakeField();
    BPbroadPhase* bp = phEngineGetBroadPhase(s->engine);
    for (auto _ : state) {
        bp->bruteForce = 1;
        bpUpdateAllCollisionDecisions(bp);
    }
}
BENCHMARK(BM_BroadPhaseRebuild)->Name("BroadPhase/rebuild_200_3000")->Unit(benchmark::kMillisecond);

class CaptureReporter : public benchmark::ConsoleReporter {
public:
    double ours = 0.0, bullet = 0.0;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            if (name == "Step/ours")
                ours = r.GetAdjustedRealTime();
            else if (name == "Step/bullet")
                bullet = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CaptureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout.flush();
    std::printf("\nstep_us_per_frame ours=%.2f bullet=%.2f\n", reporter.ours, reporter.bullet);
    std::printf("ratio_vs_bullet=%.3f\n", reporter.bullet > 0.0 ? reporter.ours / reporter.bullet : 0.0);
    return 0;
}
