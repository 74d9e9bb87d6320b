// The object-pair dispatch over whole models, line queries, tight bounds and point distances.
#include "PhysicsFixture.h"

#include "physics/model/mmPairTests.h"

#include <cmath>

namespace {

using phtest::Engine;

// Checks contact generation between whole models, line queries against a single object, world
// bounds and distances to a point. Bodies are placed so that overlaps can be worked out by hand,
// then the collision routine is called directly without running a frame. It hands back a pointer
// to its contact record, which a test copies if it needs the values after another call. Contact
// normals point from the second body towards the first, and contact points are relative to their
// own body.
MAq AboutY(float degrees)
{
    // Dividing by 360 yields the half angle a quaternion needs: 90 degrees gives pi / 4, so y and
    // w are both about 0.7071.
    const float a = degrees * 3.14159265f / 360.0f;
    return MAq(0, std::sin(a), 0, std::cos(a));
}

TEST(NarrowPhase, TwoBoxesOverlappingByATenth)
{
    Engine e(4, 4);
    OBobject* a = e.Body(e.Box(MAv3(1, 1, 1), 4), MAv3(10, 0, 0));
    OBobject* b = e.Body(e.Box(MAv3(1, 1, 1), 7), MAv3(11.9f, 0, 0));
    PHclosestPoints* c = nullptr;
    EXPECT_EQ(mmCollisionDetection(&a->head, &b->head, &c), 1);
    ASSERT_EQ(c->count, 1);
    // Half widths 1 + 1 minus the centre distance 1.9.
    EXPECT_NEAR(c->depth, 0.1f, 1e-5f);
    EXPECT_NEAR(c->normal[0], -1.0f, 1e-6f);
    EXPECT_EQ(c->materialA, 4);
    EXPECT_EQ(c->materialB, 7);
    // Points are relative to each body: the same world point seen from both.
    EXPECT_NEAR(c->pointA[0] + 10.0f, c->pointB[0] + 11.9f, 1e-5f);
    // World x is 10.9, which is the near face of the second box (11.9 - 1) and not the first box's
    // own face at 11.
    EXPECT_NEAR(c->pointA[0], 0.9f, 1e-5f);
}

TEST(NarrowPhase, SwappedPairsExchangePointsAndNegateTheNormal)
{
    Engine e(4, 4);
    OBobject* ball = e.Body(e.Sphere(1, 2), MAv3(0, 1.5f, 0));
    OBobject* box = e.Body(e.Box(MAv3(1, 1, 1), 3), MAv3(0, 0, 0));
    PHclosestPoints* c = nullptr;
    mmCollisionDetection(&box->head, &ball->head, &c);
    // Copied by value, so the swapped call cannot change the forward result.
    const PHclosestPoints forward = *c;
    mmCollisionDetection(&ball->head, &box->head, &c);
    ASSERT_EQ(forward.count, 1);
    ASSERT_EQ(c->count, 1);
    EXPECT_NEAR(forward.normal[1], -1.0f, 1e-6f);
    EXPECT_NEAR(c->normal[1], 1.0f, 1e-6f);
    EXPECT_EQ(c->normal[3], 0.0f);
    EXPECT_FLOAT_EQ(c->depth, forward.depth);
    EXPECT_EQ(c->materialA, 2);
    EXPECT_EQ(c->materialB, 3);
    // Each point stays relative to its own body: the records trade places.
    EXPECT_NEAR(c->pointA[1], forward.pointB[1], 1e-5f);
    EXPECT_NEAR(c->pointB[1], forward.pointA[1], 1e-5f);
    // The lowest point of the ball, one radius below its centre.
    EXPECT_NEAR(c->pointA[1], -1.0f, 1e-5f);
}

TEST(NarrowPhase, MixedPairsAllDispatch)
{
    Engine e(8, 4);
    // All three shapes reach 0.5 above and below their centres, so at a distance of 0.95 each of
    // the nine pairings overlaps by 0.05.
    PHcollisionModel* models[3] = {e.Box(MAv3(0.5f, 0.5f, 0.5f)), e.Cylinder(0.5f, 0.5f), e.Sphere(0.5f)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            OBobject* a = e.Body(models[i], MAv3(0, 0.95f, 0));
            OBobject* b = e.Body(models[j], MAv3(0, 0, 0));
            PHclosestPoints* c = nullptr;
            mmCollisionDetection(&a->head, &b->head, &c);
            EXPECT_EQ(c->count, 1) << i << " on " << j;
            EXPECT_NEAR(c->depth, 0.05f, 1e-4f) << i << " on " << j;
            EXPECT_NEAR(c->normal[1], 1.0f, 1e-4f) << i << " on " << j;
            // Nine rounds create 18 bodies in a pool of 8, so both must be released each time.
            phObjectKill(&a->head);
            phObjectKill(&b->head);
        }
}

TEST(NarrowPhase, TheBoundingPrimitiveOnlyRejects)
{
    Engine e(4, 4);
    // Bound from x = -1 to 7; the real boxes at 0 and 6, nothing at 3.
    PHcollisionModel* pair = e.Model({kvpdl::Box(2, 2, 2, 5), kvpdl::At(kvpdl::Box(2, 2, 2, 6), 6, 0, 0)});
    // The bounding box is primitive 0; the two solids follow as 1 and 2.
    ASSERT_EQ(phCMGetCount(pair), 3);
    OBobject* a = e.Body(pair, MAv3(0, 0, 0));
    // Spans x from 2.5 to 3.5: inside the bound, but in the gap between the solids, which end at 1
    // and start again at 5.
    OBobject* b = e.Body(e.Box(MAv3(0.5f, 0.5f, 0.5f)), MAv3(3, 0.5f, 0));
    PHclosestPoints* c = nullptr;
    mmCollisionDetection(&a->head, &b->head, &c);
    EXPECT_EQ(c->count, 0);
    // Moved onto the second real box, the contact carries that box's material.
    MAv3 p(6.5f, 1.4f, 0);
    phObjectPositionSet(&b->head, &p);
    mmCollisionDetection(&a->head, &b->head, &c);
    ASSERT_EQ(c->count, 1);
    EXPECT_EQ(c->materialA, 6);
    // The small box's underside is at 1.4 - 0.5 = 0.9, below the top face at 1.
    EXPECT_NEAR(c->depth, 0.1f, 1e-5f);
    // Every real primitive disabled: nothing touches.
    phObjectPrimitiveSetEnable(&a->head, 1, 0);
    // Primitive 0 stays enabled, so the zero count below shows that the bound itself never makes a
    // contact.
    phObjectPrimitiveSetEnable(&a->head, 2, 0);
    mmCollisionDetection(&a->head, &b->head, &c);
    EXPECT_EQ(c->count, 0);
}

TEST(NarrowPhase, LineQueries)
{
    Engine e(4, 4);
    OBobject* box = e.Body(e.Box(MAv3(1, 2, 3), 9), MAv3(10, 0, 0));
    int material = -1;
    MAv3 normal;
    MAv3 from(0, 0, 0), along(1, 0, 0);
    // The near face is at 10 - 1 = 9.
    EXPECT_FLOAT_EQ(mmLineSegmentIntercept(box, &from, &along, 20, &material, &normal), 9.0f);
    EXPECT_EQ(material, 9);
    EXPECT_NEAR(normal[0], -1.0f, 1e-6f);
    // A miss returns the segment length, so callers compare the result with the length they
    // passed.
    EXPECT_FLOAT_EQ(mmLineSegmentIntercept(box, &from, &along, 5, &material, &normal), 5.0f); // too short
    // Starting inside: 0, with the normal of the nearest face (here +y).
    MAv3 inside(10.2f, 1.8f, 0.5f);
    // The point is 0.2 from the top face, 0.8 from the nearest x face and 2.5 from the nearest z
    // face.
    EXPECT_EQ(mmLineSegmentIntercept(box, &inside, &along, 5, &material, &normal), 0.0f);
    EXPECT_NEAR(normal[1], 1.0f, 1e-6f);
    // A sphere is never hit by a line, but collides.
    OBobject* ball = e.Body(e.Sphere(1), MAv3(0, 10, 0));
    MAv3 above(0, 20, 0), down(0, -1, 0);
    EXPECT_EQ(mmLineSegmentIntercept(ball, &above, &down, 30, &material, &normal), 30.0f);
}

TEST(NarrowPhase, TightBoundsFollowTheRotation)
{
    Engine e(4, 4);
    PHgeoObject* g = e.Geo(e.Box(MAv3(1, 2, 3)), MAv3(5, 6, 7), AboutY(90));
    for (int i = 0; i < 3; ++i) {
        // A quarter turn about y swaps the x and z half extents, so 1, 2, 3 becomes 3, 2, 1 and
        // the x bounds are 2 to 8.
        const float half[3] = {3, 2, 1};
        EXPECT_NEAR(g->head.boundsMin[i], g->head.toWorld[3][i] - half[i], 1e-5f);
        EXPECT_NEAR(g->head.boundsMax[i], g->head.toWorld[3][i] + half[i], 1e-5f);
    }
}

TEST(NarrowPhase, PointDistancesStopAtTheirRecords)
{
    Engine e(4, 4);
    std::vector<kvpdl::Solid> solids;
    for (int i = 0; i < 120; ++i)
        solids.push_back(kvpdl::At(kvpdl::Box(1, 1, 1), static_cast<float>(i), 0, 0));
    OBobject* o = e.Body(e.Model(solids), MAv3(0, 0, 0));
    // 120 solids and their bounding box, enough for the query to run into its limit on records.
    ASSERT_EQ(phCMGetCount(o->head.model), 121);
    PHclosestPoints* out = nullptr;
    MAv3 p(3, 5, 0);
    EXPECT_EQ(mmGetShortestDistancesToPoint(o, &p, &out), MM_POINT_DISTANCES);
    // Records follow primitive order with the bound at 0. The box is 1 high, so its top is at 0.5
    // and the point at 5 is 4.5 away.
    EXPECT_NEAR(out[4].depth, 4.5f, 1e-5f); // primitive 4 is the box at x = 3
}

} // namespace
