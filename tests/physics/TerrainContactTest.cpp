// Object-to-terrain contact by sampling corners, rims and a fitted plane.
#include "PhysicsFixture.h"

#include <cmath>

namespace {

using phtest::Engine;

float g_slope = 0.0f;

void Sloped(MAv3* p, PHterrainData* out)
{
    out->height = g_slope * (*p)[0];
    out->normal = MAv3(-g_slope, 1, 0).getNormal();
    out->materialIndex = 12;
    out->pad[0] = out->pad[1] = 0;
}

MAq Turn(MAv3 axis, float degrees)
{
    const float a = degrees * 3.14159265f / 360.0f;
    axis = axis.getNormal();
    return MAq(axis[0] * std::sin(a), axis[1] * std::sin(a), axis[2] * std::sin(a), std::cos(a));
}

int Contact(OBobject* o, PHclosestPoints* c)
{
    *c = PHclosestPoints{};
    return mmObjectToTerrainCollisionDetection(o, Sloped, c);
}

TEST(TerrainContact, FlatBoxAndTiltedCorner)
{
    g_slope = 0;
    Engine e(4, 1);
    PHcollisionModel* box = e.Box(MAv3(1, 1, 1), 5);
    OBobject* flat = e.Body(box, MAv3(0, 1, 0));
    PHclosestPoints c;
    EXPECT_EQ(Contact(flat, &c), MM_NO_CONTACT);

    OBobject* tilted = e.Body(box, MAv3(3, 0, 0));
    MAq q = Turn(MAv3(1, 0, 1), 40);
    phObjectOrientationSet(&tilted->head, &q);
    MAv3 corners[8];
    MAm4 w = tilted->head.toWorld;
    MAv3 half(1, 1, 1);
    _mmCalcBoxCorners(&half, &w, corners);
    int low = 0;
    for (int i = 1; i < 8; ++i)
        if (corners[i][1] < corners[low][1])
            low = i;
    MAv3 p(3, -corners[low][1] - 0.1f, 0);
    phObjectPositionSet(&tilted->head, &p);
    ASSERT_EQ(Contact(tilted, &c), MM_CONTACT);
    EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    EXPECT_NEAR(c.pointA[0] + 3, corners[low][0], 1e-5f);
    EXPECT_NEAR(c.pointB[1], 0.0f, 1e-6f);
    EXPECT_EQ(c.normal[1], 1.0f);
    EXPECT_EQ(c.materialA, 5);
    EXPECT_EQ(c.materialB, 12);
}

TEST(TerrainContact, ACylinderOnItsSideIsSampledOnBothRims)
{
    g_slope = 0.1f; // ground rising towards +x
    Engine e(4, 1);
    OBobject* o = e.Body(e.Cylinder(0.5f, 2), MAv3(0, 0.5f, 0));
    MAq q = Turn(MAv3(0, 0, 1), 90); // axis along x
    phObjectOrientationSet(&o->head, &q);
    PHclosestPoints c;
    ASSERT_EQ(Contact(o, &c), MM_CONTACT);
    EXPECT_NEAR(c.pointA[0], 2.0f, 1e-4f); // on the rim at the higher ground
    EXPECT_NEAR(c.depth, 0.2f, 1e-4f);
}

TEST(TerrainContact, ASphereAboveFlatGround)
{
    g_slope = 0;
    Engine e(4, 1);
    OBobject* o = e.Body(e.Sphere(1), MAv3(4, 0.9f, 2));
    PHclosestPoints c;
    ASSERT_EQ(Contact(o, &c), MM_CONTACT);
    EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    EXPECT_NEAR(c.pointA[1], -1.0f, 1e-5f); // its lowest point
    EXPECT_NEAR(c.pointB[0], 4.0f, 1e-5f);
}

TEST(TerrainContact, PrimitiveZeroOfALargerModelIsOnlyTheQuickTest)
{
    g_slope = 0;
    Engine e(4, 1);
    // Two boxes at opposite corners of their bound, the whole turned 10 degrees about z: the
    // bound's empty corner dips lower than either box.
    OBobject* o = e.Body(e.Model({kvpdl::At(kvpdl::Box(1, 1, 1), -2, 0.5f, 0), kvpdl::At(kvpdl::Box(1, 1, 1), 2, -0.5f, 0)}),
                         MAv3(0, 0.5f, 0));
    MAq q = Turn(MAv3(0, 0, 1), 10);
    phObjectOrientationSet(&o->head, &q);
    const float s10 = std::sin(10 * 3.14159265f / 180), c10 = std::cos(10 * 3.14159265f / 180);
    const float lowestBox = 1.5f * s10 - 1.0f * c10; // corner (1.5, -1) of the lower box
    const float lowestBound = -2.5f * s10 - 1.0f * c10;
    PHclosestPoints c;
    ASSERT_EQ(Contact(o, &c), MM_CONTACT);
    EXPECT_NEAR(c.depth, -(0.5f + lowestBox), 1e-5f);
    MAv3 up(0, -0.5f * (lowestBox + lowestBound), 0); // the bound in the ground, the boxes clear
    phObjectPositionSet(&o->head, &up);
    ASSERT_LT(up[1] + lowestBound, 0.0f);
    EXPECT_EQ(_mmTerrainToPrimitiveCD(phCMGetPrimitive(o->head.model, 0), Sloped, &o->head.toWorld), MM_CONTACT);
    EXPECT_EQ(Contact(o, &c), MM_NO_CONTACT);

    // A bounding sphere never reports ground, so the model never meets it.
    std::vector<kvpdl::Model> withSphere(1);
    withSphere[0].solids = {kvpdl::Box(1, 1, 1)};
    withSphere[0].bounding = kvpdl::Sphere(2);
    OBobject* s = e.Body(mmGetModel(kvpdl::Load(withSphere), 0), MAv3(0, -5, 0));
    EXPECT_EQ(Contact(s, &c), MM_NO_CONTACT);
}

} // namespace
