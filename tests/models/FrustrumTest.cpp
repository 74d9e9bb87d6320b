// The view frustum with no camera (the camera at the origin looking along +z): distances,
// planes, sphere classes on and across the planes, and the two debugging switches.
#include <gtest/gtest.h>

#include <cmath>

#include "System/Frustrum.h"

namespace {

class FrustrumTest : public testing::Test {
protected:
    void TearDown() override {
        EnableFrustrumCulling(TRUE);
        EnableCullAll(FALSE);
    }
};

TEST_F(FrustrumTest, DistanceFromTheFieldOfView) {
    CFrustrum f;
    f.Calculate(512, 448, 90.0f);
    EXPECT_FLOAT_EQ(f.GetDist(), 256.0f);
    f.CalculateFromDist(4080, 4080, 443.405f);
    EXPECT_FLOAT_EQ(f.GetDist(), 443.405f);
}

TEST_F(FrustrumTest, SpheresAgainstTheVolume) {
    CFrustrum f;
    f.CalculateFromDist(512, 256, 256.0f); // 90 degrees across, half that up and down
    // The side planes hold |x| <= z and |y| <= z / 2 (z > 0); s = r exactly is crossing.
    float edge = std::sqrt(0.5f); // the distance from (x, 0, 0) to the plane x = z is x * edge
    const struct {
        const char* name;
        MAv3 centre;
        float radius;
        int expected;
    } cases[] = {
        {"ahead, small", MAv3(0.0f, 0.0f, 100.0f), 1.0f, FRUSTRUM_INSIDE},
        {"ahead, wider than the cone", MAv3(0.0f, 0.0f, 100.0f), 60.0f, FRUSTRUM_CROSSING},
        {"behind", MAv3(0.0f, 0.0f, -100.0f), 1.0f, FRUSTRUM_OUTSIDE},
        {"far right", MAv3(300.0f, 0.0f, 100.0f), 10.0f, FRUSTRUM_OUTSIDE},
        {"far up", MAv3(0.0f, 80.0f, 100.0f), 10.0f, FRUSTRUM_OUTSIDE},
        {"centre on the right plane", MAv3(100.0f, 0.0f, 100.0f), 1.0f, FRUSTRUM_CROSSING},
        {"touching the right plane from outside", MAv3(110.0f, 0.0f, 100.0f), 10.0f * edge, FRUSTRUM_CROSSING},
        {"just clear of the right plane", MAv3(110.0f, 0.0f, 100.0f), 10.0f * edge * 0.99f, FRUSTRUM_OUTSIDE},
        {"at the camera", MAv3(0.0f, 0.0f, 0.0f), 0.5f, FRUSTRUM_CROSSING},
    };
    for (const auto& c : cases) EXPECT_EQ(f.IsSphereVisible(c.centre, c.radius), c.expected) << c.name;
}

TEST_F(FrustrumTest, PlanesAreUnitNormalsOutOfTheCone) {
    CFrustrum f;
    f.CalculateFromDist(512, 512, 256.0f);
    for (const CPlane& p : f.m_Frustrum) {
        EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(p.d, 0.0f);
        EXPECT_LT(p.c, 0.0f); // a point far ahead is inside every plane
    }
    EXPECT_GT(f.m_Frustrum[0].a, 0.0f); // left: +x side
    EXPECT_LT(f.m_Frustrum[1].a, 0.0f);
}

TEST_F(FrustrumTest, CullingSwitches) {
    CFrustrum f;
    f.CalculateFromDist(512, 512, 256.0f);
    MAv3 ahead(0.0f, 0.0f, 100.0f), behind(0.0f, 0.0f, -100.0f);
    EXPECT_EQ(EnableCullAll(TRUE), FALSE);
    EXPECT_TRUE(CullAllIsEnabled());
    EXPECT_EQ(f.IsSphereVisible(ahead, 1.0f), FRUSTRUM_OUTSIDE);
    EXPECT_EQ(EnableFrustrumCulling(FALSE), TRUE);
    EXPECT_FALSE(FrustrumCullingIsEnabled());
    EXPECT_EQ(f.IsSphereVisible(ahead, 1.0f), FRUSTRUM_CROSSING);
    EXPECT_EQ(f.IsSphereVisible(behind, 1.0f), FRUSTRUM_CROSSING);
    EnableCullAll(FALSE);
    EXPECT_EQ(f.IsSphereVisible(behind, 1.0f), FRUSTRUM_CROSSING);
    EnableFrustrumCulling(TRUE);
    EXPECT_EQ(f.IsSphereVisible(behind, 1.0f), FRUSTRUM_OUTSIDE);
}

} // namespace
