// Convexity records built at mmEnd: counts, closed edges, outward faces, the support point.
#include "physics/model/mmBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds models with convexity records switched on and checks the triangle mesh that mmEnd derives
// from the solids. The capability has to be enabled before mmBegin, so the fixture does it
// straight after mmInit. Each test then reads the record of the latest model, either as a mesh of
// vertices, edges and faces or through the support-point query.
struct Convexity : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(mmInit(), MM_NO_ERROR);
        mmEnable(MM_CAP_CONVEXITY);
    }
    void TearDown() override { mmDestroy(); }
};

// Every edge has two faces and every face normal points away from the solid's centre.
void ExpectClosedAndOutward(PHconvexity* c, const MAv3& centre)
{
    for (int i = 0; i < c->edgeCount; ++i) {
        EXPECT_NE(c->edges[i].faces[0], nullptr);
        EXPECT_NE(c->edges[i].faces[1], nullptr) << "edge " << i << " is open";
    }
    for (int i = 0; i < c->faceCount; ++i) {
        const PHface& f = c->faces[i];
        EXPECT_NEAR(f.normal.length(), 1.0f, 1e-5f);
        EXPECT_GT(f.normal.dot(f.a->position - centre), 0.0f) << "face " << i << " winds inwards";
        // The face plane is normal . x + offset = 0. For the box centred at x = 1 with half width
        // 1, the +x face lies at x = 2 and its offset is -2.
        EXPECT_NEAR(f.offset, -f.normal.dot(f.a->position), 1e-5f);
    }
}

TEST_F(Convexity, BoxCylinderAndSphereCounts)
{
    struct Case {
        int kind;
        int vertices, faces, edges;
    };
    // In a closed triangle mesh each edge is shared by two faces, so edges = faces * 3 / 2: 12
    // gives 18 and 96 gives 144. A sphere adds no mesh, yet its model still gets a record.
    for (const Case c : {Case{MM_BOX, 8, 12, 18}, Case{MM_CYLINDER, 50, 96, 144}, Case{MM_SPHERE, 0, 0, 0}}) {
        // Keeps each solid centred on (1, 2, 3), the centre passed to the check; otherwise the
        // translations would pile up.
        mmLoadIdentity();
        mmTranslate(1, 2, 3);
        mmBegin(MM_MODE_SOLIDS);
        if (c.kind == MM_BOX)
            mmSolidBox(2, 4, 6);
        else if (c.kind == MM_CYLINDER)
            mmSolidCylinder(1, 2);
        else
            mmSolidSphere(1);
        mmEnd();
        PHconvexity* record = mmCurrentConvexity();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->vertexCount, c.vertices);
        EXPECT_EQ(record->faceCount, c.faces);
        EXPECT_EQ(record->edgeCount, c.edges);
        EXPECT_EQ(record->edgeCapacity, c.edges);
        ExpectClosedAndOutward(record, MAv3(1, 2, 3));
        if (c.kind == MM_SPHERE) {
            EXPECT_EQ(record->boundingRadius, 0.0f);
        }
    }
    EXPECT_EQ(mmGetError(), MM_NO_ERROR);
}

TEST_F(Convexity, BoxFacesLieOnItsAxes)
{
    mmBegin(MM_MODE_SOLIDS);
    mmSolidBox(2, 2, 2);
    mmEnd();
    PHconvexity* c = mmCurrentConvexity();
    for (int i = 0; i < c->faceCount; ++i) {
        const MAv3 n = c->faces[i].normal;
        // For a unit normal this sum is 1 only along an axis; a diagonal such as (0.707, 0.707, 0)
        // gives 1.41.
        EXPECT_NEAR(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]), 1.0f, 1e-6f);
    }
}

TEST_F(Convexity, TheBoundingPrimitiveIsSkipped)
{
    mmBegin(MM_MODE_SOLIDS);
    mmSolidBox(1, 1, 1);
    mmTranslate(3, 0, 0);
    mmSolidCylinder(1, 1);
    mmEnd();
    // Box plus cylinder, 8 + 50. The enclosing box in front of them would add another 8 if it were
    // not skipped.
    EXPECT_EQ(mmCurrentConvexity()->vertexCount, 58);
    EXPECT_EQ(mmCurrentConvexity()->faceCount, 108);
    EXPECT_EQ(mmCurrentConvexity()->edgeCount, 162);
}

TEST_F(Convexity, SupportPointIsTheFirstFurthestVertex)
{
    mmBegin(MM_MODE_SOLIDS);
    mmSolidBox(2, 2, 2);
    mmEnd();
    PHconvexity* c = mmCurrentConvexity();
    for (const MAv3 d : {MAv3(1, 0, 0), MAv3(0, -1, 0), MAv3(0, 0, 1), MAv3(1, 1, 1)}) {
        MAv3* out = nullptr;
        MAv3 dir = d;
        convexityGJKsupportPointGet(&out, c, &dir);
        // Several corners tie along an axis, and the strict comparison keeps the lowest index,
        // which the query must match.
        int first = 0;
        for (int i = 1; i < c->vertexCount; ++i)
            if (c->vertices[i].position.dot(d) > c->vertices[first].position.dot(d))
                first = i;
        EXPECT_EQ(out, &c->vertices[first].position);
        // Axis directions reach 1, the half extent; (1, 1, 1) reaches the corner at 1 + 1 + 1.
        EXPECT_FLOAT_EQ(out->dot(d), d[0] + d[1] + d[2] == 1.0f || d[0] + d[1] + d[2] == -1.0f ? 1.0f : 3.0f);
    }
    PHconvexity empty{};
    // Starts as a non-null dummy, so the null below must have been written by the call.
    MAv3* out = reinterpret_cast<MAv3*>(1);
    MAv3 dir(1, 0, 0);
    convexityGJKsupportPointGet(&out, &empty, &dir);
    EXPECT_EQ(out, nullptr);
}

} // namespace
