// A particle of the emitter drawn through the whole path onto the GS stand-in: it lands where its
// position projects, as large as its size, in its colour, showing the part of its texture that
// its texture rectangle names (mirror images included). The expected rectangles come from the
// camera and the particle's size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RendererRig.h"
#include "SfxPixels.h"
#include "SfxTestSet.h"
#include "Sfx/ParticlesEmitter.h"
#include "Sfx/SfxRand.h"
#include "backend/Png.h"

namespace {

using kvtest::kBackground;
using kvtest::kFov;

using Rect = kvtest::ScreenRect;

class SfxDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(kBackground);
        SfxSeedRand(1);
        // One 64 x 64 picture (1024 sixteenths of a texel across): its left half opaque white
        // (128, which leaves a vertex colour as it is), its right half clear.
        tsc::SetDesc desc;
        tsc::Image img;
        img.width = img.height = 64;
        img.pixels.resize(64 * 64);
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) img.pixels[y * 64 + x] = x < 32 ? 0x80808080u : 0x00808080u;
        desc.bin = 1;
        desc.textures.push_back({img, tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = 0;
        sub.blend = true;
        desc.substances.push_back(sub);
        desc.materials.push_back({0, 0, {0}});
        std::string error;
        m_set = kvtest::LoadTestSet(desc, error);
        ASSERT_NE(m_set, nullptr) << error;
    }
    void TearDown() override { defaultBackgroundColour_g = 0; }

    // One frame with the camera at the origin looking along +z, the emitter drawn as its effect
    // draws it; returns the 512 x 512 frame.
    std::vector<uint32_t> draw(CParticlesEmitter& e) {
        const MAm4 identity = MAm4::CreateIdentity();
        clearFrameBuffer();
        startFrame_renderer();
        const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
        setPerFrameData_renderer(kFov, &identity, one, one, one);
        e.Render();
        return kvtest::SendFrameAndRead();
    }

    // Where a particle of world size w x h at (x, y, z) lands, in pixels.
    static Rect project(float x, float y, float z, float w, float h) { return kvtest::ProjectedSprite(kFov, x, y, z, w, h); }

    // Pixels of the lower half (the half the frame's end does not shrink) inside the rectangle
    // (one pixel in from its edges) that are not the colour, and outside it (one pixel out) that
    // are not the background.
    static int wrongPixels(const std::vector<uint32_t>& frame, const Rect* r, uint32_t colour) {
        int wrong = 0;
        for (int y = 256; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const uint32_t got = frame[512 * y + x];
                if (r && x >= r->x0 + 1 && x < r->x1 - 1 && y >= r->y0 + 1 && y < r->y1 - 1) wrong += got != colour;
                else if (!r || x < r->x0 - 1 || x >= r->x1 + 1 || y < r->y0 - 1 || y >= r->y1 + 1)
                    wrong += got != kBackground;
            }
        return wrong;
    }

    SCompiledTsdHeader* m_set = nullptr;
};

TEST_F(SfxDrawTest, ABornParticleLandsWhereItProjectsShowingItsTextureRectangle) {
    const float x = 0.5f, y = -1.5f, z = 8.0f, size = 1.25f;
    const Rect whole = project(x, y, z, size, size);
    const float mid = 0.5f * (whole.x0 + whole.x1);
    const Rect left{whole.x0, whole.y0, mid, whole.y1}, right{mid, whole.y0, whole.x1, whole.y1};
    const struct Case {
        const char* what;
        unsigned u0, v0, u1, v1;
        const Rect* shown;
    } cases[] = {
        {"the whole picture: its opaque left half", 0, 0, 1024, 1024, &left},
        {"mirrored left to right", 1024, 0, 0, 1024, &right},
        {"mirrored both ways", 1024, 1024, 0, 0, &right},
        {"the opaque half stretched over the sprite", 0, 0, 512, 1024, &whole},
        {"the clear half", 512, 0, 1024, 1024, nullptr},
    };
    for (const Case& c : cases) {
        CParticlesEmitter e(4, 0, m_set);
        e.SetEmitterPosition(Vector3_32(x, y, z));
        e.SetParticlesStartSizeX(size);
        e.SetParticlesStartSizeY(size);
        e.SetParticlesEndSizeX(size);
        e.SetParticlesEndSizeY(size);
        e.SetParticlesStartColorR(200.0f);
        e.SetParticlesStartColorG(40.0f);
        e.SetParticlesStartColorB(60.0f);
        e.SetParticlesStartColorA(128.0f);
        e.SetParticlesEndColorA(128.0f);
        e.SetParticlesLife(50.0f);
        e.SetParticlesEmitsPerFrame(1.5f);
        e.SetUV(c.u0, c.v0, c.u1, c.v1);
        e.StartEmittingParticles();
        e.Update();
        ASSERT_EQ(e.m_fParticlesCurrentNumber, 1.0f);
        const std::vector<uint32_t> frame = draw(e);
        EXPECT_EQ(wrongPixels(frame, c.shown, 0x3C28C8u), 0) << c.what;
        if (c.u0 == 0 && c.u1 == 1024) {
            std::vector<uint32_t> rgba(frame.size());
            for (size_t i = 0; i < frame.size(); ++i) rgba[i] = frame[i] | 0xFF000000u;
            backend::WritePng(::testing::TempDir() + "sfx_particle.png", 512, 512, rgba);
        }
    }
}

} // namespace
