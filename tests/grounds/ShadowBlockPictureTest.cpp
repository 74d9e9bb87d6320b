// The level shadows block in a whole frame: data/levels/Louis1.txt goes through the level writer,
// whose `caster` lines put the water tower's tank and legs in the file's shadows block, and is loaded
// by CLevel, whose OnRender3D draws the casters' volumes (AddStaticShadowVolumes) and the model
// tree through the renderer onto the GS stand-in, once with the renderer's shadows on and once off.
// The view looks down on the grass beyond the right-hand fence where the tower's legs cast their
// shadows for the level's sun. Whether a ground pixel lies in a block caster's shadow is computed
// from the description's caster boxes; pixels that a shadow-casting model of the tree shades as
// well, or that a drawn surface hides, are left out. In the block's shadow the ground must come out
// darker; out of every shadow, exactly as drawn without shadows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../shadow/LevelFrame.h"
#include "../shadow/ShadowPixels.h"
#include "Frontend/FrontendGlobals.h"

namespace {

using kvtest::shadow::Camera;
using kvtest::shadow::V;

struct Box {
    V lo, hi;
};

class ShadowBlockPicture : public kvtest::shadow::LevelFrame {
protected:
    void SetUp() override {
        LevelFrame::SetUp();
        shadowsWere = InGameShadowsEnabled();
        SetInGameShadowsEnabled(TRUE);
        LoadLevel("Louis1");
        // The casters' boxes as the writer sets their shadows: the inset inside the drawn box.
        std::istringstream lines(descriptionText);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line.substr(0, line.find('#')));
            std::string word;
            float sx, sy, sz, x, y, z;
            if (!(words >> word) || word != "caster" || !(words >> sx >> sy >> sz >> x >> y >> z)) continue;
            const float i = kvlevel::kShadowInset;
            casters.push_back({{x - sx / 2 + i, y - sy / 2 + i, z - sz / 2 + i}, {x + sx / 2 - i, y + sy / 2 - i, z + sz / 2 - i}});
        }
    }
    void TearDown() override {
        SetInGameShadowsEnabled(shadowsWere);
        LevelFrame::TearDown();
    }

    std::vector<Box> casters;
    BOOL shadowsWere = TRUE;
};

TEST_F(ShadowBlockPicture, TheWaterTowersCastersShadowTheGrassBeyondTheFence) {
    ASSERT_EQ(casters.size(), description.casters.size());
    ASSERT_EQ(level.m_dwShadowModels, casters.size());
    MAv4 sun;
    GetSunDirection(&sun); // towards the sun; the casters were built for its opposite
    const V towards{sun[0], sun[1], sun[2]};
    ASSERT_GT(towards.y, 0.0f);
    // From beyond the tower, high over the grass, looking back at the course: the tower's shadow
    // (which the high sun throws a few metres towards the course, about its foot) lies in the
    // lower half of the picture.
    const Camera camera = Camera::Look({87, 24, 50}, {86, 0, 22});
    const std::vector<uint32_t> lit = draw(camera, sun, false);
    const std::vector<uint32_t> shadowed = draw(camera, sun, true);
    const MAm4& toScreen = renderer_m().frameData.cameraToScreen;

    // A pixel counts when it shows the flat grass at y = 0 beyond the fence (nothing drawn nearer
    // along its ray) and no model of the tree shades that point; then whether a block caster does.
    auto classify = [&](float x, float y, bool& inBlock) {
        V ground;
        if (!camera.GroundAt(toScreen, x, y, ground) || ground.z < 25.0f) return false;
        const V dir = camera.RayAt(toScreen, x, y);
        const float along = (ground.y - camera.eye.y) / dir.y;
        if (surface(camera.eye, dir).distance < along - 0.05f) return false;
        if (shaded(ground, towards, 1e-4f)) return false;
        // The volumes reach a limited way down the light: the tank's, 10 m up, ends above the
        // ground, and its shadow is left out; the legs stand on the ground.
        inBlock = false;
        const V light{-towards.x, -towards.y, -towards.z};
        for (const Box& b : casters) {
            if (!kvtest::shadow::InBoxShadow(ground, b.lo, b.hi, light)) continue;
            if (b.lo.y > 1.0f) return false;
            inBlock = true;
        }
        return true;
    };
    // Every second pixel both ways: the legs' shadows are a few pixels wide.
    const auto [inside, outside, notDarker, changed] = kvtest::shadow::TallyShadows(classify, shadowed, lit, 2);
    EXPECT_GT(inside, 40);
    EXPECT_GT(outside, 2000);
    EXPECT_EQ(notDarker, 0);
    EXPECT_EQ(changed, 0);
    std::printf("the shadows block's picture: %d pixels in its casters' shadow, %d in none\n", inside, outside);
}

} // namespace
