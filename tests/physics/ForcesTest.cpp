// Explosions and buoyancy.
#include "PhysicsFixture.h"

#include "physics/objects/dynamics/dyForces.h"

#include <cmath>

using namespace phtest;

namespace {

// Checks the blast impulse and the buoyancy force, mostly by calling the routines directly on an
// engine body whose dynamics fields the test has just overwritten. The explosion tests run no
// frames, so the velocity they read is purely the impulse. The buoyancy tests share a fixture with
// a water volume and a box, and the last of them lets the engine run until the box floats at rest.
// The two counters are global and are not reset, which works because one test alone installs the
// callbacks.
int g_pre = 0, g_post = 0;
int CountPre(PHbaseObj*, PHbaseObj* b, PHcollisionFrameInfo*)
{
    // A blast has no second body, so the callback receives null here and must not dereference it.
    EXPECT_EQ(b, nullptr);
    ++g_pre;
    return 0;
}
void CountPost(PHbaseObj*, PHbaseObj*, PHcollisionFrameInfo*, MAv3*) { ++g_post; }

TEST(DyExplode, ReachStrengthDirectionAndClamp)
{
    Engine e(2, 1, MAv3(0.0f, 0.0f, 0.0f));
    phEnginePreCollisionCallBackSet(e.engine, CountPre);
    phEnginePostCollisionCallBackSet(e.engine, CountPost);
    OBobject* o = e.Body(e.Sphere(0.5f), MAv3(0.0f, 0.0f, 0.0f));
    const float radius = 30.0f, strength = 500.0f;
    // Reach is radius / 3 = 10. Inside it the speed gained is strength / distance / mass: at 9.99
    // that is 500 / 9.99 / 1000, about 0.05. At the centre there is no direction, so the push goes
    // up with 500 * 100 / 100000 = 0.5.
    const struct {
        MAv3 at;
        float mass;
        MAv3 dv;
        int motion;
    } cases[] = {
        {MAv3(0.0f, 0.0f, 0.0f), 100000.0f, MAv3(0.0f, 0.5f, 0.0f), DY_DYNAMIC},    // centre: straight up, k = 100
        {MAv3(10.01f, 0.0f, 0.0f), 1.0f, MAv3(0.0f, 0.0f, 0.0f), DY_DYNAMIC},       // beyond radius/3
        {MAv3(9.99f, 0.0f, 0.0f), 1000.0f, MAv3(0.05004f, 0.0f, 0.0f), DY_DYNAMIC}, // 0.1 strength
        {MAv3(0.0f, 0.0f, 0.0f), 1.0f, MAv3(0.0f, 10.0f, 0.0f), DY_DYNAMIC},        // clamped to 10
        {MAv3(0.0f, 0.0f, 5.0f), 1.0f, MAv3(0.0f, 0.0f, 10.0f), DY_DYNAMIC},        // 5.0 -> 20 m/s, clamped
        {MAv3(0.0f, 0.0f, 0.0f), 1.0f, MAv3(0.0f, 0.0f, 0.0f), DY_HEAVY_CAR},
    };
    for (const auto& c : cases) {
        o->dynamics.position = c.at;
        o->dynamics.velocity = MAv3(0.0f, 0.0f, 0.0f);
        o->dynamics.mass = c.mass;
        o->dynamics.motionType = c.motion;
        MAv3 centre(0.0f, 0.0f, 0.0f);
        dyExplode(&o->dynamics, o, &centre, radius, strength);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(o->dynamics.velocity[i], c.dv[i], 1e-4f) << c.at[0] << "," << c.at[2];
    }
    // Callbacks are told whatever the data words, once each per body reached.
    EXPECT_EQ(g_pre, 4);
    // Four of the six rows count: the body beyond the reach and the heavy car trigger neither
    // callback.
    EXPECT_EQ(g_post, 4);
}

TEST(DyExplode, AClampBetweenRootTenAndTenNeverLengthens)
{
    Engine e(2, 1, MAv3(0.0f, 0.0f, 0.0f));
    OBobject* o = e.Body(e.Sphere(0.5f), MAv3(0.0f, 0.0f, 0.0f));
    // |dv| = 5 lies between sqrt(10) and 10: it must stay 5.
    o->dynamics.position = MAv3(5.0f, 0.0f, 0.0f);
    MAv3 centre(0.0f, 0.0f, 0.0f);
    dyExplode(&o->dynamics, o, &centre, 30.0f, 125.0f); // d = 5, J = 5 * 125 / 25 = 25 ... mass 5
    const float first = o->dynamics.velocity[0];
    // The mass is still 1 here, so the gain of 25 exceeds the limit and comes out as 10.
    EXPECT_FLOAT_EQ(first, 25.0f > 10.0f ? 10.0f : 25.0f);
    o->dynamics.velocity = MAv3(0.0f, 0.0f, 0.0f);
    // Now the gain is 25 / 5 = 5. Its square, 25, is above 10, so a clamp that compared the
    // squared length with 10 would stretch it to 10.
    o->dynamics.mass = 5.0f;
    dyExplode(&o->dynamics, o, &centre, 30.0f, 125.0f);
    EXPECT_FLOAT_EQ(o->dynamics.velocity[0], 5.0f);
}

// The test framework constructs a new fixture for each test, so changes to the box do not carry
// over.
struct Pool : ::testing::Test {
    Engine e{2, 2, MAv3(0.0f, -10.0f, 0.0f)};
    PHgeoObject* water = nullptr;
    OBobject* box = nullptr;
    void SetUp() override
    {
        // Water surface at y = 0: a volume 10 deep centred at y = -5.
        water = e.Geo(e.Box(MAv3(20.0f, 5.0f, 20.0f), 19), MAv3(0.0f, -5.0f, 0.0f));
        box = e.Body(e.Box(MAv3(0.5f, 0.25f, 1.0f), 11), MAv3(0.0f, 10.0f, 0.0f));
        // Weight is 200 * 10 = 2000 against at most 3000 of lift, so the box floats.
        box->dynamics.mass = 200.0f;
    }
    // Writing the position alone leaves the transform stale, so it is rebuilt before buoyancy is
    // computed from it.
    void PlaceAt(float y)
    {
        box->dynamics.position = MAv3(0.0f, y, 0.0f);
        obUpdateTransMatrix(box);
    }
};

TEST_F(Pool, AboveTheSurfaceNoForceAndFullySubmergedThreeThousandPerVolume)
{
    // A force is stored first so that the zero below proves buoyancy replaces the old value even
    // when the body is out of the water.
    MAv3 push(5.0f, 5.0f, 5.0f);
    phObjectApplyForceAtCOG(box, &push);
    PlaceAt(3.0f);
    phApplyBouyancy(box, &water->head);
    EXPECT_TRUE(box->dynamics.force.isZero());
    EXPECT_TRUE(box->dynamics.torque.isZero());

    PlaceAt(-3.0f);
    phApplyBouyancy(box, &water->head);
    // Built from half extents, hence the 8; the volume is exactly 1.
    const float V = 8.0f * 0.5f * 0.25f * 1.0f;
    EXPECT_FLOAT_EQ(box->dynamics.force[1], 3000.0f * V);
    EXPECT_NEAR(box->dynamics.torque.length(), 0.0f, 1e-3f);

    // Drag: -2 m v. Half the samples lie below a surface through the centre (samples at +-0.9).
    box->dynamics.velocity = MAv3(1.0f, 0.0f, 0.0f);
    PlaceAt(0.0f);
    phApplyBouyancy(box, &water->head);
    // Drag is the full -2 * 200 * 1 = -400 although only half the box is under water.
    EXPECT_FLOAT_EQ(box->dynamics.force[0], -2.0f * 200.0f);
    // 0.001 * 500 is the submerged half, giving 1500.
    EXPECT_FLOAT_EQ(box->dynamics.force[1], 3000.0f * V * 0.001f * 500.0f);
}

TEST_F(Pool, AFloatingBodyTouchingWaterGetsNoImpulseAndSettles)
{
    e.WithGround();
    // The terrain is moved far down so that only the water can hold the box up.
    g_groundHeight = -100.0f;
    PlaceAt(0.2f);
    // Six seconds of frames, long enough for drag to end the bobbing near y = -0.083.
    for (int i = 0; i < 300; ++i)
        phEngineRun(e.engine, 0.02f);
    // Equilibrium: 3000 * submerged volume = m g = 2000 -> 2/3 of the 0.5 m height under water.
    EXPECT_NEAR(box->dynamics.position[1], 0.25f - 0.5f * (2.0f / 3.0f), 0.03f);
    EXPECT_NEAR(box->dynamics.velocity.length(), 0.0f, 0.05f);
}

} // namespace
