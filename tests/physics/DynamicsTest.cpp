// Rigid-body integration, sleeping and push-out.
#include "PhysicsFixture.h"

#include <cmath>

using namespace phtest;

namespace {

// Exercises the rigid-body integrator on two levels. The helper makes a bare dynamics state that
// tests feed straight to the stepping and sleep routines, while other tests put bodies into an
// engine and either run frames or call the push-out directly. Each test builds its own state, so
// they can run in any order. Whenever a test writes angular momentum by hand it calls
// dyDeriveOrientationChange before going on, because stepping relies on what that call derives.
DYdynamics Body(MAv3 at = MAv3(0.0f, 0.0f, 0.0f), MAv3 g = MAv3(0.0f, -10.0f, 0.0f))
{
    DYdynamics d;
    MAq q;
    dyInitialise(&d, &at, &q, &g);
    return d;
}

TEST(DyDynamics, FreeFallFollowsTheExactConstantAccelerationStep)
{
    Engine e(2, 1, MAv3(0.0f, -9.81f, 0.0f));
    OBobject* o = e.Body(e.Sphere(0.5f), MAv3(0.0f, 100.0f, 0.0f));
    // A 0.02 frame is run as three sub-steps, so the reference below must use the same h of about
    // 0.00667.
    const float h = 0.02f / 3.0f;
    float y = 100.0f, vy = 0.0f;
    for (int frame = 0; frame < 10; ++frame) {
        phEngineRun(e.engine, 0.02f);
        for (int i = 0; i < 3; ++i) {
            // Position has to be advanced before velocity, since it needs the speed at the start
            // of the sub-step. From rest the first move is -9.81 * 0.5 * h * h, about -0.000218.
            y = y + (vy + -9.81f * (0.5f * h)) * h;
            vy = vy + -9.81f * h;
        }
        // The comparison is exact, so the reference keeps this grouping of the products; an
        // algebraically equal form could round differently and fail.
        ASSERT_EQ((*phObjectPosition(&o->head))[1], y) << frame;
        ASSERT_EQ((*phObjectVelocity(o))[1], vy) << frame;
    }
    // And the closed form 1/2 g t^2 to single precision.
    const double t = 0.2;
    // Ten frames of 0.02 make t = 0.2, a drop of 0.1962.
    EXPECT_NEAR(y, 100.0 - 0.5 * 9.81 * t * t, 1e-4);
    // The first sub-step from rest moves by exactly 1/2 g dt^2.
    DYdynamics d = Body(MAv3(0.0f, 0.0f, 0.0f), MAv3(0.0f, -9.81f, 0.0f));
    dyEvolveDynamics(&d, h);
    EXPECT_EQ(d.position[1], (0.0f + -9.81f * (0.5f * h)) * h);
    EXPECT_EQ(d.velocity[1], -9.81f * h);
}

TEST(DyDynamics, StepperOrderRisesWithSpin)
{
    // With the 0.02 step the first change of order falls between a turn of 0.2 and 0.208 rad per
    // step, the second between 1.27 and 1.29 rad.
    const struct {
        float omega;
        int order;
    } cases[] = {{0.0f, 1}, {10.0f, 1}, {10.4f, 2}, {63.5f, 2}, {64.5f, 5}, {200.0f, 5}};
    for (const auto& c : cases) {
        DYdynamics d = Body();
        MAv3 l(0.0f, c.omega, 0.0f);
        d.angularMomentum = l;
        dyDeriveOrientationChange(&d);
        EXPECT_EQ(dyStepperOrder(&d, 0.02f), c.order) << c.omega;
    }
}

TEST(DyDynamics, EveryStepperTurnsASpinningBodyByOmegaT)
{
    // A body spinning about y with a symmetric inertia turns at a constant rate.
    for (float omega : {5.0f, 30.0f, 100.0f}) {
        DYdynamics d = Body(MAv3(0.0f, 0.0f, 0.0f), MAv3(0.0f, 0.0f, 0.0f));
        d.angularMomentum = MAv3(0.0f, omega, 0.0f);
        dyDeriveOrientationChange(&d);
        const float dt = 0.02f;
        for (int i = 0; i < 5; ++i)
            dyEvolveDynamics(&d, dt);
        // A turn by a about y is the quaternion (0, sin(a/2), 0, cos(a/2)), hence twice the arc
        // tangent of y over w.
        const float angle = 2.0f * std::atan2(d.orientation[1], d.orientation[3]);
        const float expected = std::remainder(omega * dt * 5.0f, 2.0f * 3.14159265f);
        // The three speeds reach the steppers of order 1, 2 and 5 in turn. The middle one is
        // loosest: 30 rad/s turns 0.6 rad per step at order 2.
        const float tolerance = omega < 10.0f ? 1e-3f : (omega < 64.0f ? 2e-2f : 2e-3f);
        // The difference is wrapped once more because both angles may describe the same
        // orientation a full turn apart. At 100 rad/s the body turns 10 rad, which wraps to about
        // -2.566.
        EXPECT_NEAR(std::remainder(angle - expected, 2.0f * 3.14159265f), 0.0f, tolerance) << omega;
    }
}

TEST(DyDynamics, ForcePersistsUntilReplaced)
{
    Engine e(2, 1, MAv3(0.0f, 0.0f, 0.0f));
    OBobject* o = e.Body(e.Sphere(0.5f), MAv3(0.0f, 0.0f, 0.0f));
    MAv3 f(3.0f, 0.0f, 0.0f);
    phObjectApplyForceAtCOG(o, &f);
    phEngineRun(e.engine, 0.02f);
    phEngineRun(e.engine, 0.02f);
    // A single call acts through both frames: force 3 on mass 1 for 0.04 s gives 0.12.
    EXPECT_NEAR((*phObjectVelocity(o))[0], 3.0f * 0.04f, 1e-6f);
    MAv3 g(0.0f, 1.0f, 0.0f);
    phObjectApplyForceAtCOG(o, &g);
    phObjectApplyForceAtCOG(o, &f);
    phObjectApplyForceAtCOG(o, &g); // the last call wins
    phEngineRun(e.engine, 0.02f);
    // Still 0.12, because f was replaced again before the frame ran and added nothing.
    EXPECT_NEAR((*phObjectVelocity(o))[0], 3.0f * 0.04f, 1e-6f);
    EXPECT_NEAR((*phObjectVelocity(o))[1], 0.02f, 1e-6f);
}

TEST(DyDynamics, SleepComesInStagesWhenContactsSurroundTheCentre)
{
    DYdynamics ground = Body();
    ground.motionType = DY_STATIC;
    DYdynamics d = Body();
    // Seen from above, these three contacts lie on different sides of the centre, so together they
    // surround it. The next one is only 0.05 off the vertical and gives no side.
    MAv3 r1(0.5f, -0.5f, 0.0f), r2(-0.5f, -0.5f, 0.1f), r3(-0.1f, -0.5f, -0.5f);
    MAv3 under(0.05f, -0.5f, 0.0f);
    _dyNewSleepCounterIncrement(&d, &ground, &under); // straight below: no effect
    EXPECT_EQ(d.sleep.stage, 0);
    _dyNewSleepCounterIncrement(&d, &ground, &r1);
    EXPECT_EQ(d.sleep.stage, 1);
    _dyNewSleepCounterIncrement(&d, &ground, &r1); // same side: a miss
    EXPECT_EQ(d.sleep.stage, 1);
    EXPECT_EQ(d.sleep.missCount, 1);
    _dyNewSleepCounterIncrement(&d, &ground, &r2);
    EXPECT_EQ(d.sleep.stage, 2);
    // Too fast: slowed by half and the count restarts.
    d.velocity = MAv3(1.0f, 0.0f, 0.0f);
    // This contact would have completed the ring, but at speed 1 the body is halved to 0.5 and
    // loses both stages instead.
    _dyNewSleepCounterIncrement(&d, &ground, &r3);
    EXPECT_EQ(d.velocity[0], 0.5f);
    EXPECT_EQ(d.sleep.stage, 0);
    EXPECT_EQ(d.motionType, DY_DYNAMIC);
    d.velocity = MAv3(0.1f, 0.0f, 0.0f);
    // At speed 0.1 the same three contacts run through without a restart; the third puts the body
    // to sleep and clears its remaining velocity.
    for (MAv3* r : {&r1, &r2, &r3})
        _dyNewSleepCounterIncrement(&d, &ground, r);
    EXPECT_EQ(d.motionType, DY_SLEEPING);
    EXPECT_TRUE(d.velocity.isZero());
    // Contacts with a moving body do not count.
    DYdynamics e = Body();
    DYdynamics mover = Body();
    _dyNewSleepCounterIncrement(&e, &mover, &r1);
    EXPECT_EQ(e.sleep.stage, 0);
}

TEST(DyDynamics, MissesResetTheCountAfterFiftyOne)
{
    DYdynamics ground = Body();
    ground.motionType = DY_STATIC;
    DYdynamics d = Body();
    MAv3 r(0.5f, 0.0f, 0.0f);
    _dyNewSleepCounterIncrement(&d, &ground, &r);
    // The call above earned stage 1. Repeating the same contact gives 51 misses, which the stage
    // still survives; the 52nd clears both stage and miss count.
    for (int i = 0; i < 51; ++i)
        _dyNewSleepCounterIncrement(&d, &ground, &r);
    EXPECT_EQ(d.sleep.stage, 1);
    EXPECT_EQ(d.sleep.missCount, 51);
    _dyNewSleepCounterIncrement(&d, &ground, &r);
    EXPECT_EQ(d.sleep.stage, 0);
    EXPECT_EQ(d.sleep.missCount, 0);
}

TEST(DyDynamics, PushOutIsCappedAndSplitByMass)
{
    Engine e(4, 1, MAv3(0.0f, 0.0f, 0.0f));
    PHcollisionModel* ball = e.Sphere(0.5f);
    MAv3 n(1.0f, 0.0f, 0.0f);
    // A depth of 5 is cut to a total move of 0.01. Equal masses take 0.005 each in opposite
    // directions; a static partner takes nothing, so the first body moves the whole 0.01.
    const struct {
        bool bStatic;
        float moveA;
        float moveB;
    } cases[] = {{false, 0.005f, -0.005f}, {true, 0.01f, 0.0f}};
    for (const auto& c : cases) {
        OBobject* a = e.Body(ball, MAv3(0.0f, 0.0f, 0.0f));
        OBobject* b = e.Body(ball, MAv3(0.5f, 0.0f, 0.0f));
        if (c.bStatic)
            phObjectMakeStatic(b);
        dyPushOut(&n, 5.0f, &a->head, &b->head);
        EXPECT_FLOAT_EQ(a->dynamics.position[0], c.moveA);
        EXPECT_FLOAT_EQ(b->dynamics.position[0], 0.5f + c.moveB);
        phObjectKill(&a->head);
        phObjectKill(&b->head);
    }
}

TEST(DyDynamics, ALiftThatCannotBePaidForStopsVerticalMotion)
{
    Engine e(2, 1, MAv3(0.0f, 0.0f, 0.0f));
    OBobject* a = e.Body(e.Sphere(0.5f), MAv3(0.0f, 0.0f, 0.0f));
    PHgeoObject* floor = e.Geo(e.Box(MAv3(5.0f, 0.5f, 5.0f)), MAv3(0.0f, -1.0f, 0.0f));
    MAv3 up(0.0f, 1.0f, 0.0f);
    // The 0.01 lift takes 20 * 0.01 = 0.2 from the squared vertical speed. From 0.1 only 0.01 is
    // available, so the speed becomes 0 and the spin is scaled by 0.99. From -1 there remains 0.8,
    // giving -0.894 with sign and spin kept.
    const struct {
        float vy;
        float expectedVy;
    } cases[] = {{0.1f, 0.0f}, {-1.0f, -std::sqrt(1.0f - 20.0f * 0.01f)}};
    for (const auto& c : cases) {
        a->dynamics.velocity = MAv3(0.0f, c.vy, 0.0f);
        // Set again for each row, since the first row leaves the momentum at 0.99.
        a->dynamics.angularMomentum = MAv3(1.0f, 0.0f, 0.0f);
        dyDeriveOrientationChange(&a->dynamics);
        dyPushOut(&up, 1.0f, &a->head, &floor->head);
        EXPECT_FLOAT_EQ(a->dynamics.velocity[1], c.expectedVy);
        EXPECT_FLOAT_EQ(a->dynamics.angularMomentum[0], c.expectedVy == 0.0f ? 0.99f : 1.0f);
    }
}

} // namespace
