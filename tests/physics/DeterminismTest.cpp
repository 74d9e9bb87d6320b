// The same scene built twice (bodies created in another order, at other pool slots and another
// engine address) ends in the same state to the last bit, and that state's checksum is pinned, so
// a build that changes the arithmetic (contracted multiply-adds, another optimisation) fails here.
#include "PhysicsFixture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

using phtest::Engine;

// Runs one scene of stacked, tilted and pushed bodies twice and compares the final states byte by
// byte. RunScene varies only creation order and memory placement, steps the engine and copies each
// body into a flat record holding no pointers, since addresses differ between runs. The records
// are sorted by body hash so that equal indices mean the same body. The test first makes sure that
// bodies slept and woke along the way, then compares the two runs and pins the checksum of the
// first.
struct BodyState {
    uint32_t hash;
    int motion;
    MAv3 position;
    MAv3 velocity;
    MAq orientation;
    MAv3 angularMomentum;
    uint32_t supports[3]; // the supporting bodies by hash (the ground's is all ones), 0 for none
    int sleepStage;
    int missCount;
};

struct Outcome {
    std::vector<BodyState> bodies;
    bool slept = false;
    bool woke = false;
};

uint32_t HashOfSupport(DYdynamics* d)
{
    if (d == nullptr)
        return 0;
    // Steps back from the embedded dynamics member to the object around it, so the pointer must be
    // the dynamics of an OBobject.
    auto* owner = reinterpret_cast<OBobject*>(reinterpret_cast<char*>(d) - offsetof(OBobject, dynamics));
    return owner->head.hash;
}

Outcome RunScene(bool reversed, int padding)
{
    // Allocated before the engine and kept until the function returns. A padding of 0 takes 64
    // bytes, 7 takes 28736, so later allocations can fall at other addresses.
    std::vector<char> shift(static_cast<size_t>(padding) * 4096 + 64); // moves the next heap blocks
    Engine e(40, 4);
    e.WithGround();
    phtest::g_elasticity = 0.1f;
    phtest::g_friction = 0.6f;
    PHcollisionModel* box = e.Box(MAv3(0.5f, 0.5f, 0.5f));
    PHcollisionModel* plank = e.Box(MAv3(1.0f, 0.25f, 0.5f));
    PHcollisionModel* drum = e.Cylinder(0.4f, 0.5f);
    PHcollisionModel* ball = e.Sphere(0.3f);
    e.Geo(e.Box(MAv3(2, 0.5f, 2)), MAv3(8, 0.5f, 0));
    // Empty slots taken and given back first, so the bodies land elsewhere in the pool.
    std::vector<OBobject*> dummies;
    for (int i = 0; i < padding; ++i)
        dummies.push_back(e.Body(ball, MAv3(100.0f + i, 50, 0)));
    for (OBobject* d : dummies)
        phObjectKill(&d->head);

    struct Desc {
        PHcollisionModel* model;
        MAv3 at;
    };
    std::vector<Desc> descs = {
        {box, MAv3(0, 0.55f, 0)},          {box, MAv3(0.1f, 1.6f, 0.05f)},  {plank, MAv3(-0.1f, 2.5f, 0)},
        {drum, MAv3(3, 0.45f, 0)},         {drum, MAv3(3.2f, 1.4f, 0.3f)},  {box, MAv3(8, 1.6f, 0.2f)},
        {ball, MAv3(0.2f, 9.0f, 0.1f)},    {box, MAv3(-4, 0.5f, 1)},        {drum, MAv3(8.4f, 2.6f, -0.5f)},
    };
    if (reversed)
        std::reverse(descs.begin(), descs.end());
    std::vector<OBobject*> bodies;
    for (const Desc& s : descs)
        bodies.push_back(e.Body(s.model, s.at));
    // Already of unit length to rounding: 0.04 + 0.01 + 0.95.
    MAq tilted(0, 0.2f, 0.1f, 0.97468f);
    for (OBobject* o : bodies)
        if (o->head.model == drum) {
            MAq sideways(0.70710678f, 0, 0, 0.70710678f);
            phObjectOrientationSet(&o->head, &sideways);
        } else if (o->dynamics.position[1] > 2.0f && o->head.model == plank) {
            phObjectOrientationSet(&o->head, &tilted);
        }
    // Found by its start position because its index depends on the creation order. Only the box at
    // x = -4 qualifies, and the search must run before the first step moves anything.
    OBobject* pushed = nullptr;
    for (OBobject* o : bodies)
        if (o->dynamics.position[0] < -3.0f)
            pushed = o;

    Outcome out;
    // Starting as dynamic means that a wake-up is counted only after the body was seen asleep.
    std::vector<int> before(bodies.size(), DY_DYNAMIC);
    // 300 steps of 0.02 s make 6 s, with the push applied during the first 2 s.
    for (int frame = 0; frame < 300; ++frame) {
        if (frame < 100) {
            MAv3 force(300, 0, 0);
            phObjectApplyForceAtCOG(pushed, &force);
        } else if (frame == 100) {
            MAv3 none(0, 0, 0);
            phObjectApplyForceAtCOG(pushed, &none);
        }
        phEngineRun(e.engine, 0.02f);
        for (size_t i = 0; i < bodies.size(); ++i) {
            const int m = phObjectMotionType(bodies[i]);
            out.slept |= m == DY_SLEEPING;
            // Motion is sampled once after each run, so a body counts as woken when it was asleep
            // after one frame and dynamic after the next.
            out.woke |= before[i] == DY_SLEEPING && m == DY_DYNAMIC;
            before[i] = m;
        }
    }
    for (OBobject* o : bodies) {
        BodyState s;
        // Clears any padding between the fields as well. The comparison and the checksum read
        // every byte of the record, so leftover stack contents would make equal states differ.
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        const DYdynamics& d = o->dynamics;
        s.hash = o->head.hash;
        s.motion = d.motionType;
        s.position = d.position;
        s.velocity = d.velocity;
        s.orientation = d.orientation;
        s.angularMomentum = d.angularMomentum;
        for (int k = 0; k < 3; ++k)
            s.supports[k] = HashOfSupport(_dySupport(&o->dynamics, k));
        s.sleepStage = d.sleep.stage;
        s.missCount = d.sleep.missCount;
        out.bodies.push_back(s);
    }
    // Relies on each body having its own hash and on that hash being the same in both runs,
    // whatever the creation order.
    std::sort(out.bodies.begin(), out.bodies.end(), [](const BodyState& a, const BodyState& b) { return a.hash < b.hash; });
    return out;
}

// Mixes in each byte by xor and then multiplies, so both the value and the position of a byte
// affect the result. It reads the raw record, so adding, resizing or reordering fields of
// BodyState changes the pinned value even if the simulation is unchanged.
uint64_t Checksum(const std::vector<BodyState>& bodies)
{
    uint64_t h = 1469598103934665603ull;
    for (const BodyState& s : bodies) {
        const auto* p = reinterpret_cast<const unsigned char*>(&s);
        for (size_t i = 0; i < sizeof s; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    return h;
}

TEST(Determinism, TheWholeStateMatchesWhateverTheOrderAndAddressesOfCreation)
{
    const Outcome first = RunScene(false, 0);
    const Outcome second = RunScene(true, 7);
    // Without these two checks a scene that never slept or woke could pass while leaving that code
    // untested.
    ASSERT_TRUE(first.slept) << "the scene should put bodies to sleep";
    ASSERT_TRUE(first.woke) << "the scene should wake a sleeping body";
    // Must hold before the loop, which indexes both lists by the size of the first.
    ASSERT_EQ(first.bodies.size(), second.bodies.size());
    // Compares bits, not values, so even 0.0 against -0.0 counts as a difference.
    for (size_t i = 0; i < first.bodies.size(); ++i)
        EXPECT_EQ(std::memcmp(&first.bodies[i], &second.bodies[i], sizeof(BodyState)), 0) << "body " << i;
    // One run is enough here, as the loop above has already compared the second with it.
    EXPECT_EQ(Checksum(first.bodies), 0x8d62853d3cf20a60ull) << std::hex << "checksum 0x" << Checksum(first.bodies);
}

} // namespace
