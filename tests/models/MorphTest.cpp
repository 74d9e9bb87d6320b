// Routine 24 and its morph: the geometry writer's two-position batches drawn at morph values
// 0, 0.5 and 1 fill the screen rectangle of the box interpolated between the two sets, as the
// camera's projection puts its corners.
#include <gtest/gtest.h>

#include "ModelPixels.h"
#include "RendererRig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "gps/GpsWriter.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "tsc/TscWriter.h"
#include "vu/Microcode.h"

namespace {

using kvtest::FlatLight;

constexpr uint32_t kMorphBackground = 0x102030;

class MorphTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(kMorphBackground);
        tsc::SetDesc set;
        tsc::Image img;
        img.width = img.height = 8;
        // Every texel has one colour that differs from the background, so any pixel the box covers
        // can be told apart by comparison alone.
        img.pixels.assign(64, 0x80C0A080u);
        set.textures.push_back({img, tsc::Format::CT32});
        tsc::SubstanceDesc s;
        s.texture = 0;
        set.substances.push_back(s);
        set.materials.push_back({0, 0, {0}});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(set, bytes, error)) << error;
        // The texture set is resolved before the geometry because resolving the geometry takes the
        // finished set as an argument.
        auto* h = resolvePointers(static_cast<SCompiledTsdHeader*>(copy(bytes)), unsigned(bytes.size()));
        ASSERT_NE(h, nullptr);
        // Set A: a 2 x 2 x 2 box; set B: the same box twice as wide and raised by 1.
        gps::BufferDesc b;
        b.triangles = gps::Box(2.0f, 2.0f, 2.0f);
        b.morphTarget = b.triangles;
        for (gps::Triangle& t : b.morphTarget)
            for (gps::Vertex& v : t.v) v.x *= 2.0f, v.y += 1.0f;
        gps::ModelDesc model;
        model.buffers.push_back(b);
        std::vector<uint8_t> g = gps::WriteGeometry({model});
        auto* geometry = static_cast<ConvertedGeometry*>(copy(g));
        ASSERT_TRUE(resolvePointers(geometry, h, unsigned(g.size()))) << geometryLastError();
        m_model = geometry->model[0].get();
        // 36 vertices: one batch of 36 whose positions come twice.
        ASSERT_EQ(m_model->buffer[0].geometry.get()->quadwordSize * 16u, (gps::Gps2Size(36, true) + 15) / 16 * 16);
    }
    void TearDown() override { defaultBackgroundColour_g = 0; }
    void* copy(const std::vector<uint8_t>& b) {
        void* p = HeapAllocate(unsigned(b.size()), 128);
        std::memcpy(p, b.data(), b.size());
        return p;
    }

    // Draws the model once at the given morph value and returns the 512 x 512 frame as 24-bit
    // colours. The camera transform is the identity, so a position in `at` is already a camera
    // position.
    std::vector<uint32_t> draw(float morph, const MAv4& at) {
        FlatLight renderer;
        renderer.SetFieldOfView(60.0f);
        renderer.EnableLighting(1);
        renderer.SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        MAm4 place = MAm4::CreateIdentity();
        place[3] = at;
        clearFrameBuffer();
        startFrame_renderer();
        renderer.StartOfFrame();
        MorphingInstanceData d{};
        d.morphValue = morph;
        d.instanceToWorldMatrix = &place;
        addMorphingInstance_renderer(m_model, &d);
        startFrame_renderer();
        startFrame_renderer();
        // The wait is bounded: a display list that never finishes leaves the loop after 20 idles
        // instead of hanging the test, and the check below then looks for drawing blocks still
        // pending.
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        EXPECT_EQ(vuPendingDrawingBlocks(), 0u);
        std::vector<uint32_t> frame(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) frame[512 * y + x] = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
        return frame;
    }

    RendererModel* m_model = nullptr;
};

TEST_F(MorphTest, TheBoxIsDrawnBetweenItsTwoPositionSets) {
    // The offset keeps the whole box in the lower half of the screen at each morph value. At m = 1
    // the highest corner has y = -0.2 and lands near row 268; at m = 0 the lowest has y = -3.2 at
    // z = 8 and lands near row 492.
    const MAv4 at(0.0f, -2.2f, 9.0f, 1.0f);
    // Half the screen width over the tangent of half the 60 degree field gives about 443.4 pixels
    // per unit of x / z.
    const float s = 256.0f / std::tan(3.14159265f / 6.0f);
    for (float m : {0.0f, 0.5f, 1.0f}) {
        std::vector<uint32_t> frame = draw(m, at);
        // The interpolated box: half width 1 + m, from y -1 + m to 1 + m.
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        // Bits 0, 1 and 2 of i choose the x, y and z side, so the eight values visit each corner
        // once. Both depths are needed because the near face, at z = 8, projects larger than the
        // far one at z = 10.
        for (int i = 0; i < 8; ++i) {
            float x = at[0] + (i & 1 ? 1.0f : -1.0f) * (1.0f + m), y = at[1] + (i & 2 ? 1.0f : -1.0f) + m;
            float z = at[2] + (i & 4 ? 1.0f : -1.0f);
            // Both terms are subtracted: positive camera x falls left of the centre and positive y
            // above it. At m = 1 the near corners have x = -2 and 2, which gives columns of about
            // 367 and 145.
            float px = 256.0f - s * x / z, py = 256.0f - (4.0f / 3.0f) * s * y / z;
            x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
        }
        // The bounds start inside out, so dx1 stays at -1 when no pixel differs from the
        // background and the assertion after the scan reports an empty frame.
        int dx0 = 512, dx1 = -1, dy0 = 512, dy1 = -1;
        for (int y = 256; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                if (frame[512 * y + x] != kMorphBackground)
                    dx0 = std::min(dx0, x), dx1 = std::max(dx1, x), dy0 = std::min(dy0, y), dy1 = std::max(dy1, y);
        ASSERT_GE(dx1, 0) << "morph " << m << ": nothing drawn";
        EXPECT_NEAR(dx0, x0, 1.5f) << "morph " << m;
        EXPECT_NEAR(dx1, x1, 1.5f) << "morph " << m;
        EXPECT_NEAR(dy0, y0, 1.5f) << "morph " << m;
        EXPECT_NEAR(dy1, y1, 1.5f) << "morph " << m;
    }
}

} // namespace
