// The sun behind scenery: a wall (a level model written by the level writer, a 40 x 40 square
// stood up 60 units in front of the camera, or the same square grown to stand 400 units away, well
// short of the sun's 1,000) covers the middle of the frame, and the sun's point is put behind it
// or beside it in the open sky. The sun shows or hides as a whole, as its own point
// is seen or covered: behind the wall neither the glare nor any part of the halo is drawn, even
// where the halo's square reaches past the wall's edge into the sky; beside it the glare shows at
// full strength over the sky and the halo is laid over the wall as well as the sky. The glare and
// the flare are flat opaque white pictures here, so a pixel a sprite covers gains the sprite's
// colour at its alpha, (C x A >> 7) + D per channel, at most 255; the wall's place on the screen comes
// from its corners and the 60-degree view. Only the frame's lower half is judged: the frame's end
// halves the upper half into the rows shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Level/Level.h"
#include "Renderer/Renderer.h"
#include "SfxDiscFixture.h"
#include "SfxPixels.h"
#include "SfxSunPixels.h"
#include "SfxTestSet.h"
#include "Sfx/SfxSun.h"
#include "hw/clock.h"
#include "level/LevelWriter.h"
#include "tsc/SfxSet.h"

namespace {

using kvtest::Glow;
using kvtest::kFov;
using kvtest::Rgb;
using kvtest::RgbOf;

constexpr float kDepth = 60.0f, kHalf = 20.0f;
constexpr std::array<int, 3> kWall = {30, 60, 150};

// Lit by its ambient alone at full strength, so the wall draws in its own colour; the light's
// direction only places the sun.
class AimedRenderer : public CRenderer {
public:
    MAv4 direction;
    void PrepareGlobalLighting(MAv4* d, MAv4* c, MAv4* a) override {
        *d = direction;
        *c = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *a = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    }
};

class SfxSunOcclusionTest : public kvtest::SfxDiscTest {
protected:
    void SetUp() override {
        SfxDiscTest::SetUp();
        std::ostringstream o;
        o << "colour 0 " << kWall[0] << ' ' << kWall[1] << ' ' << kWall[2] << " 200\n";
        o << "model 0 0 0 30 1\n";
        o << "face 0 " << -kHalf << " 0 " << -kHalf << ' ' << -kHalf << " 0 " << kHalf << ' ' << kHalf << " 0 " << kHalf << ' '
          << kHalf << " 0 " << -kHalf << '\n';
        o << "node - 0 0 0 1 0\n";
        WriteArchive({{"levels\\Wall.lvl", kvlevel::Write(kvlevel::Parse(o.str()))}});
        ASSERT_TRUE(level.OpenLevel("Wall.lvl"));
        for (int polls = 0; !level.OnUpdateRead() && polls < 100000; ++polls) hw::Idle();
        ASSERT_TRUE(level.AssertValid());
        std::string error;
        sun.m_pTSC = kvtest::LoadFlatSfxSet(error);
        ASSERT_NE(sun.m_pTSC, nullptr) << error;
    }
    void TearDown() override {
        level.DestroyLevel();
        SfxDiscTest::TearDown();
    }

    // The wall grown by `grow` about the camera (the same picture, `grow` times as far), then the
    // sun whose point lands at (fX, fY) of the 512 x 512 grid.
    std::vector<uint32_t> Draw(float fX, float fY, float grow) {
        const float s = 256.0f / std::tan(kFov / 2.0f);
        AimedRenderer renderer;
        renderer.direction = MAv4((256.0f - fX) / s, (256.0f - fY) / (s * 4.0f / 3.0f) / 0.7f, 1.0f, 0.0f);
        renderer.SetFieldOfView(60.0f);
        renderer.EnableLighting(1);
        renderer.SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        clearFrameBuffer();
        startFrame_renderer();
        renderer.StartOfFrame();
        // Model x to the world's x, model z up, model y towards the camera.
        const float g = grow;
        static MAm4 s_standUp;
        s_standUp = MAm4(g, 0, 0, 0, 0, 0, -g, 0, 0, g, 0, 0, 0, 0, kDepth * g, 1);
        const MAm4& standUp = s_standUp;
        const MAv4 unit(1.0f, 1.0f, 1.0f, 0.0f);
        const NormalInstanceData data{&standUp, &unit, 0.0f, 1};
        addNormalInstance_renderer(level.GetModel(0)->rendererModel(), &data);
        sun.Render();
        return kvtest::SendFrameAndRead();
    }

    CLevel level;
    CSfxSun sun{nullptr};
};

TEST_F(SfxSunOcclusionTest, TheSunHidesWhollyBehindTheWallAndShowsWhollyBesideIt) {
    const float S = 256.0f / std::tan(kFov / 2.0f), SY = S * 4.0f / 3.0f;
    const float wallLeft = 256.0f - S * kHalf / kDepth, wallRight = 256.0f + S * kHalf / kDepth;
    const float wallBottom = 256.0f + SY * kHalf / kDepth; // its top is in the upper half
    // Clear of the wall's edges by two pixels, or clearly on it.
    auto onWall = [&](int x, int y) { return x + 0.5f > wallLeft + 2 && x + 0.5f < wallRight - 2 && y + 0.5f < wallBottom - 2; };
    auto offWall = [&](int x, int y) { return x + 0.5f < wallLeft - 2 || x + 0.5f > wallRight + 2 || y + 0.5f > wallBottom + 2; };
    const Rgb black = {0, 0, 0}, glare = {238, 123, 60}, halo = {115, 80, 16};
    struct Case {
        const char* what;
        float fX, fY;
        bool shows;
        float grow;
    };
    const Case cases[] = {
        {"behind the wall's middle", 256, 330, false, 1.0f},
        {"behind the wall near its edge, the halo reaching the sky", 380, 350, false, 1.0f},
        {"in the sky right of the wall, the halo reaching over it", 420, 350, true, 1.0f},
        {"in the sky below the wall, the halo reaching up over it", 256, 475, true, 1.0f},
        {"behind the far wall's middle", 256, 330, false, 400.0f / kDepth},
        {"behind the far wall near its edge", 380, 350, false, 400.0f / kDepth},
        {"in the sky right of the far wall", 420, 350, true, 400.0f / kDepth},
    };
    ASSERT_TRUE(wallLeft < 380 && 380 < wallRight && 420 > wallRight && 475 > wallBottom && 330 < wallBottom);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> frame = Draw(c.fX, c.fY, c.grow);
        // The halo's fade in the lower half: the nearer edge, left or right, against the bottom.
        const float h = c.fX <= 256 ? 0.5f * c.fX : 0.5f * (512 - c.fX);
        const int fade = static_cast<int>(std::min(h, 0.5f * (512 - c.fY)));
        int wrong = 0, haloOnWall = 0, haloOnSky = 0;
        for (int y = 258; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const float ax = std::fabs(x + 0.5f - c.fX), ay = std::fabs(y + 0.5f - c.fY);
                // The sprites' edges (glare and halo squares) are left alone, as are the wall's.
                const bool inGlare = ax < 7.68f - 1.5f && ay < 10.97f - 1.5f, nearGlare = ax < 7.68f + 1.5f && ay < 10.97f + 1.5f;
                const bool inHalo = ax < 102.4f - 1.5f && ay < 146.3f - 1.5f, nearHalo = ax < 102.4f + 1.5f && ay < 146.3f + 1.5f;
                const bool wall = onWall(x, y);
                if (!wall && !offWall(x, y)) continue;
                if ((nearGlare && !inGlare) || (nearHalo && !inHalo)) continue;
                Rgb want = wall ? kWall : black;
                if (c.shows && inGlare) want = Glow(glare, 114, want);
                if (c.shows && inHalo) {
                    want = Glow(halo, fade, want);
                    ++(wall ? haloOnWall : haloOnSky);
                }
                const Rgb got = RgbOf(frame[size_t(512 * y + x)]);
                bool close = true;
                for (size_t k = 0; k < 3; ++k) close = close && std::abs(got[k] - want[k]) <= 2;
                if (!close && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got[0] << ' ' << got[1] << ' ' << got[2] << ", want " << want[0]
                                  << ' ' << want[1] << ' ' << want[2];
            }
        EXPECT_EQ(wrong, 0);
        if (c.shows) {
            EXPECT_GT(haloOnWall, 500) << "the halo is laid over the wall too";
            EXPECT_GT(haloOnSky, 500);
        }
    }
}

} // namespace
