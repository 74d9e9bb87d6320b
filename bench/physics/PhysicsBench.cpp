// Physics benchmarks. Pair tests per second (box-box, box-cylinder) and the broad phase through
// Google Benchmark; then a whole-step comparison with Bullet, the reference to beat: the same pile
// of 1 m boxes (same masses and inertias, 0.02 s frames in 3 sub-steps) resting on a ground no body
// can leave, both sides warmed up alike and timed over the same frames, in turns of ten frames
// each so that both run under the same load on a shared machine. Every body is kept awake
// in both engines for the whole run: a sleeping pile costs next to nothing in either, and would
// hide what a step costs while the pile moves. Bullet's bodies never deactivate; ours have their
// sleep record started over before each sub-step (untimed): a body needs three resting contacts
// in different directions to fall asleep, and within one sub-step it meets the ground once and
// only awake neighbours otherwise, which do not count. Scene one stands on an endless flat ground,
// scene two on a terrain grid (Bullet: a triangle mesh of the same faces). Each size prints both
// engines' time per frame, its growth from the size before (x), bodies asleep (z; 0: the pile
// stayed awake) and contacts (touching pairs, the ground included) side by side, and the ratio.
//
// The two engines count touching pairs differently, and the two columns after the contacts
// measure why. Ours (ours ct) counts the pairs its narrow phase finds overlapping at the end of
// the frame: a resting box is pushed apart by its contact's response and sits a hair above what
// it rests on for part of the time, so at any one moment some resting pairs do not overlap.
// Bullet (bul. ct) counts every pair whose manifold still holds a point, and it keeps a point
// until the shapes drift further apart than its contact breaking threshold (0.02 m); its resting
// boxes also stay sunk a little into what they rest on (bul. pen: its pairs with a point at which
// the shapes meet or overlap). Counted Bullet's way, ours 2cm (our pairs that overlap once the
// upper body of each is lowered by 0.02 m) comes to Bullet's count (within 2 % at 1,000 bodies):
// the difference is the threshold, not pairs that either broad phase misses.
//
// Listed is how many pairs our broad phase handed the step at the end: it sorts on x and z only,
// so every two boxes of a column make a pair, a column of h boxes h (h - 1) / 2 of them, and
// columns that lean together a few more (on the flat ground about 150 at 100 bodies, 800 at 200,
// 600 at 400, 6,800 at 1,000 and 30,000 at 4,000), where Bullet's tree, in three dimensions,
// finds about the touching ones. They cost our step little: it passes the pairs apart in height
// in a tight loop, and an update finds its new pairs' places in the list by a binary search, so
// the pass and the merge are 4 % of a 1,000-body step's instructions (2 % at 400).
//
// Ours still grows faster than Bullet's where the columns grow taller (100 to 200, 400 to 1,000),
// and what grows is the contacts: a column of h boxes rests on h - 1 box pairs, so the box pairs
// the step tests go from 0.69 a body and sub-step to 0.86 (100 to 200) and from 0.69 to 0.91 (400
// to 1,000), and a taller column's pairs are pressed together at more sub-steps (responses from
// 0.58 a body to 0.78 and to 0.83). Testing and resolving box pairs is about 53 % of our step's
// instructions at 100 and 400 bodies and 60 % at 200 and 1,000, and grows 2.6 and 3.5 times while
// the bodies grow 2 and 2.5 times; the ground's pairs, the bottom layer's, do not grow at all.
// Halving the cost of every box pair would bring 100 to 200 from 2.27 to about 2.15 times in
// instructions; Bullet's own step grows 1.4 to 2.3 times there.
//
// Options: --size N (one pile size; default 100, 200, 400, 1000 and 4000), --frames F, and
// --ours-only (our engine alone, to profile it). Our engine alone also prints a digest of every
// body's position, velocity, orientation and angular momentum after the frames: a change that
// is meant to make the step cheaper without changing what it computes keeps every digest.
// The last lines printed are ratio_vs_bullet=R for 200 bodies on the flat ground and
// ratio_vs_bullet_max=R, the largest ratio of every size on both grounds.
#include "pdl/PdlWriter.h"
#include "physics/broadphase/bpBroadPhase.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmPairTests.h"
#include "physics/model/mmTerrain.h"
#include "physics/objects/phObject.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr float kFrame = 0.02f;
constexpr int kSubSteps = 3;
constexpr float kStep = kFrame / kSubSteps;
constexpr int kWarmUp = 100;
constexpr float kFriction = 0.5f;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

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

// Processor time of this thread: the figures do not depend on what else the machine runs.
double ThreadMicroseconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Columns of boxes 5 cm apart, stacked in layers: 100 = 5x5x4, 200 = 5x5x8, 400 = 10x10x4,
// 1000 = 10x10x10, 4000 = 20x20x10; other sizes fill layers of the side their range has.
std::vector<btVector3> PilePositions(int n, bool onGrid)
{
    const int side = n <= 200 ? 5 : n <= 1000 ? 10 : 20;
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
        // The overlap list sized for the scene: every pair of a column overlaps in x and z, with
        // room for neighbouring columns' tilted boxes.
        const unsigned pairs = static_cast<unsigned>(n) * 16u + 2000u;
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
    // The frame as phEngineRun(engine, kFrame) runs it, a sub-step at a time (the same steps and
    // times), so that every body is awake as each sub-step starts. Returns the processor time of
    // the sub-steps alone.
    double Frame()
    {
        double us = 0.0;
        for (int i = 0; i < kSubSteps; ++i) {
            KeepAwake();
            const double start = ThreadMicroseconds();
            phEngineRun(engine, kStep);
            us += ThreadMicroseconds() - start;
        }
        return us;
    }
    void KeepAwake()
    {
        PHsleepStats fresh{};
        for (OBobject* o : bodies) {
            phObjectWakeUp(&o->head);
            phObjectSleepStatsSet(o, &fresh);
        }
    }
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
    // FNV-1a over the bits of every body's motion: equal digests, the same pile to the last bit.
    uint32_t Digest() const
    {
        uint32_t h = 2166136261u;
        auto add = [&](const float* v, int n) {
            for (int i = 0; i < n; ++i) {
                uint32_t bits;
                std::memcpy(&bits, &v[i], sizeof bits);
                for (int k = 0; k < 4; ++k)
                    h = (h ^ ((bits >> (8 * k)) & 0xFFu)) * 16777619u;
            }
        };
        for (const OBobject* o : bodies) {
            const DYdynamics& d = o->dynamics;
            add(d.position.m_Vector, 3);
            add(d.velocity.m_Vector, 3);
            add(reinterpret_cast<const float*>(&d.orientation), 4);
            add(d.angularMomentum.m_Vector, 3);
        }
        return h;
    }
    unsigned Dropped() const { return phEngineGetBroadPhase(engine)->pairs->droppedPairs; }
    unsigned Listed() const { return phEngineGetBroadPhase(engine)->pairs->overlapList->count; }
    // Pairs (the ground included) that the narrow phase finds overlapping once the upper body of
    // the pair is lowered by margin: the pairs closer than margin along the vertical, which is how
    // the pile's boxes rest on one another. Run after the timed frames: it moves bodies.
    int Near(float margin)
    {
        auto lowered = [&](OBobject* o, float by, auto test) {
            const MAv3 was = o->dynamics.position;
            o->dynamics.position = was - MAv3(0.0f, by, 0.0f);
            obUpdateTransMatrix(o);
            const bool hit = test();
            o->dynamics.position = was;
            obUpdateTransMatrix(o);
            return hit;
        };
        int k = 0;
        BPbroadPhase* bp = phEngineGetBroadPhase(engine);
        for (UTlistItem* it = bp->pairs->overlapList->usedHead; it != nullptr; it = it->next) {
            BPPair* pair = reinterpret_cast<BPPair*>(it->contents);
            PHbaseObj* a = BP_OBJA(bp, pair);
            PHbaseObj* b = BP_OBJB(bp, pair);
            OBobject* upper = reinterpret_cast<OBobject*>(a->boundsMin[1] > b->boundsMin[1] ? a : b);
            k += lowered(upper, margin, [&] {
                PHclosestPoints* c = nullptr;
                mmCollisionDetection(a, b, &c);
                return c->count != 0;
            });
        }
        for (OBobject* o : bodies)
            k += lowered(o, margin, [&] {
                PHclosestPoints c{};
                return mmObjectToTerrainCollisionDetection(o, engine->terrain, &c) == MM_CONTACT;
            });
        return k;
    }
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
        if (mass > 0.0f)
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    }
    double Frame()
    {
        const double start = ThreadMicroseconds();
        world.stepSimulation(kFrame, kSubSteps, kStep);
        return ThreadMicroseconds() - start;
    }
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
    // Pairs with a contact point at which the two shapes meet or overlap (distance at most 0), of
    // those Contacts counts: Bullet keeps a pair's points until they are further apart than its
    // contact breaking threshold.
    int Penetrating()
    {
        int k = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            bool meets = false;
            for (int j = 0; j < m->getNumContacts(); ++j)
                meets = meets || m->getContactPoint(j).getDistance() <= 0.0f;
            k += meets;
        }
        return k;
    }
};

struct Figures {
    double usPerFrame;
    int asleep;
    int contacts;
    int other; // ours: pairs within the breaking threshold; Bullet: pairs that meet or overlap
};

// Bullet's contact breaking threshold, 0.02 m by default: how far apart a pair's points may drift
// before it forgets them.
float BreakingThreshold() { return gContactBreakingThreshold; }

int Other(OurPile& pile) { return pile.Near(BreakingThreshold()); }
int Other(BulletPile& pile) { return pile.Penetrating(); }

template <class Pile> double TimeFrames(Pile& pile, int frames)
{
    double us = 0.0;
    for (int i = 0; i < frames; ++i)
        us += pile.Frame();
    return us;
}

template <class Pile> Figures Describe(Pile& pile, double usPerFrame)
{
    return {usPerFrame, pile.Asleep(), pile.Contacts(), Other(pile)};
}

template <class Pile> Figures Measure(Pile& pile, int warmUp, int frames)
{
    TimeFrames(pile, warmUp);
    return Describe(pile, TimeFrames(pile, frames) / frames);
}

// Frames each engine runs in one turn of the side-by-side timing.
constexpr int kTurn = 10;

// Both engines' frames timed in turns of kTurn frames each, not one engine's run after the
// other's: on a shared machine whose speed drifts by a third as other work starts and stops,
// both then run under the same load and their ratio holds from run to run. A turn is long enough
// for its engine's working set to be back in the caches after its first frame.
std::pair<Figures, Figures> MeasureSideBySide(OurPile& ours, BulletPile& bullet, int warmUp, int frames)
{
    for (int i = 0; i < warmUp; ++i) {
        ours.Frame();
        bullet.Frame();
    }
    double usOurs = 0.0, usBullet = 0.0;
    for (int done = 0; done < frames; done += kTurn) {
        const int n = std::min(kTurn, frames - done);
        usOurs += TimeFrames(ours, n);
        usBullet += TimeFrames(bullet, n);
    }
    return {Describe(ours, usOurs / frames), Describe(bullet, usBullet / frames)};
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

// Poses of a pile's touching pairs, the pairs its step tests most: a box resting on another,
// tilted by up to a degree about level axes, shifted a few centimetres, its centre up to a
// millimetre lower than resting flat would put it, so that every axis of the test is worked out
// and none separates.
std::vector<MAm4> RestingPoses()
{
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> tilt(-0.0175f, 0.0175f), shift(-0.05f, 0.05f), sink(0.0f, 0.001f);
    std::vector<MAm4> out;
    for (int i = 0; i < 256; ++i) {
        const float a = tilt(rng), b = tilt(rng);
        MAq q(std::sin(a / 2), 0.0f, std::sin(b / 2), std::cos(a / 2) * std::cos(b / 2));
        q = q.getNormal();
        out.emplace_back(q, MAv3(shift(rng), 1.0f - sink(rng), shift(rng)));
    }
    return out;
}

template <std::vector<MAm4> (*Make)()> void BM_BoxBox(benchmark::State& state)
{
    const std::vector<MAm4> poses = Make();
    const MAm4 origin = MAm4::CreateIdentity();
    PHclosestPoints c{};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mmBoxBoxPenetration(origin, MAv3(0.5f, 0.5f, 0.5f), poses[i++ & 255], MAv3(0.5f, 0.5f, 0.5f), &c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxBox<Poses>)->Name("PairTests/box_box");
BENCHMARK(BM_BoxBox<RestingPoses>)->Name("PairTests/box_box_resting");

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
    std::vector<int> sizes = {100, 200, 400, 1000, 4000};
    int warmUp = kWarmUp;
    int frames = 200;
    bool oursOnly = false; // for a profile of our engine alone: no Bullet pile, no ratios
    if (kSanitized) {
        // Under the sanitizers the figures mean nothing; a few frames show that the comparison runs.
        warmUp = 5;
        frames = 5;
    }
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            sizes = {std::atoi(argv[++i])};
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--ours-only") == 0)
            oursOnly = true;
        else
            rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    std::cout.flush();

    double ratio = 0.0, worst = 0.0;
    for (const bool onGrid : {false, true}) {
        std::printf("\n%s: %d warm-up frames, then %d timed frames of %.2f s in %d sub-steps, every body awake\n",
                    onGrid ? "pile on a terrain grid (Bullet: triangle mesh)" : "pile on flat ground (Bullet: plane)",
                    warmUp, frames, static_cast<double>(kFrame), kSubSteps);
        if (oursOnly)
            std::printf("%7s | %12s | %7s | %8s | %7s %7s | %8s\n", "bodies", "ours us/fr", "asleep", "contacts",
                        "listed", "dropped", "digest");
        else
            std::printf("%7s | %12s %12s | %6s %6s | %6s %6s | %8s %8s | %8s %8s | %7s %7s | %6s\n", "bodies",
                        "ours us/fr", "bullet us/fr", "ours x", "bul. x", "ours z", "bul. z", "ours ct", "bul. ct",
                        "ours 2cm", "bul. pen", "listed", "dropped", "ratio");
        // Each engine's time against its time for the size before (x): growing no faster than the
        // reference is the aim as much as the ratio.
        double oursBefore = 0.0, bulletBefore = 0.0;
        for (int size : sizes) {
            Figures ours, bullet;
            unsigned dropped, listed;
            if (oursOnly) {
                OurPile pile(size, onGrid);
                ours = Measure(pile, warmUp, frames);
                std::printf("%7d | %12.1f | %7d | %8d | %7u %7u | %08x\n", size, ours.usPerFrame, ours.asleep,
                            ours.contacts, pile.Listed(), pile.Dropped(), static_cast<unsigned>(pile.Digest()));
                continue;
            }
            {
                OurPile pile(size, onGrid);
                BulletPile other(size, onGrid);
                std::tie(ours, bullet) = MeasureSideBySide(pile, other, warmUp, frames);
                dropped = pile.Dropped();
                listed = pile.Listed();
            }
            const double r = ours.usPerFrame / bullet.usPerFrame;
            const double oursGrowth = oursBefore > 0.0 ? ours.usPerFrame / oursBefore : 0.0;
            const double bulletGrowth = bulletBefore > 0.0 ? bullet.usPerFrame / bulletBefore : 0.0;
            std::printf("%7d | %12.1f %12.1f | %6.2f %6.2f | %6d %6d | %8d %8d | %8d %8d | %7u %7u | %6.3f\n",
                        size, ours.usPerFrame, bullet.usPerFrame, oursGrowth, bulletGrowth, ours.asleep,
                        bullet.asleep, ours.contacts, bullet.contacts, ours.other, bullet.other, listed, dropped, r);
            std::fflush(stdout);
            oursBefore = ours.usPerFrame;
            bulletBefore = bullet.usPerFrame;
            if (!onGrid && size == 200)
                ratio = r;
            worst = std::max(worst, r);
        }
    }
    if (oursOnly)
        return 0;
    if (ratio == 0.0) { // 200 was not among the sizes asked for: measure it for the last line
        OurPile a(200, false);
        BulletPile b(200, false);
        const auto [ours, bullet] = MeasureSideBySide(a, b, warmUp, frames);
        ratio = ours.usPerFrame / bullet.usPerFrame;
    }
    std::printf("ratio_vs_bullet=%.3f\n", ratio);
    std::printf("ratio_vs_bullet_max=%.3f\n", worst);
    return 0;
}
