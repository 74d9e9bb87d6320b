// Particles drawn through the whole path: the display list sends their batch, routine 18
// projects each centre and draws a textured sprite whose size follows the perspective. The
// expected rectangles come from the camera and the particle sizes.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Shadow.h"
#include "Renderer/Particles.h"
#include "System/Heap/Heap.h"
#include "backend/Png.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "tsc/TscWriter.h"
#include "ShadowPixels.h"

namespace {

using kvtest::shadow::kBackground;
using kvtest::shadow::kFov;

using Rect = kvtest::ScreenRect;

class ParticleDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeShadowCache(); // while the heap it came from is still there
        kvtest::StartRendererOnGs(kBackground);
        // One flat grey texture (texel x colour / 128 gives the colour), blended by its alpha.
        tsc::SetDesc desc;
        tsc::Image img;
        img.width = img.height = 16;
        img.pixels.assign(256, 0x80808080u);
        desc.textures.push_back({img, tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = 0;
        desc.substances.push_back(sub);
        desc.materials.push_back({0, 0, {0}});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
        auto* p = static_cast<uint8_t*>(HeapAllocate(unsigned(bytes.size()), 128));
        std::memcpy(p, bytes.data(), bytes.size());
        m_set = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(p), unsigned(bytes.size()));
        ASSERT_NE(m_set, nullptr);
    }
    void TearDown() override { defaultBackgroundColour_g = 0; }

    // One frame with the camera at the origin looking along +z; returns the 512 x 512 frame.
    std::vector<uint32_t> draw(Particles& particles, uint32_t maxX = 0, uint32_t maxY = 0) {
        const MAm4 identity = MAm4::CreateIdentity();
        clearFrameBuffer();
        startFrame_renderer();
        const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
        setPerFrameData_renderer(kFov, &identity, one, one, one);
        ParticleInstanceData d{0.0f, 1, maxX, maxY};
        addParticleInstance_renderer(particles, &d);
        return kvtest::SendFrameAndRead();
    }

    // Where a particle of world size w x h at (x, y, z) lands, in pixels.
    static Rect project(float x, float y, float z, float w, float h) { return kvtest::ProjectedSprite(kFov, x, y, z, w, h); }

    static void place(Particles& p, unsigned i, float x, float y, float z, float w, float h, Pps2BatchFormat::Rgba c) {
        p.setPosition(i, Vector3_32{x, y, z});
        p.setRgba(i, c);
        p.setSize(i, Pps2BatchFormat::Size{uint16_t(w * 16.0f), uint16_t(h * 16.0f), 0, 0});
        p.setUv(i, Pps2BatchFormat::Uv{8, 8, 16 * 16 - 8, 16 * 16 - 8});
    }

    // Pixels of the lower half (the half the frame's end does not shrink) inside a rectangle
    // (one pixel in from its edges) that are not the colour, and outside all of them that are
    // not the background.
    static int wrongPixels(const std::vector<uint32_t>& frame, const std::vector<std::pair<Rect, uint32_t>>& sprites) {
        int wrong = 0;
        for (int y = 256; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const uint32_t got = frame[512 * y + x];
                bool edge = false, inside = false;
                uint32_t want = kBackground;
                for (const auto& [r, c] : sprites) {
                    if (x >= r.x0 + 1 && x < r.x1 - 1 && y >= r.y0 + 1 && y < r.y1 - 1) inside = true, want = c;
                    else if (x >= r.x0 - 1 && x < r.x1 + 1 && y >= r.y0 - 1 && y < r.y1 + 1) edge = true;
                }
                if (edge && !inside) continue;
                wrong += got != want;
            }
        return wrong;
    }

    SCompiledTsdHeader* m_set = nullptr;
};

TEST_F(ParticleDrawTest, ParticlesAppearWhereTheyProjectWithTheirSizeAndColour) {
    Particles p(3, 0, m_set);
    place(p, 0, 0.0f, -1.5f, 8.0f, 1.0f, 0.5f, {200, 40, 60, 0x80});
    place(p, 1, 2.0f, -2.0f, 12.0f, 2.0f, 2.0f, {20, 180, 90, 0x80});
    place(p, 2, -1.0f, -1.0f, -5.0f, 1.0f, 1.0f, {255, 255, 255, 0x80}); // behind the camera
    std::vector<uint32_t> frame = draw(p);
    EXPECT_EQ(wrongPixels(frame, {{project(0.0f, -1.5f, 8.0f, 1.0f, 0.5f), 0x3C28C8u},
                                  {project(2.0f, -2.0f, 12.0f, 2.0f, 2.0f), 0x5AB414u}}),
              0);
    std::vector<uint32_t> rgba(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) rgba[i] = frame[i] | 0xFF000000u;
    backend::WritePng(::testing::TempDir() + "particles.png", 512, 512, rgba);
}

TEST_F(ParticleDrawTest, SpritesLargerThanTheLimitsAreDropped) {
    Particles p(2, 0, m_set);
    place(p, 0, 0.0f, -1.5f, 8.0f, 1.0f, 0.5f, {200, 40, 60, 0x80}); // 55 x 37 pixels
    place(p, 1, 2.0f, -2.0f, 12.0f, 0.25f, 0.25f, {20, 180, 90, 0x80}); // 9 x 12 pixels
    std::vector<uint32_t> frame = draw(p, 40, 0);
    EXPECT_EQ(wrongPixels(frame, {{project(2.0f, -2.0f, 12.0f, 0.25f, 0.25f), 0x5AB414u}}), 0);
    frame = draw(p, 0, 20);
    EXPECT_EQ(wrongPixels(frame, {{project(2.0f, -2.0f, 12.0f, 0.25f, 0.25f), 0x5AB414u}}), 0);
}

TEST_F(ParticleDrawTest, ASetWhoseMaterialIsPastTheEndWarnsAndDrawsNothing) {
    testing::internal::CaptureStdout();
    Particles p(2, 7, m_set); // the set has one material
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: missing material"), std::string::npos) << out;
    place(p, 0, 0.0f, -1.5f, 8.0f, 1.0f, 0.5f, {200, 40, 60, 0x80});
    place(p, 1, 2.0f, -2.0f, 12.0f, 2.0f, 2.0f, {20, 180, 90, 0x80});
    std::vector<uint32_t> frame = draw(p);
    EXPECT_EQ(wrongPixels(frame, {}), 0);
}

TEST_F(ParticleDrawTest, AFountainForAPersonToLookAt) {
    Particles p(60, 0, m_set);
    for (unsigned i = 0; i < 60; ++i) {
        const float t = float(i) / 60.0f, a = 6.2831853f * 3.0f * t;
        place(p, p.newParticle(), 2.0f * t * std::cos(a), -2.5f + 4.0f * t - 3.0f * t * t, 10.0f + 2.0f * t * std::sin(a),
              0.3f, 0.3f, {uint8_t(255 - 3 * i), uint8_t(100 + 2 * i), 200, 0x80});
    }
    std::vector<uint32_t> frame = draw(p);
    int drawn = 0;
    for (uint32_t c : frame) drawn += c != kBackground;
    EXPECT_GT(drawn, 60 * 50);
    std::vector<uint32_t> rgba(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) rgba[i] = frame[i] | 0xFF000000u;
    backend::WritePng(::testing::TempDir() + "particle_fountain.png", 512, 512, rgba);
}

} // namespace
