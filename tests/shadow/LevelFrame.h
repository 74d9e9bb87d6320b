// A course of data/levels/ in whole frames: its description goes through the level writer, CLevel
// loads it and OnRender3D draws it through the renderer onto the GS stand-in. The picture tests
// compute their expectations from the description: where a ray first meets the surfaces the
// geometry was written from, and whether it meets the shapes the casters were written from.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../files/DiscFixture.h"
#include "Level/Level.h"
#include "Level/LevelServices.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shadow.h"
#include "RendererRig.h"
#include "ShadowPixels.h"
#include "ShadowScene.h"
#include "hw/gs.h"
#include "level/LevelWriter.h"
#include "vu/Microcode.h"

namespace kvtest::shadow {

// Where a ray first meets a set of triangles (distance along the ray), and the triangle's normal.
struct Hit {
    float distance = INFINITY;
    V normal{};
};

// Meets triangle (a, b, c) farther than `nearest` along the ray: a ray from a surface's own point
// passes `nearest` to leave it.
inline void Meet(const V& from, const V& dir, const V& a, const V& b, const V& c, Hit& best, float nearest = 0.0f) {
    const V e1 = b - a, e2 = c - a, p = Cross(dir, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < 1e-9f) return;
    const V s = from - a;
    const float u = Dot(s, p) / det;
    if (u < 0 || u > 1) return;
    const V q = Cross(s, e1);
    const float v = Dot(dir, q) / det, d = Dot(e2, q) / det;
    if (v < 0 || u + v > 1 || d <= nearest || d >= best.distance) return;
    best.distance = d;
    best.normal = Unit(Cross(e1, e2));
}

// Sends the frame the renderer built (two frame starts), waits for the vector unit to draw it and
// reads the 512 x 512 frame buffer.
inline std::vector<uint32_t> DrawnFrame() {
    startFrame_renderer();
    startFrame_renderer();
    for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
    EXPECT_EQ(vuPendingDrawingBlocks(), 0u);
    std::vector<uint32_t> out(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) out[512 * y + x] = hw::gs::ReadPixel(kPsmct32, 0, 8, x, y);
    return out;
}

class LevelFrame : public kvtest::DiscTest {
protected:
    void SetUp() override {
        kvtest::DiscTest::SetUp();
        freeShadowCache();
        kvtest::StartRendererOnGs(kBackground);
    }
    // Loads data/levels/NAME.txt as levels\NAME.lvl, keeping its text and description.
    void LoadLevel(const std::string& name) {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/" + name + ".txt");
        std::stringstream text;
        text << in.rdbuf();
        descriptionText = text.str();
        description = kvlevel::Parse(descriptionText);
        WriteArchive({{"levels\\" + name + ".lvl", kvlevel::Write(description)}});
        ASSERT_TRUE(level.OpenLevel((name + ".lvl").c_str()));
        for (int i = 0; i < 100000 && !level.OnUpdateRead(); ++i) hw::Idle();
        ASSERT_TRUE(level.AssertValid()) << level.GetRefusal();
    }
    void TearDown() override {
        level.DestroyLevel();
        freeShadowCache();
        defaultBackgroundColour_g = 0;
        kvtest::DiscTest::TearDown();
    }

    // One whole frame of the level seen by `camera` in the sun's light, the level's shadows on or
    // off; the 512 x 512 frame buffer once drawn.
    std::vector<uint32_t> draw(const Camera& camera, const MAv4& towards, bool shadows,
                               const std::function<void(CRenderer&)>& after = {}) {
        clearFrameBuffer();
        startFrame_renderer();
        setPerFrameData_renderer(kFov, &camera.worldToCamera, ambient, colour, towards);
        CRenderer renderer;
        renderer.m_bShadowsEnabled = shadows;
        level.OnRender3D(&renderer);
        if (after) after(renderer);
        return DrawnFrame();
    }

    // The first surface of the description the ray meets.
    Hit surface(const V& from, const V& dir) const {
        Hit best;
        for (const kvlevel::Model& m : description.models)
            for (const gps::Triangle& t : m.surfaces)
                Meet(from, dir, {t.v[0].x, t.v[0].y, t.v[0].z}, {t.v[1].x, t.v[1].y, t.v[1].z},
                     {t.v[2].x, t.v[2].y, t.v[2].z}, best);
        return best;
    }
    // Whether the ray meets any shadow-casting model's shape farther than `nearest`.
    bool shaded(const V& from, const V& dir, float nearest = 0.0f) const {
        Hit best;
        for (const kvlevel::Model& m : description.models)
            for (const auto& t : m.shadowMesh.triangles) {
                const auto& p = m.shadowMesh.positions;
                auto at = [&](uint16_t i) { return V{p[i][0], p[i][1], p[i][2]}; };
                Meet(from, dir, at(t[0]), at(t[1]), at(t[2]), best, nearest);
            }
        return std::isfinite(best.distance);
    }

    const MAv4 ambient{0.31f, 0.35f, 0.37f, 0.0f}, colour{0.75f, 0.75f, 0.63f, 0.0f};
    std::string descriptionText;
    kvlevel::Level description;
    CLevel level;
};

} // namespace kvtest::shadow
