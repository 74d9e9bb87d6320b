// The speedometer: the needle easing towards the car's speed, the dial, the three digits, the
// needle's quad, the pressure bars' alpha test and colours, and what is left out without a car,
// overlays, the input object or a material.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "HudFixture.h"
#include "Mission/Mission.h"
#include "Mission/Speedo.h"
#include "System/OverlayTexture.h"

using namespace kvtest;

namespace {

constexpr float kPi = 3.14159265f;
float MetresPerSecond(float mph) { return mph / gs_fSpeedoMph; }

class SpeedoTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        player = std::make_unique<HudCar>();
    }
    std::unique_ptr<HudCar> player;
};

const Sprite* FindSprite(Material* m, int nth = 0) {
    for (const Sprite& s : g_Hud.sprites)
        if (s.material == m && nth-- == 0) return &s;
    return nullptr;
}

TEST_F(SpeedoTest, TheNeedleEasesTowardsTheSpeedByAFactorOfNinePerTen) {
    CSpeedo speedo;
    player->SetSpeed(-MetresPerSecond(45.0f)); // reversing reads the same
    for (int n = 1; n <= 40; ++n) {
        speedo.OnUpdate();
        float expected = kPi / 4 * (1.0f - std::pow(0.9f, float(n)));
        EXPECT_NEAR(speedo.m_fNeedleAngle, expected, 1e-4f) << n;
    }
    speedo.ResetNeedle();
    EXPECT_EQ(speedo.m_fNeedleAngle, 0.0f);
    // Beyond 90 mph the needle stops at full scale.
    player->SetSpeed(MetresPerSecond(120.0f));
    for (int n = 0; n < 300; ++n) speedo.OnUpdate();
    EXPECT_NEAR(speedo.m_fNeedleAngle, kPi / 2, 1e-4f);
    // Without a player car it stays where it is.
    gs_pPlayerCar = nullptr;
    player->SetSpeed(0.0f);
    speedo.OnUpdate();
    EXPECT_NEAR(speedo.m_fNeedleAngle, kPi / 2, 1e-4f);
}

TEST_F(SpeedoTest, DialAndThreeDigitsOfTheSpeed) {
    struct Case {
        float mph;
        int digits[3];
    } cases[] = {{0.0f, {0, 0, 0}}, {7.5f, {0, 0, 7}}, {57.9f, {0, 5, 7}}, {120.2f, {1, 2, 0}}, {2000.0f, {9, 9, 9}}};
    for (const Case& c : cases) {
        g_Hud.Clear();
        player->SetSpeed(MetresPerSecond(c.mph));
        CSpeedo speedo;
        speedo.OnRender();
        const Sprite* dial = FindSprite(Overlay(8));
        ASSERT_NE(dial, nullptr);
        EXPECT_EQ(PixelsOf(*dial), (Rect{379, 310, 635, 438}));
        EXPECT_EQ(dial->vertex[1].uv.u, 16 * 256 + 8);
        EXPECT_EQ(dial->vertex[1].uv.v, 16 * 128 + 8);
        EXPECT_EQ(dial->colour.red, 128);
        for (int i = 0; i < 3; ++i) {
            const Sprite* d = FindSprite(Overlay(3), i);
            ASSERT_NE(d, nullptr);
            int x = 539 + 28 * i;
            EXPECT_EQ(PixelsOf(*d), (Rect{x, 386, x + 32, 422})) << c.mph;
            EXPECT_EQ(d->vertex[0].uv.v, 16 * 36 * c.digits[i] + 8) << c.mph << " digit " << i;
            EXPECT_EQ(d->vertex[1].uv.v, 16 * 36 * (c.digits[i] + 1) - 24);
            EXPECT_EQ(d->vertex[1].uv.u, 16 * 31 + 8);
            EXPECT_EQ(d->colour.red, 127);
        }
    }
}

TEST_F(SpeedoTest, TheNeedleQuadSpansTheOuter32PixelsOfTheRadius) {
    CSpeedo speedo;
    // Angle 0 points left from the pivot (585, 420): the tip at x = 479, 5 pixels either side.
    speedo.OnRender();
    ASSERT_EQ(g_Hud.quads.size(), 1u);
    const Quad& q = g_Hud.quads[0];
    EXPECT_EQ(q.material, Overlay(4));
    struct V {
        int x, y, u, v;
    } atZero[4] = {{479 * 16, 425 * 16, 8, 152}, {511 * 16, 425 * 16, 504, 152}, {479 * 16, 415 * 16, 8, 8},
                   {511 * 16, 415 * 16, 504, 8}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.vertex[i].xyz.x, atZero[i].x) << i;
        EXPECT_EQ(q.vertex[i].xyz.y, atZero[i].y) << i;
        EXPECT_EQ(q.vertex[i].uv.u, atZero[i].u) << i;
        EXPECT_EQ(q.vertex[i].uv.v, atZero[i].v) << i;
        EXPECT_EQ(q.vertex[i].xyz.z, 0xFFFFFFFFu);
    }
    // Any angle: (Px + r c + t s, Py + r s - t c) with c = -cos, s = -sin, truncated to sixteenths.
    for (float a : {0.3f, kPi / 4, 1.2f, kPi / 2}) {
        g_Hud.Clear();
        speedo.m_fNeedleAngle = a;
        speedo.OnRender();
        ASSERT_EQ(g_Hud.quads.size(), 1u);
        const double c = -std::cos(double(a)), s = -std::sin(double(a));
        const double rt[4][2] = {{106, 5}, {74, 5}, {106, -5}, {74, -5}};
        for (int i = 0; i < 4; ++i) {
            double x = 585 + rt[i][0] * c + rt[i][1] * s, y = 420 + rt[i][0] * s - rt[i][1] * c;
            EXPECT_NEAR(g_Hud.quads[0].vertex[i].xyz.x, std::trunc(x * 16), 1.0) << a << " " << i;
            EXPECT_NEAR(g_Hud.quads[0].vertex[i].xyz.y, std::trunc(y * 16), 1.0) << a << " " << i;
        }
    }
}

TEST_F(SpeedoTest, PressureBarsRevealTheirGradientByAnAlphaTest) {
    player->SetInput(true);
    struct Case {
        float value;
        int level; // truncate(value x 119)
        bool max;
    } cases[] = {{0.0f, 0, false}, {0.5f, 59, false}, {0.98f, 116, false}, {0.99f, 117, true}, {1.0f, 119, true}};
    for (const Case& brake : cases) {
        const Case& accel = cases[4 - (&brake - cases)];
        g_Hud.Clear();
        player->SetBars(brake.value, accel.value);
        CSpeedo speedo;
        speedo.OnRender();
        const Sprite* mask = FindSprite(Overlay(13));
        const Sprite* b = FindSprite(Overlay(14));
        const Sprite* g = FindSprite(Overlay(15));
        ASSERT_TRUE(mask && b && g);
        EXPECT_EQ(PixelsOf(*mask), (Rect{506, 309, 634, 437}));
        EXPECT_EQ(mask->vertex[1].uv.u, 16 * 127 + 8);
        EXPECT_EQ(PixelsOf(*b), (Rect{507, 309, 635, 437})) << "one pixel further right";
        EXPECT_EQ(PixelsOf(*g), (Rect{506, 309, 634, 437}));
        EXPECT_TRUE(mask < b && b < g) << "mask, brake, accelerator";
        ASSERT_EQ(g_Hud.registers.size(), 2u);
        EXPECT_EQ(g_Hud.registers[0].material, Overlay(14));
        EXPECT_EQ(g_Hud.registers[0].address, 0x47u);
        EXPECT_EQ(g_Hud.registers[0].value, 0x5000Du | uint64_t(127 - brake.level) << 4) << brake.value;
        EXPECT_EQ(g_Hud.registers[1].material, Overlay(15));
        EXPECT_EQ(g_Hud.registers[1].value, 0x5000Du | uint64_t(127 - accel.level) << 4) << accel.value;
        RGBA bc = brake.max ? gs_rgbaMax : gs_rgbaBrake, gc = accel.max ? gs_rgbaMax : gs_rgbaAcceleration;
        EXPECT_EQ(b->colour.red, bc.red) << brake.value;
        EXPECT_EQ(b->colour.green, bc.green) << brake.value;
        EXPECT_EQ(g->colour.green, gc.green) << accel.value;
        EXPECT_EQ(g->colour.alpha, gc.alpha) << accel.value;
    }
}

TEST_F(SpeedoTest, MissingPiecesLeaveOutOnlyTheirElement) {
    CSpeedo speedo;
    // No input object: no mask and no bars.
    speedo.OnRender();
    EXPECT_EQ(FindSprite(Overlay(13)), nullptr);
    EXPECT_TRUE(g_Hud.registers.empty());
    EXPECT_EQ(g_Hud.sprites.size(), 4u) << "dial and three digits";
    // Without a car or overlays nothing at all.
    player->SetInput(true);
    g_Hud.Clear();
    gs_pPlayerCar = nullptr;
    speedo.OnRender();
    gs_pPlayerCar = &player->car;
    EnableOverlays(FALSE);
    speedo.OnRender();
    EnableOverlays(TRUE);
    EXPECT_TRUE(g_Hud.sprites.empty() && g_Hud.quads.empty());
    // Materials 0 ... 12: the dial, digits and needle, but no mask, so no bars.
    LoadOverlays(13);
    CSpeedo partial;
    partial.OnRender();
    EXPECT_EQ(g_Hud.sprites.size(), 4u);
    EXPECT_EQ(g_Hud.quads.size(), 1u);
    // Materials 0 ... 7: no dial, so nothing this frame, and again next frame.
    LoadOverlays(8);
    g_Hud.Clear();
    CSpeedo none;
    none.OnRender();
    none.OnRender();
    EXPECT_TRUE(g_Hud.sprites.empty() && g_Hud.quads.empty());
}

TEST_F(SpeedoTest, EachMissionBeginsWithTheNeedleAtRest) {
    // The mission's own speedometer, seen through what it draws: the needle's tip corners
    // (r = 106, t = +-5) lie at 479 across at rest and rise as it turns.
    CMission* mission = CMission::GetInstance();
    auto tipX = [&] {
        g_Hud.Clear();
        mission->OnRender2D(nullptr);
        EXPECT_EQ(g_Hud.quads.size(), 1u);
        return g_Hud.quads.empty() ? 0 : g_Hud.quads[0].vertex[0].xyz.x / 16;
    };
    player->SetSpeed(MetresPerSecond(45.0f));
    for (int n = 0; n < 30; ++n) mission->OnUpdate();
    EXPECT_GT(tipX(), 500) << "a quarter turn on the way";
    mission->Begin();
    EXPECT_EQ(tipX(), 479);
}

TEST_F(SpeedoTest, BarValuesOutsideTheirRangeAreAProgrammingError) {
    // The car clamps what it reports, so only a wrong caller gets here.
    CSpeedo speedo;
    EXPECT_DEBUG_DEATH(speedo.RenderBar(Overlay(15), 1.5f, 506, 309, gs_rgbaAcceleration), "1>=fValue");
    EXPECT_DEBUG_DEATH(speedo.RenderBar(Overlay(14), -0.5f, 507, 309, gs_rgbaBrake), "0<=fValue");
}

} // namespace
