// The sample level's static shadows in whole frames: data/levels/London.txt goes through the
// level writer and is loaded by CLevel, whose OnRender3D draws the model tree and the casters'
// volumes through the renderer onto the GS stand-in, once with the renderer's shadows on and once
// off. Where each pixel shows the ground, and whether that ground is in a caster's shadow for the
// level's sun, is computed from the level's description: the ray through the pixel meets the
// surfaces the geometry was written from, and the ray from there towards the sun meets the shapes
// the casters were written from (or not). In shadow the ground must come out darker; out of it,
// exactly as drawn without shadows.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../files/DiscFixture.h"
#include "Level/Level.h"
#include "Level/LevelServices.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shadow.h"
#include "backend/Png.h"
#include "LitFloor.h"
#include "gps/GpsWriter.h"
#include "hw/gs.h"
#include "tsc/TscWriter.h"
#include "level/LevelWriter.h"
#include "vu/Microcode.h"
#include "ShadowPixels.h"
#include "ShadowScene.h"
#include "LevelFrame.h"

namespace {

using kvtest::shadow::Camera;
using kvtest::shadow::Hit;
using kvtest::shadow::V;

class LevelShadowFrame : public kvtest::shadow::LevelFrame {
protected:
    void SetUp() override {
        LevelFrame::SetUp();
        LoadLevel("London");
        // Every model is placed where it was built: its surfaces and shapes are in the world.
        for (const kvlevel::Node& n : description.nodes)
            if (n.instance) {
                ASSERT_EQ(n.instance->placement, kvlevel::Instance{}.placement);
            }
    }
};

TEST_F(LevelShadowFrame, TheGroundDarkensWhereTheWallsAndTheRampShadowItForTheSun) {
    MAv4 sun;
    GetSunDirection(&sun); // towards the sun; the casters were built for its opposite
    const V towards{sun[0], sun[1], sun[2]};
    ASSERT_GT(towards.y, 0.0f);
    int casters = 0;
    for (const kvlevel::Model& m : description.models) casters += !m.shadowMesh.triangles.empty();
    ASSERT_GE(casters, 2); // the walls and the ramp

    struct View {
        const char* what;
        V eye, target;
    } views[] = {
        // Along the inside of the far side wall, over the start.
        {"the side wall's shadow on the start", {6, 7, 21}, {10, 0, 30}},
        // From outside the course, onto the fields beside the ramp and the near side wall.
        {"the ramp's and the near wall's shadows on the fields", {22, 12, -16}, {24, 0, -1}},
        // Over the landing, looking down at the foot of the high end wall.
        {"the end wall's shadow on the landing", {59, 10, 14}, {64, 5, 14}},
    };
    for (const View& view : views) {
        const Camera camera = Camera::Look(view.eye, view.target);
        const std::vector<uint32_t> lit = draw(camera, sun, false);
        const std::vector<uint32_t> shadowed = draw(camera, sun, true);
        const MAm4& toScreen = renderer_m().frameData.cameraToScreen;

        // The pixel shows flat ground (not within 0.3 of its edge along the ray's way), and
        // whether that ground point is in shadow.
        auto classify = [&](float x, float y, bool& inShadow) {
            const V dir = camera.RayAt(toScreen, x, y);
            const Hit hit = surface(camera.eye, dir);
            if (!std::isfinite(hit.distance) || std::fabs(hit.normal.y) < 0.999f) return false;
            const V ground = camera.eye + dir * hit.distance;
            inShadow = shaded(ground, towards);
            return true;
        };
        const auto [inside, outside, notDarker, changed] = kvtest::shadow::TallyShadows(classify, shadowed, lit, 4);
        std::vector<uint32_t> picture(shadowed);
        for (uint32_t& p : picture) p |= 0xFF000000u;
        backend::WritePng(::testing::TempDir() + "level_shadow_" + std::to_string(&view - views) + ".png", 512, 512,
                          picture);
        EXPECT_GT(inside, 100) << view.what;
        EXPECT_GT(outside, 500) << view.what;
        EXPECT_EQ(notDarker, 0) << view.what;
        EXPECT_EQ(changed, 0) << view.what;
    }
}

// A cube of side 2 whose every face shows one opaque texel, as a mission's model.
RendererModel* MakeCube(uint32_t texel) {
    SCompiledTsdHeader* textures = kvtest::shadow::OneTexelSet(texel);
    if (!textures) return nullptr;
    gps::ModelDesc cube;
    cube.buffers.push_back({0, gps::Box(2.0f, 2.0f, 2.0f)});
    return kvtest::shadow::ResolvedModel(cube, textures);
}

TEST_F(LevelShadowFrame, AModelDrawnAfterTheLevelIsLitByTheSun) {
    constexpr uint32_t kTexel = 0x80507AA0u;
    RendererModel* cube = MakeCube(kTexel);
    ASSERT_NE(cube, nullptr);
    MAv4 sun;
    GetSunDirection(&sun);
    // Upright, in the air over the start, seen from behind the start line.
    const V centre{13, 3, 16};
    MAm4 place = MAm4::CreateIdentity();
    place[3] = MAv4(centre.x, centre.y, centre.z, 1.0f);
    const Camera camera = Camera::Look({7, 3.5f, 14}, {13, 2.5f, 16});
    // As the mission draws an actor's model: its placement on the object-to-world stack.
    const std::vector<uint32_t> frame = draw(camera, sun, true, [&](CRenderer& r) {
        r.LoadIdentity(CBasicRenderer::TRANSFORM_OBJECTTOWORLD);
        r.PushMatrix(CBasicRenderer::TRANSFORM_OBJECTTOWORLD);
        r.MultMatrix(CBasicRenderer::TRANSFORM_OBJECTTOWORLD, &place);
        r.SendModel(cube, 1);
        r.PopMatrix(CBasicRenderer::TRANSFORM_OBJECTTOWORLD);
    });

    // The model routines light the whole model by its up axis: level = max(0, up . sun), colour
    // x (ambient + level x light colour); the alpha 0x61 + 30 x level then keeps alpha / 128 of
    // it in the lighting pass (above the ambient's floor).
    const float level = std::max(0.0f, sun[1]);
    const uint32_t alpha = 0x61 + uint32_t(level * 30.0f);
    ASSERT_GT(alpha, uint32_t(std::max({ambient[0], ambient[1], ambient[2]}) * 128.0f));
    double want[3];
    for (int k = 0; k < 3; ++k)
        want[k] = std::min(255.0, double((kTexel >> (8 * k)) & 0xFF) * (ambient[k] + level * colour[k])) * alpha / 128.0;
    const MAm4& toScreen = renderer_m().frameData.cameraToScreen;
    auto onCube = [&](float x, float y) {
        const V d = camera.RayAt(toScreen, x, y);
        return kvtest::shadow::InBoxShadow(camera.eye, centre - V{1, 1, 1}, centre + V{1, 1, 1}, d * -1.0f);
    };
    int seen = 0, wrong = 0;
    for (int y = 256; y < 512; y += 2)
        for (int x = 0; x < 512; x += 2) {
            if (!onCube(float(x), float(y)) || !onCube(x - 2.0f, float(y)) || !onCube(x + 2.0f, float(y)) ||
                !onCube(float(x), y - 2.0f) || !onCube(float(x), y + 2.0f))
                continue;
            ++seen;
            const uint32_t p = frame[512 * y + x];
            bool ok = true;
            for (int k = 0; k < 3; ++k) ok = ok && std::fabs(double((p >> (8 * k)) & 0xFF) - want[k]) <= 3.0 + 0.03 * want[k];
            if (!ok && wrong++ < 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << (p & 0xFF) << "," << (p >> 8 & 0xFF) << ","
                              << (p >> 16 & 0xFF) << "; lit by the sun " << want[0] << "," << want[1] << "," << want[2];
        }
    EXPECT_GT(seen, 500);
    EXPECT_EQ(wrong, 0);
}

} // namespace
