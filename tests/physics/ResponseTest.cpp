// Collision response: restitution, friction cone, callbacks, heavy cars, the singular case.
#include "PhysicsFixture.h"

#include "physics/impulse/dyCollision.h"

#include <cmath>

using namespace phtest;

namespace {

// Hands hand-built contacts straight to dyCollision and dyAlgebraic and checks the velocities,
// impulses and return codes that come back, with no detection or stepping in between. The fixture
// sets two spheres touching at the origin, each closing at speed 1. Collide resolves that contact
// and changes the bodies, so a test looping over cases calls Reset before each one. Reset does not
// undo a changed motion type or engine callback. The globals behind Decide and CountingMaterials
// outlive a test, so the test that reads them sets them first.
struct HeadOn : ::testing::Test {
    Engine e{4, 1, MAv3(0.0f, 0.0f, 0.0f)};
    OBobject* a = nullptr;
    OBobject* b = nullptr;
    MAv3 rA{0.5f, 0.0f, 0.0f};
    MAv3 rB{-0.5f, 0.0f, 0.0f};
    MAv3 normal{-1.0f, 0.0f, 0.0f}; // from B towards A
    void SetUp() override
    {
        a = e.Body(e.Sphere(0.5f), MAv3(-0.5f, 0.0f, 0.0f));
        b = e.Body(e.Sphere(0.5f), MAv3(0.5f, 0.0f, 0.0f));
        Reset();
    }
    void Reset()
    {
        for (OBobject* o : {a, b}) {
            o->dynamics.angularMomentum = MAv3(0.0f, 0.0f, 0.0f);
            // Follows the zeroed momentum, so that no orientation change derived from the previous
            // case's spin is left behind.
            dyDeriveOrientationChange(&o->dynamics);
            o->head.preCollisionData = 0;
        }
        a->dynamics.position = MAv3(-0.5f, 0.0f, 0.0f);
        b->dynamics.position = MAv3(0.5f, 0.0f, 0.0f);
        a->dynamics.velocity = MAv3(1.0f, 0.0f, 0.0f);
        b->dynamics.velocity = MAv3(-1.0f, 0.0f, 0.0f);
    }
    int Collide(float e_, float eT, float friction = 0.0f)
    {
        // Both offsets lead to one world point: -0.5 + 0.5 for a and 0.5 - 0.5 for b, so the
        // contact lies at x = 0.
        DYcollisionInput in{&rA, a, 1, &rB, b, 1};
        return dyCollision(&in, &normal, 0.0f, friction, e_, eT, 0.0f, 0.5f);
    }
};

TEST_F(HeadOn, EqualBodiesExchangeOrStop)
{
    const struct {
        float e;
        float va, vb;
    } cases[] = {{1.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        Reset();
        ASSERT_EQ(Collide(c.e, 0.0f), DY_RESOLVED);
        EXPECT_NEAR(a->dynamics.velocity[0], c.va, 1e-6f) << c.e;
        EXPECT_NEAR(b->dynamics.velocity[0], c.vb, 1e-6f) << c.e;
        EXPECT_TRUE(a->dynamics.angularMomentum.isZero());
    }
}

TEST_F(HeadOn, SeparatingContactsChangeNothing)
{
    // Relative velocity along the normal is (-1 - 1) * -1 = +2, which means parting; the
    // velocities from Reset give (1 + 1) * -1 = -2, an approach.
    a->dynamics.velocity = MAv3(-1.0f, 0.0f, 0.0f);
    b->dynamics.velocity = MAv3(1.0f, 0.0f, 0.0f);
    const MAv3 before = a->dynamics.position;
    EXPECT_EQ(Collide(1.0f, 0.0f), DY_NOT_RESOLVED);
    EXPECT_EQ(a->dynamics.velocity[0], -1.0f);
    EXPECT_EQ(a->dynamics.position[0], before[0]);
}

int g_answer = 10;
int g_calls = 0;
int Decide(PHbaseObj*, PHbaseObj*, PHcollisionFrameInfo* info)
{
    ++g_calls;
    if (info != nullptr)
        info->object[0].materialIndex = 3; // the engine must look materials up again
    return g_answer;
}
int g_lookups = 0;
void CountingMaterials(int m, PHmaterialData* out)
{
    ++g_lookups;
    Materials(m, out);
}

TEST_F(HeadOn, PreCollisionCallbackRulesAndIsAskedOnlyWithDataWords)
{
    phEnginePreCollisionCallBackSet(e.engine, Decide);
    phEngineMaterialCallBackSet(e.engine, CountingMaterials);
    g_calls = 0;
    EXPECT_EQ(Collide(1.0f, 0.0f), DY_RESOLVED); // no data words: not asked
    EXPECT_EQ(g_calls, 0);
    // Only 10 lets the response go ahead. Both 11 and 0 refuse it, and a refusal must leave
    // velocity and position as they were.
    const struct {
        int answer;
        int result;
    } cases[] = {{11, DY_NOT_RESOLVED}, {0, DY_NOT_RESOLVED}, {10, DY_RESOLVED}};
    for (const auto& c : cases) {
        Reset();
        // Has to follow Reset, which zeroes preCollisionData. Data on b alone is enough for the
        // callback to be asked.
        phObjectPreCollisionCallBackDataSet(&b->head, 1);
        g_answer = c.answer;
        g_lookups = 0;
        const MAv3 position = a->dynamics.position;
        EXPECT_EQ(Collide(1.0f, 0.0f), c.result);
        EXPECT_EQ(g_lookups, 2); // the changed material is looked up again, both sides
        if (c.result == DY_NOT_RESOLVED) {
            EXPECT_EQ(a->dynamics.velocity[0], 1.0f);
            EXPECT_EQ(a->dynamics.position[0], position[0]);
        }
    }
}

TEST_F(HeadOn, HeavyCarIsImmovableAgainstBodiesButNotTheWorld)
{
    phObjectMakeHackHeavyCar(a);
    // With zero restitution the bodies leave at a common normal speed. The car keeps its 1, so b
    // goes from -1 to 1 instead of both stopping at 0.
    ASSERT_EQ(Collide(0.0f, 0.0f), DY_RESOLVED);
    EXPECT_EQ(a->dynamics.velocity[0], 1.0f);
    EXPECT_NEAR(b->dynamics.velocity[0], 1.0f, 1e-4f); // stopped by an effectively infinite mass
    EXPECT_EQ(a->dynamics.motionType, DY_HEAVY_CAR);

    // Against the terrain dummy it responds as a dynamic body.
    MAv3 up(0.0f, 1.0f, 0.0f), below(0.0f, -0.5f, 0.0f), ground(0.0f, 0.0f, 0.0f);
    // Replaces the sideways motion with a straight fall. An immovable car would keep its -1 here,
    // so ending at 0 shows that its real mass was used.
    a->dynamics.velocity = MAv3(0.0f, -1.0f, 0.0f);
    DYcollisionInput in{&below, a, 1, &ground, &e.engine->terrainDummy, 1};
    ASSERT_EQ(dyCollision(&in, &up, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f), DY_RESOLVED);
    EXPECT_NEAR(a->dynamics.velocity[1], 0.0f, 1e-5f);
    EXPECT_EQ(a->dynamics.motionType, DY_HEAVY_CAR);
}

TEST(DyAlgebraic, SlidingImpulseLiesOnTheFrictionCone)
{
    MAm3 K;
    K.setId();
    K = K * 2.0f;
    MAm3 Kinv = K.getInverse();
    MAv3 u(3.0f, 1.0f, -1.0f);
    MAv3 J;
    // K is 2 times identity, so the impulse that stops all motion is -u / 2 = (-1.5, -0.5, 0.5).
    // Its tangential length, about 1.58, far exceeds 0.3 * 0.5, so the contact slides and the
    // impulse must be cut back to the cone.
    dyAlgebraic(&J, &u, 0.3f, 0.5f, 1.0f, &K, &Kinv);
    const float tangential = std::sqrt(J[0] * J[0] + J[1] * J[1]);
    EXPECT_NEAR(tangential, 0.3f * J[2], 1e-5f);
    EXPECT_GT(J[2], 0.0f);
    // A wide cone keeps the sticking impulse plus the rebound.
    dyAlgebraic(&J, &u, 100.0f, 0.5f, 1.0f, &K, &Kinv);
    EXPECT_NEAR(J[0], -1.5f, 1e-6f);
    EXPECT_NEAR(J[2], 0.5f + 0.5f * 0.5f, 1e-6f);
}

TEST(DyCollision, SingularCollisionMatrixFallsBackToANormalImpulse)
{
    // An infinitely heavy body against the ground: K is exactly zero and has no inverse.
    Engine e(2, 1, MAv3(0.0f, 0.0f, 0.0f));
    OBobject* a = e.Body(e.Sphere(0.5f), MAv3(0.0f, 0.5f, 0.0f));
    a->dynamics.velocity = MAv3(0.0f, -1.0f, 0.0f);
    a->dynamics.mass = INFINITY;
    a->dynamics.inertia = MAv3(INFINITY, INFINITY, INFINITY);
    // Must come after mass and inertia are set, so that the state derived from them reflects the
    // infinite values before the collision reads it.
    dyUpdateState(&a->dynamics);
    MAv3 up(0.0f, 1.0f, 0.0f), rA(0.0f, -0.5f, 0.0f), rB(0.0f, 0.0f, 0.0f);
    DYcollisionInput in{&rA, a, 1, &rB, &e.engine->terrainDummy, 1};
    ASSERT_EQ(dyCollision(&in, &up, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f), DY_RESOLVED);
    EXPECT_TRUE(a->dynamics.velocity.isValid());
    EXPECT_TRUE(a->dynamics.angularMomentum.isValid());
    EXPECT_TRUE(a->dynamics.position.isValid());
    // A finite impulse on an infinite mass adds no velocity, so the body still moves at -1
    // although the collision counts as resolved.
    EXPECT_EQ(a->dynamics.velocity[1], -1.0f);
}

TEST(DyCollision, RestingContactAdvancesTheSleepDetector)
{
    Engine e(2, 1);
    OBobject* a = e.Body(e.Box(MAv3(0.5f, 0.5f, 0.5f)), MAv3(0.0f, 0.5f, 0.0f));
    a->dynamics.velocity = MAv3(0.01f, -0.05f, 0.0f);
    // The corner offset from the centre at height 0.5 gives (0.5, 0, 0.5), the same point as rB on
    // the ground.
    MAv3 up(0.0f, 1.0f, 0.0f), rA(0.5f, -0.5f, 0.5f), rB(0.5f, 0.0f, 0.5f);
    DYcollisionInput in{&rA, a, 1, &rB, &e.engine->terrainDummy, 1};
    ASSERT_EQ(dyCollision(&in, &up, 0.001f, 0.5f, 0.0f, 1.0f, 0.0f, 4.0f * std::sqrt(0.2f)), DY_RESOLVED);
    EXPECT_EQ(a->dynamics.sleep.stage, 1);
}

} // namespace
