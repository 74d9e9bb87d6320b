// The primitive pair tests, the point-to-box distance and the line clippers, on primitives placed
// directly in the world.
#include "physics/model/mmPairTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

PHprimitive Prim(int type, float a, float b = 0, float c = 0)
{
    PHprimitive p{};
    p.dimensions = MAv3(a, b, c);
    p.transform.setId();
    p.flags = static_cast<uint32_t>(type);
    return p;
}

MAm4 At(float x, float y, float z)
{
    return MAm4::CreateTranslation(x, y, z);
}

// A rotation of `degrees` about one world axis (0 x, 1 y, 2 z), then the translation.
MAm4 Turned(int axis, float degrees, float x, float y, float z)
{
    const float a = degrees * 3.14159265f / 180.0f;
    MAv3 v(0, 0, 0);
    v[axis] = std::sin(a / 2);
    MAm3 r(MAq(v[0], v[1], v[2], std::cos(a / 2)));
    return MAm4(r, MAv4(x, y, z, 1));
}

void ExpectVec(const MAv3& v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v[0], x, eps);
    EXPECT_NEAR(v[1], y, eps);
    EXPECT_NEAR(v[2], z, eps);
}

TEST(BoxBox, FacesOverlappingByATenth)
{
    PHclosestPoints c{};
    ASSERT_EQ(mmBoxBoxPenetration(At(0, 0, 0), MAv3(1, 1, 1), At(1.9f, 0.5f, 0), MAv3(1, 1, 1), &c), 1);
    EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    ExpectVec(c.normal, -1, 0, 0); // from B towards A
    EXPECT_EQ(c.pointA[0], c.pointB[0]);
    EXPECT_NEAR(c.pointA[0], 0.9f, 1e-5f); // a vertex of B inside A's face
    EXPECT_NEAR(std::fabs(c.pointA[2]), 1.0f, 1e-5f);
    // Apart by 0.1: no contact.
    EXPECT_EQ(mmBoxBoxPenetration(At(0, 0, 0), MAv3(1, 1, 1), At(2.1f, 0, 0), MAv3(1, 1, 1), &c), 0);
    EXPECT_EQ(c.count, 0);
}

TEST(BoxBox, SkewEdgesReportTheirClosestPoints)
{
    // A's top edge runs along x at height sqrt 2; B's bottom edge along z, 0.1 lower.
    const float r2 = std::sqrt(2.0f);
    PHclosestPoints c{};
    ASSERT_EQ(mmBoxBoxPenetration(Turned(0, 45, 0, 0, 0), MAv3(1, 1, 1), Turned(2, 45, 0, 2 * r2 - 0.1f, 0),
                                  MAv3(1, 1, 1), &c),
              1);
    ExpectVec(c.normal, 0, -1, 0);
    ExpectVec(c.pointA, 0, r2, 0, 1e-4f);
    ExpectVec(c.pointB, 0, r2 - 0.1f, 0, 1e-4f);
    EXPECT_NEAR(c.depth, 0.1f, 1e-4f);
}

TEST(BoxBox, ParallelEdgesAreNoAxis)
{
    BoxInfo a{}, b{};
    mmBoxInfoFrom(&a, At(0, 0, 0), MAv3(1, 1, 1));
    mmBoxInfoFrom(&b, At(5, 0, 0), MAv3(1, 1, 1));
    for (int i = 0; i < 3; ++i) {
        a.scaled[i] = a.axes[i];
        b.scaled[i] = b.axes[i];
    }
    BoxPenetration p{};
    p.depth = 1e6f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(EdgeEdgeCheck(&a, &b, i, i, &p), 1);
        EXPECT_EQ(p.found, 0);
    }
}

// The box test as its one-axis checks make it, each axis worked out in full: the six face axes,
// then the nine edge axes against the deepest face, an edge axis that is deeper kept with its
// closest points. Returns the test's answer and leaves the working result in *p.
int ByEveryAxis(BoxInfo* a, BoxInfo* b, BoxPenetration* p)
{
    *p = BoxPenetration{};
    p->depth = 1000000.0f;
    for (int i = 0; i < 3; ++i)
        if (!PointFaceCheck(a, b, i, p, +1))
            return 0;
    for (int i = 0; i < 3; ++i)
        if (!PointFaceCheck(b, a, i, p, -1))
            return 0;
    BoxPenetration edges{};
    edges.depth = p->found ? p->depth : 1000000.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!EdgeEdgeCheck(a, b, i, j, &edges))
                return 0;
    if (edges.found) {
        p->edge = 1;
        p->normal = -edges.normal;
        p->found = 1;
        GetClosestPointsBetweenEdges(p, &edges);
    }
    return p->found;
}

bool SameBits(const MAv3& u, const MAv3& v) { return std::memcmp(&u, &v, 3 * sizeof(float)) == 0; }

// CompareBoxes skips an edge axis without its square root and divisions only when that axis can
// neither separate the boxes nor be deeper than the deepest so far; every answer must be the one
// the full checks give, to the last bit. Held to them on the poses where the two could part:
// boxes resting on one another (their crossed level edges make axes a hair from the vertical
// face axis, so the deepest axis is decided in the last bits of the depths), boxes resting level
// (those axes exactly vertical: equal depths), boxes side by side, skew edges across each other,
// and boxes turned every way, overlapping or just apart.
TEST(BoxBox, SkippedEdgeAxesNeverChangeTheAnswer)
{
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pose = [](float ax, float ay, float az, float x, float y, float z) {
        MAq q = MAq(std::sin(ax / 2), 0, 0, std::cos(ax / 2)) * MAq(0, std::sin(ay / 2), 0, std::cos(ay / 2)) *
                MAq(0, 0, std::sin(az / 2), std::cos(az / 2));
        return MAm4(MAm3(q.getNormal()), MAv4(x, y, z, 1));
    };
    const float tilt = 0.0175f, r2 = std::sqrt(2.0f);
    struct Family {
        const char* name;
        MAv3 halfA, halfB;
        std::function<MAm4()> b; // A stays at the origin, unturned (skew edges: turned about x)
        bool apart, byFace, byEdge; // the outcomes the family reaches
    };
    const Family families[] = {
        {"resting", MAv3(0.5f, 0.5f, 0.5f), MAv3(0.5f, 0.5f, 0.5f),
         [&] {
             return pose(uniform(-tilt, tilt), uniform(-0.1f, 0.1f), uniform(-tilt, tilt), uniform(-0.05f, 0.05f),
                         1.0f - uniform(0.0f, 0.001f), uniform(-0.05f, 0.05f));
         },
         false, true, true},
        {"resting level", MAv3(0.5f, 0.5f, 0.5f), MAv3(1.0f, 0.25f, 0.5f),
         [&] { return pose(0, uniform(-3.2f, 3.2f), 0, uniform(-0.3f, 0.3f), 0.75f - uniform(0.0f, 0.01f), uniform(-0.3f, 0.3f)); },
         false, true, false},
        {"side by side", MAv3(0.5f, 0.5f, 0.5f), MAv3(0.5f, 0.5f, 0.5f),
         [&] {
             return pose(uniform(-tilt, tilt), uniform(-tilt, tilt), uniform(-tilt, tilt), 1.0f - uniform(-0.002f, 0.01f),
                         uniform(-0.02f, 0.02f), uniform(-0.3f, 0.3f));
         },
         true, true, true},
        {"skew edges", MAv3(1, 1, 1), MAv3(1, 1, 1),
         [&] {
             // A turned about x has its top edge along x; this one, turned about z, its lower edge along z.
             return pose(uniform(-0.05f, 0.05f), uniform(-0.3f, 0.3f), 0.785398f + uniform(-0.05f, 0.05f),
                         uniform(-0.2f, 0.2f), 2 * r2 - uniform(-0.01f, 0.2f), uniform(-0.2f, 0.2f));
         },
         true, false, true},
        {"any way", MAv3(0.5f, 0.5f, 0.5f), MAv3(0.7f, 0.3f, 0.5f),
         [&] {
             return pose(uniform(-3.2f, 3.2f), uniform(-3.2f, 3.2f), uniform(-3.2f, 3.2f), uniform(-1.3f, 1.3f),
                         uniform(-1.3f, 1.3f), uniform(-1.3f, 1.3f));
         },
         true, true, true},
    };
    for (const Family& f : families) {
        int apart = 0, byFace = 0, byEdge = 0;
        for (int n = 0; n < 4000; ++n) {
            const MAm4 wa = f.name == std::string("skew edges") ? pose(0.785398f, 0, 0, 0, 0, 0) : MAm4::CreateIdentity();
            const MAm4 wb = f.b();
            BoxInfo a, b;
            mmBoxInfoFrom(&a, wa, f.halfA);
            mmBoxInfoFrom(&b, wb, f.halfB);
            for (int i = 0; i < 3; ++i) {
                a.scaled[i] = a.axes[i] * a.half[i];
                b.scaled[i] = b.axes[i] * b.half[i];
            }
            BoxPenetration want, got;
            const int expected = ByEveryAxis(&a, &b, &want);
            ASSERT_EQ(CompareBoxes(&a, &b, &got), expected) << f.name << " pose " << n;
            if (expected == 0) {
                ++apart;
                continue;
            }
            ++(want.edge ? byEdge : byFace);
            ASSERT_EQ(got.edge, want.edge) << f.name << " pose " << n;
            ASSERT_EQ(std::memcmp(&got.depth, &want.depth, sizeof(float)), 0) << f.name << " pose " << n;
            ASSERT_TRUE(SameBits(got.normal, want.normal) && SameBits(got.pointA, want.pointA)) << f.name << " pose " << n;
            if (want.edge)
                ASSERT_TRUE(SameBits(got.pointB, want.pointB)) << f.name << " pose " << n;
        }
        // The poses reach what they are there for: tilted resting pairs are decided now by a
        // face and now by an edge axis, as the pile's are; level ones always by the face, its
        // crossed edges' axes tying with it; the wider families also part.
        EXPECT_EQ(apart > 0, f.apart) << f.name;
        EXPECT_EQ(byFace > 0, f.byFace) << f.name;
        EXPECT_EQ(byEdge > 0, f.byEdge) << f.name;
    }
}

TEST(CylinderCylinder, ParallelAxesExactlyTwoRadiiApartDoNotTouch)
{
    PHprimitive a = Prim(MM_CYLINDER, 1, 2), b = Prim(MM_CYLINDER, 0.5f, 2);
    PHclosestPoints c{};
    MAm4 wa = At(0, 0, 0), wb = At(1.5f, 0, 0);
    EXPECT_EQ(GetCylinderPenetration(&a, &b, &wa, &wb, &c), 0);
    wb = At(1.4f, 0, 0);
    ASSERT_EQ(GetCylinderPenetration(&a, &b, &wa, &wb, &c), 1);
    EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    ExpectVec(c.normal, -1, 0, 0);
}

TEST(CylinderCylinder, StackedOnTheirCaps)
{
    PHprimitive a = Prim(MM_CYLINDER, 1, 1), b = Prim(MM_CYLINDER, 1, 1);
    PHclosestPoints c{};
    MAm4 wa = At(0, 1.9f, 0), wb = At(0, 0, 0);
    ASSERT_EQ(GetCylinderPenetration(&a, &b, &wa, &wb, &c), 1);
    EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    ExpectVec(c.normal, 0, 1, 0);
}

TEST(CylinderCylinder, CrossedAxesTouchOnTheirSides)
{
    PHprimitive a = Prim(MM_CYLINDER, 1, 3), b = Prim(MM_CYLINDER, 1, 3);
    PHclosestPoints c{};
    MAm4 wa = Turned(2, 90, 0, 1.9f, 0), wb = Turned(0, 90, 0, 0, 0); // along x above one along z
    ASSERT_EQ(GetCylinderPenetration(&a, &b, &wa, &wb, &c), 1);
    EXPECT_NEAR(c.depth, 0.1f, 1e-4f);
    ExpectVec(c.normal, 0, 1, 0);
}

TEST(PointToBox, FaceEdgeCornerAndInside)
{
    PHprimitive box = Prim(MM_BOX, 1, 1, 1);
    MAm4 w = At(10, 0, 0);
    struct Case {
        MAv3 point;
        float depth;
        MAv3 normal;
    };
    const float s3 = 1.0f / std::sqrt(3.0f), s2 = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {MAv3(13, 0, 0), 2.0f, MAv3(1, 0, 0)},
        {MAv3(10, -3.5f, 0.5f), 2.5f, MAv3(0, -1, 0)},
        {MAv3(12, 2, 0), std::sqrt(2.0f), MAv3(s2, s2, 0)},
        {MAv3(12, 2, -2), std::sqrt(3.0f), MAv3(s3, s3, -s3)},
        {MAv3(10.8f, 0.1f, 0), -0.2f, MAv3(1, 0, 0)}, // inside: its nearest face
    };
    for (const Case& c : cases) {
        PHclosestPoints out{};
        MAv3 p = c.point;
        GetShortestDistanceToBox(&box, &w, &p, &out);
        EXPECT_NEAR(out.depth, c.depth, 1e-5f) << c.point[0] << "," << c.point[1];
        ExpectVec(out.normal, c.normal[0], c.normal[1], c.normal[2]);
    }
}

TEST(SphereSphere, DepthNormalAndPoints)
{
    PHprimitive a = Prim(MM_SPHERE, 1), b = Prim(MM_SPHERE, 1);
    PHclosestPoints c{};
    MAm4 wa = At(1.5f, 0, 0), wb = At(0, 0, 0);
    ASSERT_EQ(GetSpherePenetration(&a, &b, &wa, &wb, &c), 1);
    EXPECT_FLOAT_EQ(c.depth, 0.5f);
    ExpectVec(c.normal, 1, 0, 0);
    ExpectVec(c.pointA, 0.5f, 0, 0);
    ExpectVec(c.pointB, 1, 0, 0);
    wa = At(2, 0, 0);
    EXPECT_EQ(GetSpherePenetration(&a, &b, &wa, &wb, &c), 0);
    // Coincident centres: a defined normal, not NaN.
    wa = At(0, 0, 0);
    ASSERT_EQ(GetSpherePenetration(&a, &b, &wa, &wb, &c), 1);
    ExpectVec(c.normal, 0, 1, 0);
    EXPECT_FLOAT_EQ(c.depth, 2.0f);
}

TEST(BoxSphere, RegionsOfTheBox)
{
    PHprimitive box = Prim(MM_BOX, 1, 1, 1), ball = Prim(MM_SPHERE, 1);
    MAm4 wb = Turned(1, 30, 5, 0, 0); // the box turned about y: results follow its axes
    struct Case {
        MAv3 local;
        int count;
        float depth;
        MAv3 localNormal;
    };
    const float s3 = 1.0f / std::sqrt(3.0f);
    const Case cases[] = {
        {MAv3(0, 1.5f, 0), 1, 0.5f, MAv3(0, -1, 0)},
        {MAv3(0, 2.5f, 0), 0, 0, MAv3(0, 0, 0)},
        {MAv3(0.3f, 0.1f, 0.2f), 1, 1.7f, MAv3(-1, 0, 0)}, // inside: out through an x face
        {MAv3(-0.3f, 0.5f, 0.2f), 1, 1.7f, MAv3(1, 0, 0)},
        {MAv3(1.5f, 1.5f, 1.5f), 1, 1.0f - std::sqrt(0.75f), MAv3(-s3, -s3, -s3)},
        {MAv3(1 + 1e-6f, 1 + 1e-6f, 1 + 1e-6f), 0, 0, MAv3(0, 0, 0)}, // on the corner itself
    };
    for (const Case& c : cases) {
        const MAv3 world = MAv3(wb[3]) + MAv3(wb[0]) * c.local[0] + MAv3(wb[1]) * c.local[1] + MAv3(wb[2]) * c.local[2];
        MAm4 ws = At(world[0], world[1], world[2]);
        PHclosestPoints out{};
        ASSERT_EQ(GetBoxSpherePenetration(&box, &ball, &wb, &ws, &out), c.count) << c.local[0] << "," << c.local[1];
        if (!c.count)
            continue;
        EXPECT_NEAR(out.depth, c.depth, 1e-5f);
        const MAv3 n = MAv3(wb[0]) * c.localNormal[0] + MAv3(wb[1]) * c.localNormal[1] + MAv3(wb[2]) * c.localNormal[2];
        ExpectVec(out.normal, n[0], n[1], n[2]);
        const MAv3 surface = world + out.normal * 1.0f;
        ExpectVec(out.pointA, surface[0], surface[1], surface[2]);
    }
}

TEST(CylinderSphere, CapSideAndRim)
{
    PHprimitive cyl = Prim(MM_CYLINDER, 1, 1), ball = Prim(MM_SPHERE, 0.5f);
    MAm4 wc = At(0, 0, 0);
    struct Case {
        MAv3 centre;
        int count;
        float depth;
        MAv3 normal;
    };
    const Case cases[] = {
        {MAv3(0, 1.4f, 0), 1, 0.1f, MAv3(0, -1, 0)},      // resting on the top cap
        {MAv3(0.5f, -1.3f, 0), 1, 0.2f, MAv3(0, 1, 0)},   // under the bottom cap
        {MAv3(1.4f, 0, 0), 1, 0.1f, MAv3(-1, 0, 0)},      // against the side
        {MAv3(1.2f, 1.2f, 0), 0, 0, MAv3(0, 0, 0)},       // beyond the cap, outside its radius: the rim is missed
        {MAv3(0.2f, 0.9f, 0), 1, 0.6f, MAv3(0, -1, 0)},   // inside, nearer the cap
        {MAv3(0.9f, 0.1f, 0), 1, 0.6f, MAv3(-1, 0, 0)},   // inside, nearer the side
    };
    for (const Case& c : cases) {
        MAm4 ws = At(c.centre[0], c.centre[1], c.centre[2]);
        PHclosestPoints out{};
        ASSERT_EQ(GetCylinderSpherePenetration(&cyl, &ball, &wc, &ws, &out), c.count) << c.centre[0] << "," << c.centre[1];
        if (!c.count)
            continue;
        EXPECT_NEAR(out.depth, c.depth, 1e-5f);
        ExpectVec(out.normal, c.normal[0], c.normal[1], c.normal[2]);
    }
}

TEST(BoxCylinder, BoxFlatOnTheCapTakesItsOwnFace)
{
    PHprimitive box = Prim(MM_BOX, 1, 0.5f, 1), cyl = Prim(MM_CYLINDER, 1, 1);
    MAm4 wb = At(0.2f, 1.4f, 0.1f), wc = At(0, 0, 0);
    PHclosestPoints c{};
    ASSERT_EQ(GetBoxCylinderPenetration(&box, &cyl, &wb, &wc, &c), 1);
    EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    ExpectVec(c.normal, 0, 1, 0);
    ExpectVec(c.pointA, 0, 1, 0); // the centre of the top cap
}

TEST(BoxCylinder, AgainstTheSideAndClear)
{
    PHprimitive box = Prim(MM_BOX, 0.5f, 0.5f, 0.5f), cyl = Prim(MM_CYLINDER, 1, 1);
    MAm4 wc = At(0, 0, 0);
    MAm4 wb = At(1.4f, 0, 0);
    PHclosestPoints c{};
    ASSERT_EQ(GetBoxCylinderPenetration(&box, &cyl, &wb, &wc, &c), 1);
    EXPECT_NEAR(c.depth, 0.1f, 1e-4f);
    EXPECT_GT(c.normal[0], 0.99f);
    // Bounding spheres overlap, the shapes do not.
    wc = Turned(0, 20, 0, 0, 0);
    wb = At(1.8f, 0, 0);
    EXPECT_EQ(GetBoxCylinderPenetration(&box, &cyl, &wb, &wc, &c), 0);
    wb = Turned(2, 45, 1.75f, 1.75f, 0);
    EXPECT_EQ(GetBoxCylinderPenetration(&box, &cyl, &wb, &wc, &c), 0);
}

TEST(Lines, ThroughABox)
{
    MAv3 half(1, 2, 3), dir(1, 0, 0), normal;
    float in = 0, out = 0;
    MAv3 origin(-5, 0, 0);
    ASSERT_EQ(ClipLineToBox(&half, &origin, &dir, &in, &out, &normal), 1);
    EXPECT_FLOAT_EQ(in, 4);
    EXPECT_FLOAT_EQ(out, 6);
    ExpectVec(normal, -1, 0, 0);
    origin = MAv3(-5, 3, 0);
    EXPECT_EQ(ClipLineToBox(&half, &origin, &dir, &in, &out, &normal), 0);
    MAv3 slanted(1, 1, 0);
    origin = MAv3(-5, -5, 0);
    ASSERT_EQ(ClipLineToBox(&half, &origin, &slanted, &in, &out, &normal), 1);
    EXPECT_FLOAT_EQ(in, 4);
    EXPECT_FLOAT_EQ(out, 6);
}

TEST(Lines, AlongAndAcrossACylinder)
{
    MAv3 dims(1, 2, 0), normal;
    float in = 0, out = 0;
    MAv3 origin(0.5f, -5, 0), up(0, 1, 0);
    ASSERT_EQ(ClipLineToCylinder(&dims, &origin, &up, &in, &out, &normal), 1);
    EXPECT_FLOAT_EQ(in, 3);
    EXPECT_FLOAT_EQ(out, 7);
    ExpectVec(normal, 0, -1, 0);
    origin = MAv3(1.5f, -5, 0);
    EXPECT_EQ(ClipLineToCylinder(&dims, &origin, &up, &in, &out, &normal), 0);
    MAv3 across(-1, 0, 0);
    origin = MAv3(5, 0.5f, 0);
    ASSERT_EQ(ClipLineToCylinder(&dims, &origin, &across, &in, &out, &normal), 1);
    EXPECT_FLOAT_EQ(in, 4);
    EXPECT_FLOAT_EQ(out, 6);
    ExpectVec(normal, 1, 0, 0);
}

TEST(Lines, SpheresAreNeverHit)
{
    MAv3 dims(1, 0, 0), origin(-5, 0, 0), dir(1, 0, 0), normal(7, 7, 7);
    float in = 9, out = 9;
    EXPECT_EQ(ClipLineToSphere(&dims, &origin, &dir, &in, &out, &normal), 0);
    EXPECT_EQ(in, 9.0f);
}

} // namespace
