// Whole scenes through phEngineRun: resting, sleeping, waking, and bit-for-bit determinism.
#include "PhysicsFixture.h"

#include <cstring>
#include <vector>

using namespace phtest;

namespace {

// Steps whole scenes through phEngineRun and judges them by the positions, motion types and
// callback counts left afterwards. RunPile builds a fresh engine on each call, drops balls on a
// slab and flattens their final positions into one array, so two runs can be compared bit by bit.
// The other tests follow a single box into sleep and out again, and an overlapping pair whose
// contact is only reported.
std::vector<float> RunPile(int frames)
{
    Engine e(30, 2);
    e.WithGround();
    g_elasticity = 0.2f;
    e.Geo(e.Box(MAv3(3.0f, 0.5f, 3.0f)), MAv3(0.0f, 0.5f, 0.0f));
    PHcollisionModel* ball = e.Sphere(0.5f);
    std::vector<OBobject*> bodies;
    // Five layers of five balls. Ball 7, for example, starts at (0, 3.05, -0.9). Layers are 1.05
    // apart and neighbours in a layer differ in both x and z, so no balls of diameter 1 overlap at
    // the start.
    for (int i = 0; i < 25; ++i)
        bodies.push_back(e.Body(ball, MAv3(-2.0f + (i % 5), 2.0f + 1.05f * (i / 5), -2.0f + (i % 3) * 1.1f)));
    for (int f = 0; f < frames; ++f)
        phEngineRun(e.engine, 0.02f);
    std::vector<float> out;
    for (OBobject* o : bodies)
        for (int i = 0; i < 3; ++i)
            out.push_back(o->dynamics.position[i]);
    return out;
}

TEST(PhScene, TheSameSceneSteppedTwiceIsBitIdentical)
{
    const std::vector<float> first = RunPile(150);
    const std::vector<float> second = RunPile(150);
    ASSERT_EQ(first.size(), second.size());
    // Compares bits, not values with a tolerance, so even a last-digit difference in rounding
    // fails.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(PhScene, ABodyAtRestFallsAsleepAndWakesWhenTouched)
{
    Engine e(4, 1);
    e.WithGround();
    OBobject* box = e.Body(e.Box(MAv3(0.5f, 0.5f, 0.5f)), MAv3(0.0f, 0.6f, 0.0f));
    int frames = 0;
    while (phObjectMotionType(box) != DY_SLEEPING && frames < 500) {
        phEngineRun(e.engine, 0.02f);
        ++frames;
    }
    ASSERT_EQ(phObjectMotionType(box), DY_SLEEPING) << "after " << frames << " frames";
    EXPECT_NEAR(box->dynamics.position[1], 0.5f, 0.02f);
    const MAv3 resting = box->dynamics.position;
    for (int i = 0; i < 10; ++i)
        phEngineRun(e.engine, 0.02f);
    EXPECT_EQ(std::memcmp(&resting, &box->dynamics.position, sizeof resting), 0);

    // A ball dropped on it wakes it.
    OBobject* ball = e.Body(e.Sphere(0.3f), MAv3(0.2f, 2.0f, 0.1f));
    MAv3 down(0.0f, -5.0f, 0.0f);
    phObjectVelocitySet(ball, &down);
    // Stops at the first frame that finds the box awake, before it could settle again. The ball
    // starts 0.7 above the box and covers at least 0.1 a frame, so 20 frames are ample.
    for (int i = 0; i < 20 && phObjectMotionType(box) == DY_SLEEPING; ++i)
        phEngineRun(e.engine, 0.02f);
    EXPECT_EQ(phObjectMotionType(box), DY_DYNAMIC);
}

TEST(PhScene, ReportOnlyGroupsCallBackWithoutChangingMotion)
{
    Engine e(4, 1, MAv3(0.0f, 0.0f, 0.0f));
    // Static because a lambda without captures, usable as a plain function pointer, cannot reach
    // an ordinary local.
    static int calls;
    calls = 0;
    phEnginePreCollisionCallBackSet(e.engine, [](PHbaseObj*, PHbaseObj*, PHcollisionFrameInfo* info) {
        EXPECT_EQ(info, nullptr);
        ++calls;
        return 10;
    });
    phEngineMaterialCallBackSet(e.engine, Materials);
    phCollisionGroupsSet(e.engine, 1, 2, 1);
    OBobject* a = e.Body(e.Sphere(0.5f), MAv3(0.0f, 0.0f, 0.0f));
    // Centres 0.8 apart with radii of 0.5 overlap by 0.2, so the pair is in contact from the first
    // step.
    OBobject* b = e.Body(e.Sphere(0.5f), MAv3(0.8f, 0.0f, 0.0f));
    phObjectCollisionGroupSet(&a->head, 1);
    phObjectCollisionGroupSet(&b->head, 2);
    MAv3 v(0.1f, 0.0f, 0.0f);
    phObjectVelocitySet(a, &v);
    phEngineRun(e.engine, 0.02f);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(a->dynamics.velocity[0], 0.1f);
    EXPECT_TRUE(b->dynamics.velocity.isZero());
}

} // namespace
