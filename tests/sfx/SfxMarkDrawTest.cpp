// The ground marks drawn through the whole path onto the GS stand-in: a skid-mark segment and a
// blob-shadow quad, set up facing the camera, cover exactly the rectangle their corners project
// to, in their picture's colour. The corners come from the segment's ends, its axis and the mark
// width, or from the quad's corners; the rectangles from the camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RendererRig.h"
#include "SfxPixels.h"
#include "SfxTestSet.h"
#include "Sfx/SfxPedShadow.h"
#include "Sfx/SfxSkidmark.h"
#include "Renderer/Renderer.h"

namespace {

using kvtest::FlatRenderer;
using kvtest::kBackground;
using kvtest::kFov;

constexpr uint32_t kMark = 0x28C8A0; // the picture's colour as the frame holds it (0xBBGGRR)
// A lit vertex lit by the ambient alone carries the alpha 0x61 (the microcode's lighting
// level), which the opaque picture's alpha keeps; the GS blends the picture over the background
// by it: ((picture - background) x 97 >> 7) + background per channel.
constexpr uint32_t Blended(uint32_t over, uint32_t under, int alpha) {
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) {
        const int a = static_cast<int>((over >> c) & 0xFF), b = static_cast<int>((under >> c) & 0xFF);
        out |= static_cast<uint32_t>((((a - b) * alpha) >> 7) + b) << c;
    }
    return out;
}
constexpr uint32_t kDrawn = Blended(kMark, kBackground, 0x61);

class SfxMarkDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(kBackground);
        // One opaque flat picture, blended by its alpha as the marks' own sets are.
        tsc::SetDesc desc;
        tsc::Image img;
        img.width = img.height = 16;
        img.pixels.assign(16 * 16, 0x80000000u | kMark);
        desc.bin = 0;
        desc.textures.push_back({img, tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = 0;
        sub.blend = true;
        desc.substances.push_back(sub);
        desc.materials.push_back({0, 0, {0}});
        desc.materials.push_back({0, 0, {0}}); // the car pool's material
        std::string error;
        m_set = kvtest::LoadTestSet(desc, error);
        ASSERT_NE(m_set, nullptr) << error;
    }
    void TearDown() override {
        delete m_renderer;
        defaultBackgroundColour_g = 0;
    }

    template <typename F> std::vector<uint32_t> draw(F render) {
        if (!m_renderer) {
            m_renderer = new FlatRenderer;
            m_renderer->SetFieldOfView(60.0f);
            m_renderer->EnableLighting(1);
        }
        m_renderer->SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        clearFrameBuffer();
        startFrame_renderer();
        m_renderer->StartOfFrame();
        render();
        return kvtest::SendFrameAndRead();
    }
    // Pixels of the lower half inside the rectangle (one pixel in) that are not the mark's
    // blended colour, and outside it (one pixel out) that are not the background.
    static int wrongPixels(const std::vector<uint32_t>& frame, const kvtest::ScreenRect& r) {
        int wrong = 0;
        for (int y = 256; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const uint32_t got = frame[512 * y + x];
                if (x >= r.x0 + 1 && x < r.x1 - 1 && y >= r.y0 + 1 && y < r.y1 - 1) wrong += got != kDrawn;
                else if (x < r.x0 - 1 || x >= r.x1 + 1 || y < r.y0 - 1 || y >= r.y1 + 1) wrong += got != kBackground;
            }
        return wrong;
    }
    SCompiledTsdHeader* m_set = nullptr;
    FlatRenderer* m_renderer = nullptr;
};

// A segment from (0.2, -1.6, 6) up to (0.2, -0.6, 6) across the x axis, 800 units (0.8) wide.
TEST_F(SfxMarkDrawTest, ASkidMarkSegmentCoversItsWidthBetweenItsEnds) {
    CSkidmark mark(m_set, 0);
    mark.SetMarkWidth(800);
    mark.StartMarking();
    mark.Update(Vector3_32(200, -1600, 6000), Vector3_32(1, 0, 0), true);
    mark.Update(Vector3_32(200, -600, 6000), Vector3_32(1, 0, 0), true);
    const std::vector<uint32_t> frame = draw([&] { mark.Render(); });
    EXPECT_EQ(wrongPixels(frame, kvtest::ProjectedSprite(kFov, 0.2f, -1.1f, 6.0f, 0.8f, 1.0f)), 0);
}

// The quad's corners: back left, back right, far left, far right.
TEST_F(SfxMarkDrawTest, ABlobShadowCoversTheQuadOfItsCorners) {
    CSfxPedShadow pool(m_set, 1, 50);
    const int slot = pool.requestIndex();
    pool.SetShadow(slot, MAv3(0.5f, -1.8f, 5.0f), MAv3(-0.7f, -1.8f, 5.0f), MAv3(0.5f, -0.8f, 5.0f), MAv3(-0.7f, -0.8f, 5.0f),
                   true);
    const std::vector<uint32_t> frame = draw([&] { pool.Render(); });
    EXPECT_EQ(wrongPixels(frame, kvtest::ProjectedSprite(kFov, -0.1f, -1.3f, 5.0f, 1.2f, 1.0f)), 0);
}

} // namespace
