// Sun glare: where the sun's point lands on the 512 x 512 grid decides whether anything is drawn
// and how strongly the halo shows; the glare and the halo's four mirrored quadrants sit around
// that point in 1/16 pixel of the 640 x 448 screen. The light directions are made here from the
// grid point each case wants, through the camera the renderer uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "RendererRig.h"
#include "SfxPixels.h"
#include "SfxSunPixels.h"
#include "SfxTestSet.h"
#include "Renderer/Camera.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Substance.h"
#include "Sfx/SfxSun.h"
#include "tsc/SfxSet.h"

namespace {

using kvtest::Glow;
using kvtest::kFov;
using kvtest::Rgb;
using kvtest::RgbOf;

class SfxSunTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(0);
        FrameData& f = renderer_m().frameData;
        f.worldToCamera = MAm4::CreateIdentity(); // at the origin looking along +z
        calculateCameraToScreen(&f.cameraToScreen, kFov, 4.0f / 3.0f, 512, 512);
        std::string error;
        m_sun.m_pTSC = kvtest::LoadTestSet(tsc::SfxSet(), error);
        ASSERT_NE(m_sun.m_pTSC, nullptr) << error;
    }
    // The light direction whose sun point lands at (fX, fY) on the grid, in front of the camera
    // (or behind it, ahead = -1).
    static void Aim(float fX, float fY, float ahead = 1.0f) {
        const float s = 256.0f / std::tan(kFov / 2.0f);
        const float dx = (256.0f - fX) / s, dy = (256.0f - fY) / (s * 4.0f / 3.0f) / 0.7f;
        renderer_m().frameData.globalLightDirection = MAv4(dx * ahead, dy * ahead, ahead, 0.0f);
    }
    CSfxSun m_sun{nullptr};
};

TEST_F(SfxSunTest, TheHaloFadesTowardsTheEdgesAndTheGlareNever) {
    struct Case {
        const char* what;
        float fX, fY;
        int alpha;
    };
    const Case cases[] = {
        {"centre", 256, 256, 128},          {"left edge, upper half", 1, 100, 80},
        {"right edge, upper half", 511, 100, 0}, {"left edge, lower half", 1, 400, 0},
        {"right edge, lower half", 511, 400, 0}, {"bottom edge", 256, 511, 0},
        {"lower half, nearer the bottom", 256, 300, 106}, {"upper half, right of centre", 384, 50, 64},
    };
    for (const Case& c : cases) {
        Aim(c.fX, c.fY);
        OccludedSprite s[CSfxSun::kSprites];
        ASSERT_EQ(m_sun.MakeSprites(s), CSfxSun::kSprites) << c.what;
        EXPECT_EQ(s[0].material, materialFromTsc(m_sun.m_pTSC, tsc::kSfxGlare));
        EXPECT_EQ(s[1].material, materialFromTsc(m_sun.m_pTSC, tsc::kSfxFlare));
        EXPECT_EQ(s[0].colour.alpha, 114) << c.what;
        EXPECT_EQ(s[0].colour.red, 238);
        EXPECT_EQ(s[0].colour.green, 123);
        EXPECT_EQ(s[0].colour.blue, 60);
        for (int q = 1; q < 5; ++q) {
            EXPECT_NEAR(s[q].colour.alpha, c.alpha, 1) << c.what << " quadrant " << q;
            EXPECT_EQ(s[q].colour.red, 115);
            EXPECT_EQ(s[q].colour.green, 80);
            EXPECT_EQ(s[q].colour.blue, 16);
        }
    }
}

// The sun at grid (200, 160) is at screen pixel (250, 140): the glare a 19.2-pixel square
// centred there, each halo quadrant 128 pixels out from it, with the texture's corner (8, 8) at
// the sun; every sprite tests the sun's own point.
TEST_F(SfxSunTest, TheSpritesSitAroundTheSunsScreenPoint) {
    Aim(200.0f, 160.0f);
    OccludedSprite s[CSfxSun::kSprites];
    ASSERT_EQ(m_sun.MakeSprites(s), CSfxSun::kSprites);
    const int cx = 16 * 250, cy = 16 * 140;
    auto near = [](int got, int want) { return std::abs(got - want) <= 1; };
    EXPECT_TRUE(near(s[0].vertex[0].xyz.x, cx - 154) && near(s[0].vertex[0].xyz.y, cy - 154));
    EXPECT_TRUE(near(s[0].vertex[1].xyz.x, cx + 153) && near(s[0].vertex[1].xyz.y, cy + 153));
    EXPECT_EQ(s[0].vertex[1].uv.u, 1024);
    const int dir[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int q = 0; q < 4; ++q) {
        const OccludedSprite& h = s[1 + q];
        EXPECT_TRUE(near(h.vertex[0].xyz.x, cx) && near(h.vertex[0].xyz.y, cy)) << q;
        EXPECT_TRUE(near(h.vertex[1].xyz.x, cx + 2048 * dir[q][0]) && near(h.vertex[1].xyz.y, cy + 2048 * dir[q][1])) << q;
        EXPECT_EQ(h.vertex[0].uv.u, 8);
        EXPECT_EQ(h.vertex[1].uv.v, 2040);
    }
    for (const OccludedSprite& o : s) {
        EXPECT_TRUE(near(o.occluder.x, cx) && near(o.occluder.y, cy));
        EXPECT_EQ(o.occluder.z, s[0].occluder.z);
        EXPECT_GT(o.occluder.z, 0u);
    }
}

TEST_F(SfxSunTest, ASunBehindTheCameraOrOffTheGridDrawsNothing) {
    struct Case {
        const char* what;
        float fX, fY, ahead;
    };
    const Case cases[] = {{"behind", 256, 256, -1.0f}, {"in the camera's plane", 256, 256, 0.0f}, {"left of the grid", -5, 256, 1.0f},
                          {"right of the grid", 520, 256, 1.0f},  {"below the grid", 256, 530, 1.0f}};
    for (const Case& c : cases) {
        Aim(c.fX, c.fY, c.ahead);
        if (c.ahead == 0.0f) renderer_m().frameData.globalLightDirection = MAv4(0.3f, 0.0f, 0.0f, 0.0f);
        OccludedSprite s[CSfxSun::kSprites];
        EXPECT_EQ(m_sun.MakeSprites(s), 0) << c.what;
    }
    // Without its texture set (not read yet, or not on the disc) the sun draws nothing either.
    Aim(256, 256);
    m_sun.m_pTSC = nullptr;
    OccludedSprite s[CSfxSun::kSprites];
    EXPECT_EQ(m_sun.MakeSprites(s), 0);
}

// Drawn on the GS over a grey frame, with the glare and the flare as flat opaque white pictures so
// that every pixel a sprite covers gains its colour at its alpha: (C x A >> 7) + D per channel,
// at most 255. The sun's grid point is its pixel of the 512 x 512 frame (the 640 x 448 screen scaled
// onto it), so the glare covers +-7.68 x +-10.97 pixels of the frame around it and the halo
// +-102.4 x +-146.3; everything else stays grey.
class SfxSunDrawTest : public SfxSunTest {
protected:
    static constexpr uint32_t kGrey = 0x404040;
    void SetUp() override {
        kvtest::StartRendererOnGs(kGrey);
        std::string error;
        m_sun.m_pTSC = kvtest::LoadFlatSfxSet(error);
        ASSERT_NE(m_sun.m_pTSC, nullptr) << error;
    }
    std::vector<uint32_t> DrawSunAt(float fX, float fY) {
        clearFrameBuffer();
        startFrame_renderer();
        Aim(fX, fY);
        const MAm4 camera = MAm4::CreateIdentity();
        const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
        setPerFrameData_renderer(kFov, &camera, one, one, renderer_m().frameData.globalLightDirection);
        m_sun.Render();
        return kvtest::SendFrameAndRead();
    }
};

constexpr Rgb kGlareColour = {238, 123, 60}, kHaloColour = {115, 80, 16};

TEST_F(SfxSunDrawTest, TheGlareAndTheFadedHaloDrawAroundTheSunsPixelAndNowhereElse) {
    struct Case {
        float fX, fY;
        int fade;
    };
    // Inside both the halo's square and the frame; near the edges only the part on the frame.
    const Case cases[] = {{256, 256, 128}, {300, 200, 106}, {150, 180, 108}, {200, 300, 100},
                          {380, 350, 66},  {20, 100, 83},   {490, 480, 11}};
    enum Cover { kGlareAndHalo, kHalo };
    struct Sample {
        int dx, dy;
        Cover cover;
    };
    const Sample samples[] = {
        {3, 3, kGlareAndHalo},   {-3, 3, kGlareAndHalo}, {3, -3, kGlareAndHalo}, {-3, -3, kGlareAndHalo},
        {6, 9, kGlareAndHalo},   {-6, -9, kGlareAndHalo},
        {10, 3, kHalo},          {-10, -3, kHalo},       {3, 13, kHalo},         {-3, -13, kHalo},
        {40, 50, kHalo},         {-40, 50, kHalo},       {40, -50, kHalo},       {-40, -50, kHalo},
        {100, 143, kHalo},       {-100, 143, kHalo},     {100, -143, kHalo},     {-100, -143, kHalo},
    };
    const Rgb grey = RgbOf(kGrey);
    for (const Case& c : cases) {
        const std::vector<uint32_t> frame = DrawSunAt(c.fX, c.fY);
        const std::string where = "sun at " + std::to_string(int(c.fX)) + ", " + std::to_string(int(c.fY));
        for (const Sample& s : samples) {
            const int x = int(c.fX) + s.dx, y = int(c.fY) + s.dy;
            if (x < 0 || x >= 512 || y < 0 || y >= 512) continue;
            const Rgb under = s.cover == kGlareAndHalo ? Glow(kGlareColour, 114, grey) : grey;
            // The fade may land one either side of a whole number: at most 2 a channel.
            const Rgb want = Glow(kHaloColour, c.fade, under), got = RgbOf(frame[512 * y + x]);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], want[k], 2) << where << ", pixel " << x << ", " << y << " channel " << k;
        }
        int stray = 0;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const bool outside = std::fabs(x + 0.5f - c.fX) > 102.4f + 1.5f || std::fabs(y + 0.5f - c.fY) > 146.3f + 1.5f;
                stray += outside && frame[512 * y + x] != kGrey;
            }
        EXPECT_EQ(stray, 0) << where;
    }
}

// With the set's own flare the halo is one ring round the sun: the flare's picture is one
// quadrant of it, so each mirrored sprite draws a quarter and the four meet in one circle of
// kSfxFlareRing x 128 screen pixels (x 0.8 across the frame, x 512 / 448 down it). Along the row
// and the column through the sun the halo's colour is strongest there, on both sides, and nowhere
// else between the glare and the halo's edge comes near it.
TEST_F(SfxSunDrawTest, TheSetsFlareDrawsOneRingRoundTheSun) {
    std::string error;
    m_sun.m_pTSC = kvtest::LoadTestSet(tsc::SfxSet(), error);
    ASSERT_NE(m_sun.m_pTSC, nullptr) << error;
    const float fX = 256, fY = 256;
    const std::vector<uint32_t> frame = DrawSunAt(fX, fY);
    const int grey = int(kGrey & 0xFF);
    // How much redder than the grey the halo leaves a pixel (its colour's red is the strongest).
    auto red = [&](int x, int y) { return int(frame[512 * y + x] & 0xFF) - grey; };
    struct Axis {
        const char* what;
        int dx, dy;
        float ring, glare, edge; // in frame pixels from the sun's
    };
    const float r = tsc::kSfxFlareRing * 128.0f;
    const Axis axes[] = {{"right", 1, 0, r * 0.8f, 7.68f, 102.4f},
                         {"left", -1, 0, r * 0.8f, 7.68f, 102.4f},
                         {"down", 0, 1, r * 512.0f / 448.0f, 10.97f, 146.3f},
                         {"up", 0, -1, r * 512.0f / 448.0f, 10.97f, 146.3f}};
    for (const Axis& a : axes) {
        // Two pixels off the axis, clear of the seam between two quadrants.
        const int ox = a.dx == 0 ? 2 : 0, oy = a.dy == 0 ? 2 : 0;
        int peak = 0, at = 0;
        for (int d = int(a.glare) + 2; d < int(a.edge) - 1; ++d) {
            const int v = red(int(fX) + ox + a.dx * d, int(fY) + oy + a.dy * d);
            if (v > peak) peak = v, at = d;
        }
        EXPECT_NEAR(at, a.ring, 3.0f) << a.what;
        EXPECT_GE(peak, 20) << a.what;
        // The ring is the halo's own colour added to the grey: what it adds to each channel is in
        // the proportions of the halo's colour, not a grey of its own.
        {
            const int x = int(fX) + ox + a.dx * at, y = int(fY) + oy + a.dy * at;
            const Rgb got = RgbOf(frame[512 * y + x]);
            const float alpha = float(got[0] - grey) * 128.0f / float(kHaloColour[0]);
            for (size_t k = 1; k < 3; ++k)
                EXPECT_NEAR(got[k] - grey, kHaloColour[k] * alpha / 128.0f, 2.0f)
                    << a.what << ": the ring's pixel " << got[0] << ' ' << got[1] << ' ' << got[2] << ", channel " << k;
        }
        for (int d = int(a.glare) + 2; d < int(a.edge) - 1; ++d) {
            if (std::fabs(float(d) - a.ring) < 0.15f * a.ring) continue;
            EXPECT_LT(red(int(fX) + ox + a.dx * d, int(fY) + oy + a.dy * d), peak / 2) << a.what << ", " << d << " pixels out";
        }
    }
}

// Over a blue sky the ring adds the halo's warm colour to the sky, however faint the ring's edge:
// what a pixel gains over the sky, channel by channel, is the halo's colour x one alpha (the
// ring's picture at that pixel x the fade), so the ring shows warm where it shows at all, and
// never as a grey of the sky and the halo mixed.
TEST_F(SfxSunDrawTest, TheHalosRingAddsItsOwnColourToABlueSky) {
    constexpr uint32_t kSky = 0xE0A87F; // (127, 168, 224)
    kvtest::StartRendererOnGs(kSky);
    std::string error;
    m_sun.m_pTSC = kvtest::LoadTestSet(tsc::SfxSet(), error);
    ASSERT_NE(m_sun.m_pTSC, nullptr) << error;
    const Rgb sky = RgbOf(kSky);
    for (const float fX : {256.0f, 400.0f}) {
        const std::vector<uint32_t> frame = DrawSunAt(fX, 256.0f);
        int ringPixels = 0;
        // The row two pixels under the sun's, from past the glare to the halo's edge, rightwards.
        for (int d = 10; d < 100 && int(fX) + d < 512; ++d) {
            const Rgb got = RgbOf(frame[512 * 258 + int(fX) + d]);
            const int addedRed = got[0] - sky[0];
            if (addedRed < 8) continue; // where the ring's picture is (nearly) clear
            ++ringPixels;
            const float alpha = float(addedRed) * 128.0f / float(kHaloColour[0]);
            for (size_t k = 1; k < 3; ++k)
                EXPECT_NEAR(got[k] - sky[k], kHaloColour[k] * alpha / 128.0f, 2.0f)
                    << "sun at " << fX << ", " << d << " pixels right: " << got[0] << ' ' << got[1] << ' ' << got[2] << ", channel " << k;
        }
        EXPECT_GT(ringPixels, 4) << "sun at " << fX;
    }
}

} // namespace
