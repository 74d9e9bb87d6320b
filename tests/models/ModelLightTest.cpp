// The model routines' lighting equations on a surface turned every way against the light: the
// frame's global light (routines 6, 8, 10, 12, 24) and routine 14's three lights. A surface turned
// away from a light gets none of it (N.L is held at 0): it keeps the ambient colour and the alpha
// of an unlit face, never less, so a car on its roof is no darker than one in shade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "hw/vu1.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

namespace {

using vu::DrawVertex;
using vu::Vec4;

void Put(uint32_t q, float x, float y, float z, float w = 0.0f) {
    float* f = hw::vu1::DataMemory()[q].f;
    f[0] = x, f[1] = y, f[2] = z, f[3] = w;
}

Vec4 Unit(float x, float y, float z) {
    const float l = std::sqrt(x * x + y * y + z * z);
    return Vec4{{x / l, y / l, z / l, 0.0f}};
}

std::vector<DrawVertex> Vertices() {
    std::vector<DrawVertex> v(2);
    v[0].rgba[0] = 100, v[0].rgba[1] = 80, v[0].rgba[2] = 60, v[0].rgba[3] = 5;
    v[1].rgba[0] = 250, v[1].rgba[1] = 128, v[1].rgba[2] = 0, v[1].rgba[3] = 90;
    return v;
}

// Surface direction (the model's up axis) and light direction (towards the light), with N.L.
struct LightCase {
    const char* name;
    Vec4 surface, light;
    float dot;
};
const LightCase kCases[] = {
    {"facing the light", Unit(0, 1, 0), Unit(0, 1, 0), 1.0f},
    {"at 60 degrees", Unit(0, 1, 0), Unit(0, 1, std::sqrt(3.0f)), 0.5f},
    {"edge on", Unit(1, 0, 0), Unit(0, 1, 0), 0.0f},
    {"turned 120 degrees away", Unit(0, -1, 0), Unit(0, 1, std::sqrt(3.0f)), -0.5f},
    {"on its roof", Unit(0, -1, 0), Unit(0, 1, 0), -1.0f},
    {"on its roof under a low sun", Unit(0.6f, -0.8f, 0), Unit(-0.6f, 0.8f, 0), -1.0f},
};

TEST(ModelLight, TheGlobalLightHoldsNDotLAtZeroForSurfacesTurnedAway) {
    const float ambient[3] = {0.25f, 0.5f, 0.75f}, colour[3] = {1.0f, 0.5f, 0.25f};
    Put(vu::kAmbient, ambient[0], ambient[1], ambient[2]);
    Put(vu::kLightColour, colour[0], colour[1], colour[2]);
    for (const LightCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NEAR(c.surface[0] * c.light[0] + c.surface[1] * c.light[1] + c.surface[2] * c.light[2], c.dot, 1e-6f);
        Put(vu::kLightDirection, c.light[0], c.light[1], c.light[2]);
        std::vector<DrawVertex> v = Vertices();
        const std::vector<DrawVertex> before = v;
        vu::LightGlobal(v, c.surface, false);
        const float level = std::max(0.0f, c.dot);
        for (size_t i = 0; i < v.size(); ++i) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(v[i].rgba[k], std::min(255.0f, before[i].rgba[k] * (ambient[k] + level * colour[k])), 1e-3f)
                    << "vertex " << i << " channel " << k;
            EXPECT_EQ(v[i].rgba[3], float(0x61 + int(level * 30.0f))) << "vertex " << i;
        }
        // An always-lit model keeps its colours and alphas whatever the light.
        std::vector<DrawVertex> kept = Vertices();
        vu::LightGlobal(kept, c.surface, true);
        for (size_t i = 0; i < kept.size(); ++i)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(kept[i].rgba[k], before[i].rgba[k]);
    }
}

TEST(ModelLight, RoutineFourteensLightsEachHoldNDotLAtZero) {
    // Light 1 is the case's light; light 2 shines from the opposite side, so it lights exactly
    // what light 1 does not; light 3 is off (no colour, pointing nowhere). Colours in 0-128 units.
    constexpr uint32_t r = 100;
    const float ambient[3] = {32, 48, 64}, one[3] = {96, 64, 32}, two[3] = {16, 32, 8};
    Put(r + 0, one[0], one[1], one[2]);
    Put(r + 1, two[0], two[1], two[2]);
    Put(r + 2, 0, 0, 0);
    Put(r + 3, ambient[0], ambient[1], ambient[2]);
    Put(r + 6, 0, 0, 0);
    for (const LightCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Put(r + 4, c.light[0], c.light[1], c.light[2]);
        Put(r + 5, -c.light[0], -c.light[1], -c.light[2]);
        std::vector<DrawVertex> v = Vertices();
        const std::vector<DrawVertex> before = v;
        vu::LightThree(v, r, c.surface);
        const float l1 = std::max(0.0f, c.dot), l2 = std::max(0.0f, -c.dot);
        for (size_t i = 0; i < v.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                const float factor = ambient[k] + l1 * one[k] + l2 * two[k];
                EXPECT_NEAR(v[i].rgba[k], std::min(255.0f, before[i].rgba[k] * factor / 128.0f), 1e-3f)
                    << "vertex " << i << " channel " << k;
            }
            EXPECT_EQ(v[i].rgba[3], float(0x61 + int(std::min(1.0f, l1 + l2) * 30.0f))) << "vertex " << i;
        }
    }
}

} // namespace
