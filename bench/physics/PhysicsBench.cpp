// Physics benchmarks. Pair tests per second (box-box, box-cylinder) and the broad phase through
// Google Benchmark; then a whole-step comparison with Bullet, the reference to beat: the same pile
// of 1 m boxes (same masses and inertias, 0.02 s frames in 3 sub-steps, sleeping on) resting on a
// ground no body can leave, both sides warmed up alike and timed over the same frames. Scene one
// stands on an endless flat ground, scene two on a terrain grid (Bullet: a triangle mesh of the
// same faces). Options: --size N (one pile size; default 100, 200, 400 and 1000) and --frames F.
// The last line printed is ratio_vs_bullet=R for 200 bodies on the flat ground.
#include "pdl/PdlWriter.h"
#include "physics/broadphase/bpBroadPhase.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmPairTests.h"
#include "physics/model/mmTerrain.h"
#include "physics/objects/phObject.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 0.02f;
constexpr int kSubSteps = 3;
constexpr float kStep = kFrame / kSubSteps;
constexpr int kWarmUp = 100;
constexpr float kFriction = 0.5f;

// ---- Ground ----------------------------------------------------------------------------------

// Scene two's grid: 64 x 64 cells of 2 m from (-64, -64), each cell two triangles of one gently
// sloping plane (y = 0.01 x), so both engines see the same faces.
constexpr int kCells = 64;
constexpr float kCell = 2.0f;
constexpr float kOrigin = -64.0f;
constexpr float kSlope = 0.01f;

void FlatGround(MAv3*, PHterrainData* out)
{
    out->normal = MAv3(0.0f, 1.0f, 0.0f);
    out->height = 0.0f;
    out->materialIndex = 1;
}

void GridGround(MAv3* p, PHterrainData* out)
{
    const int u = static_cast<int>(std::floor(((*p)[0] - kOrigin) / kCell));
    const int v = static_cast<int>(std::floor(((*p)[2] - kOrigin) / kCell));
    if (u < 0 || v < 0 || u >= kCells || v >= kCells) {
        out->height = -3.4028235e38f;
        out->normal = MAv3(0.0f, 1.0f, 0.0f);
        out->materialIndex = 0;
        return;
    }
    static const MAv3 n = MAv3(-kSlope, 1.0f, 0.0f).getNormal();
    out->normal = n;
    out->height = kSlope * (*p)[0];
    out->materialIndex = 1;
}

void Material(int, PHmaterialData* out)
{
    out->friction = std::sqrt(kFriction); // the engine multiplies the two sides' values
    out->elasticity = 0.0f;
    out->eT = 1.0f;
    out->pad = 0.0f;
}

// ---- The pile ---------------------------------------------------------------------------------

// Columns of boxes 5 cm apart, stacked in layers: 100 = 5x5x4, 200 = 5x5x8, 400 = 10x10x4,
// 1000 = 10x10x10; other sizes fill 10x10 layers.
std::vector<btVector3> PilePositions(int n, bool onGrid)
{
    int side = n <= 200 ? 5 : 10;
    std::vector<btVector3> out;
    for (int i = 0; static_cast<int>(out.size()) < n; ++i) {
        const int layer = i / (side * side), k = i % (side * side);
        const float x = -0.5f * side * 1.05f + 1.05f * static_cast<float>(k % side);
        const float z = -0.5f * side * 1.05f + 1.05f * static_cast<float>(k / side);
        const float ground = onGrid ? kSlope * x : 0.0f;
        out.emplace_back(x, ground + 0.5f + 1.0f * static_cast<float>(layer) + 0.001f * static_cast<float>(layer), z);
    }
    return out;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

struct OurPile {
    std::unique_ptr<char, FreeDeleter> block;
    PHengine* engine = nullptr;
    std::vector<OBobject*> bodies;

    OurPile(int n, bool onGrid)
    {
        // The overlap list sized for the scene: a pair per touching box and some to spare.
        const unsigned pairs = static_cast<unsigned>(n) * 8u + 2000u;
        const unsigned size = phEngineSizeOfEx(static_cast<unsigned>(n), 1, pairs, 0, 0, 0);
        block.reset(static_cast<char*>(std::aligned_alloc(16, (size + 15u) & ~15u)));
        MAv3 g(0.0f, -10.0f, 0.0f);
        phEngineCreateEx(block.get(), size, n, 1, &g, kStep, &engine, static_cast<int>(pairs), 0, 0, 0);
        phEngineTerrainCallBackSet(engine, onGrid ? GridGround : FlatGround);
        phEngineMaterialCallBackSet(engine, Material);
        PHcollisionModel* box = mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Box(1, 1, 1, 1)}, {}}}), 0);
        MAq q;
        MAv3 inertia(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
        for (const btVector3& p : PilePositions(n, onGrid)) {
            MAv3 at(p.x(), p.y(), p.z());
            OBobject* o = nullptr;
            phObjectCreate(engine, box, &at, &q, &o);
            phObjectMassSet(o, 1.0f);
            phObjectMassTensorSet(o, &inertia);
            bodies.push_back(o);
        }
    }
    ~OurPile() { phEngineKill(engine); }
    void Frame() { phEngineRun(engine, kFrame); }
    int Asleep() const
    {
        int k = 0;
        for (OBobject* o : bodies)
            k += phObjectMotionType(o) == DY_SLEEPING;
        return k;
    }
    // Bodies touching one another or the ground, as pairs.
    int Contacts() const
    {
        int k = 0;
        BPbroadPhase* bp = phEngineGetBroadPhase(engine);
        for (UTlistItem* it = bp->pairs->overlapList->usedHead; it != nullptr; it = it->next) {
            BPPair* pair = reinterpret_cast<BPPair*>(it->contents);
            PHclosestPoints* c = nullptr;
            mmCollisionDetection(BP_OBJA(bp, pair), BP_OBJB(bp, pair), &c);
            k += c->count != 0;
        }
        for (OBobject* o : bodies) {
            PHclosestPoints c{};
            k += mmObjectToTerrainCollisionDetection(o, engine->terrain, &c) == MM_CONTACT;
        }
        return k;
    }
    unsigned Dropped() const { return phEngineGetBroadPhase(engine)->pairs->droppedPairs; }
};

struct BulletPile {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape plane{btVector3(0.0f, 1.0f, 0.0f), 0.0f};
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape;
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletPile(int n, bool onGrid)
    {
        world.setGravity(btVector3(0.0f, -10.0f, 0.0f));
        if (onGrid) {
            auto at = [](int i, int j) {
                const float x = kOrigin + kCell * static_cast<float>(i), z = kOrigin + kCell * static_cast<float>(j);
                return btVector3(x, kSlope * x, z);
            };
            for (int i = 0; i < kCells; ++i)
                for (int j = 0; j < kCells; ++j) {
                    mesh.addTriangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
                    mesh.addTriangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
                }
            meshShape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
            Add(meshShape.get(), 0.0f, btVector3(0.0f, 0.0f, 0.0f));
        } else {
            Add(&plane, 0.0f, btVector3(0.0f, 0.0f, 0.0f));
        }
        for (const btVector3& p : PilePositions(n, onGrid))
            Add(&box, 1.0f, p);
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
            shape->calculateLocalInertia(mass, inertia); // 1/6 for a 1 m box of 1 kg, as ours
        states.push_back(std::make_unique<btDefaultMotionState>(t));
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shape, inertia);
        info.m_friction = kFriction;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    void Frame() { world.stepSimulation(kFrame, kSubSteps, kStep); }
    int Asleep() const
    {
        int k = 0;
        for (size_t i = 1; i < bodies.size(); ++i)
            k += bodies[i]->getActivationState() == ISLAND_SLEEPING;
        return k;
    }
    int Contacts()
    {
        int k = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            k += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
        return k;
    }
};

struct Figures {
    double usPerFrame;
    int asleep;
    int contacts;
};

double ThreadMicroseconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

template <class Pile> Figures Measure(Pile& pile, int frames)
{
    for (int i = 0; i < kWarmUp; ++i)
        pile.Frame();
    // Processor time of this thread: the figure does not depend on what else the machine runs.
    const double start = ThreadMicroseconds();
    for (int i = 0; i < frames; ++i)
        pile.Frame();
    const double us = (ThreadMicroseconds() - start) / frames;
    return {us, pile.Asleep(), pile.Contacts()};
}

// ---- Pair tests per second ------------------------------------------------------------------

PHprimitive Primitive(int type, MAv3 dims)
{
    PHprimitive p{};
    p.dimensions = dims;
    p.transform.setId();
    p.flags = static_cast<uint32_t>(type);
    return p;
}

// Poses that touch, graze and miss, so every axis check gets its share.
std::vector<MAm4> Poses()
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f), offset(-1.2f, 1.2f);
    std::vector<MAm4> out;
    for (int i = 0; i < 256; ++i) {
        const float a = angle(rng), b = angle(rng);
        MAq q(std::sin(a / 2) * 0.6f, std::sin(a / 2) * 0.8f, 0.0f, std::cos(a / 2));
        MAq r(0.0f, 0.0f, std::sin(b / 2), std::cos(b / 2));
        out.emplace_back(q * r, MAv3(offset(rng), 0.8f + offset(rng), offset(rng)));
    }
    return out;
}

void BM_BoxBox(benchmark::State& state)
{
    const std::vector<MAm4> poses = Poses();
    const MAm4 origin = MAm4::CreateIdentity();
    PHclosestPoints c{};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mmBoxBoxPenetration(origin, MAv3(0.5f, 0.5f, 0.5f), poses[i++ & 255], MAv3(0.5f, 0.5f, 0.5f), &c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxBox)->Name("PairTests/box_box");

void BM_BoxCylinder(benchmark::State& state)
{
    const std::vector<MAm4> poses = Poses();
    MAm4 origin = MAm4::CreateIdentity();
    PHprimitive box = Primitive(MM_BOX, MAv3(0.5f, 0.5f, 0.5f)), cyl = Primitive(MM_CYLINDER, MAv3(0.5f, 0.5f, 0.0f));
    PHclosestPoints c{};
    size_t i = 0;
    for (auto _ : state) {
        MAm4 pose = poses[i++ & 255];
        benchmark::DoNotOptimize(GetBoxCylinderPenetration(&box, &cyl, &origin, &pose, &c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxCylinder)->Name("PairTests/box_cylinder");

// ---- Broad phase ------------------------------------------------------------------------------

void BM_BroadPhaseCoherent(benchmark::State& state)
{
    OurPile pile(200, false);
    BPbroadPhase* bp = phEngineGetBroadPhase(pile.engine);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> step(-0.01f, 0.01f);
    for (auto _ : state) {
        state.PauseTiming();
        for (OBobject* o : pile.bodies) {
            o->dynamics.position = o->dynamics.position + MAv3(step(rng), 0.0f, step(rng));
            obUpdateTransMatrix(o);
            obBoundsUpdate(o);
        }
        state.ResumeTiming();
        bpUpdateAllCollisionDecisions(bp);
    }
}
BENCHMARK(BM_BroadPhaseCoherent)->Name("BroadPhase/coherent_200")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {100, 200, 400, 1000};
    int frames = 200;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            sizes = {std::atoi(argv[++i])};
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    std::cout.flush();

    double ratio = 0.0;
    for (const bool onGrid : {false, true}) {
        std::printf("\n%s: %d warm-up frames, then %d timed frames of %.2f s in %d sub-steps\n",
                    onGrid ? "pile on a terrain grid (Bullet: triangle mesh)" : "pile on flat ground (Bullet: plane)",
                    kWarmUp, frames, static_cast<double>(kFrame), kSubSteps);
        for (int size : sizes) {
            Figures ours, bullet;
            unsigned dropped;
            {
                OurPile pile(size, onGrid);
                ours = Measure(pile, frames);
                dropped = pile.Dropped();
            }
            {
                BulletPile pile(size, onGrid);
                bullet = Measure(pile, frames);
            }
            std::printf("bodies=%d ours: %.1f us/frame, %d asleep, %d contacts, %u pairs dropped | bullet: %.1f "
                        "us/frame, %d asleep, %d contacts | ratio %.3f\n",
                        size, ours.usPerFrame, ours.asleep, ours.contacts, dropped, bullet.usPerFrame, bullet.asleep,
                        bullet.contacts, ours.usPerFrame / bullet.usPerFrame);
            if (!onGrid && size == 200)
                ratio = ours.usPerFrame / bullet.usPerFrame;
        }
    }
    if (ratio == 0.0) { // 200 was not among the sizes asked for: measure it for the last line
        OurPile a(200, false);
        BulletPile b(200, false);
        ratio = Measure(a, frames).usPerFrame / Measure(b, frames).usPerFrame;
    }
    std::printf("ratio_vs_bullet=%.3f\n", ratio);
    return 0;
}
