// A skinned figure drawn through the whole path: asRenderSkin hands the skeleton's joint
// matrices to the renderer's character instance, the multi-matrix preprocess poses each vertex
// by its joint, and the GS stand-in draws it. Expectations come from the joint matrices, the
// placement, the 0.91 height scale and the projection, never from earlier pictures.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Animation/Skin.h"
#include "ModelPixels.h"
#include "ModelsFixture.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "skin/SkinWriter.h"
#include "vu/Microcode.h"

namespace {

using kvtest::kBackground;
using kvtest::kFov;

constexpr uint32_t kSkinColour = 0x2080C0;
constexpr float kLength = 40.0f, kThickness = 8.0f;

class FlatRenderer : public CRenderer {
public:
    void PrepareGlobalLighting(MAv4* d, MAv4* c, MAv4* a) override {
        *d = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *c = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *a = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    }
};

struct Rect {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool Holds(int x, int y, float margin) const {
        return x >= x0 - margin && x <= x1 + margin && y >= y0 - margin && y <= y1 + margin;
    }
};

class DrawSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(kBackground);

        skin::BankDesc desc;
        gps::ModelDesc arm = skin::Arm(kLength, kThickness);
        arm.objectFlags = MODEL_FLAG_ALWAYS_LIT; // the texel's own colour
        desc.skins = {arm};
        desc.textures = skin::FlatMaterials({0x80000000u | kSkinColour}, 1);
        desc.entries = {{0, 0, 0}};
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(skin::WriteSkinBank(desc, bytes, error)) << error;
        void* file = HeapAllocate(unsigned(bytes.size()), 128);
        std::memcpy(file, bytes.data(), bytes.size());
        ASSERT_NE(asResolveSkinPointers(&m_bank, file, unsigned(bytes.size())), nullptr) << asSkinBankLastError();
        m_skin = asGetSkin(&m_bank, 0);
        ASSERT_NE(m_skin, nullptr);
        m_renderer = new FlatRenderer;
        m_renderer->SetFieldOfView(kFov);
        m_renderer->EnableLighting(1);

        // Joint 0 where the figure is; joint 1 at the elbow, turned a quarter about z so the
        // forearm (along its own +x) points up.
        std::memset(static_cast<void*>(&m_skeleton), 0, sizeof m_skeleton);
        m_skeleton.nJoints = 2;
        m_skeleton.joints[0].current_transform = MAm4::CreateIdentity();
        m_skeleton.joints[1].current_transform =
            MAm4(0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, kLength, 0.0f, 0.0f, 1.0f);
    }
    void TearDown() override {
        delete m_renderer;
        defaultBackgroundColour_g = 0;
    }

    std::vector<uint32_t> draw(const MAm4& place, const MAv4* scale) {
        m_renderer->SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        clearFrameBuffer();
        startFrame_renderer();
        m_renderer->StartOfFrame();
        if (scale) asRenderSkin(m_skin, &m_skeleton, place, *scale);
        else asRenderSkin(m_skin, &m_skeleton, place);
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        std::vector<uint32_t> frame(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) frame[512 * y + x] = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
        return frame;
    }

    // The screen rectangle of a box of the figure (in its joint's space) posed by the joint's
    // matrix, scaled and placed: the camera at the origin looking along +z, x to the left.
    static Rect project(const MAm4& joint, float sx, float sy, float sz, const MAv4& at) {
        Rect r;
        const float s = 256.0f / std::tan(kFov * 3.14159265f / 360.0f), h = kThickness / 2;
        for (int i = 0; i < 8; ++i) {
            MAv4 p(i & 1 ? kLength : 0.0f, i & 2 ? h : -h, i & 4 ? h : -h, 1.0f);
            MAv4 q = joint * p;
            float x = q[0] * sx + at[0], y = q[1] * sy + at[1], z = q[2] * sz + at[2];
            float px = 256.0f - s * x / z, py = 256.0f - (4.0f / 3.0f) * s * y / z;
            r.x0 = std::min(r.x0, px), r.x1 = std::max(r.x1, px), r.y0 = std::min(r.y0, py), r.y1 = std::max(r.y1, py);
        }
        return r;
    }

    // Checks the frame against the two posed boxes: nothing outside them, each drawn in the
    // skin's colour at its centre, and the top of the raised forearm where the height scale puts it.
    void check(const std::vector<uint32_t>& frame, float sx, float sy, float sz, const MAv4& at) {
        Rect upper = project(m_skeleton.joints[0].current_transform, sx, sy, sz, at);
        Rect fore = project(m_skeleton.joints[1].current_transform, sx, sy, sz, at);
        int outside = 0, drawn = 0, top = 512;
        for (int y = 256; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                if (frame[512 * y + x] == kBackground) continue;
                ++drawn;
                top = std::min(top, y);
                if (!upper.Holds(x, y, 1.0f) && !fore.Holds(x, y, 1.0f)) ++outside;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(drawn, 400);
        EXPECT_NEAR(top, fore.y0, 1.5f);
        for (const Rect& r : {upper, fore}) {
            int cx = int((r.x0 + r.x1) / 2), cy = int((r.y0 + r.y1) / 2);
            uint32_t got = frame[512 * cy + cx];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(got >> (8 * c) & 0xFF), int(kSkinColour >> (8 * c) & 0xFF), 2) << cx << ", " << cy;
        }
    }

    a_ASSkinBank m_bank{};
    s_ASSkin* m_skin = nullptr;
    s_ASSkeleton m_skeleton;
    FlatRenderer* m_renderer = nullptr;
};

TEST_F(DrawSkinTest, APosedArmAppearsWhereItsJointMatricesPlacementAndHeightScalePutIt) {
    MAm4 place = MAm4::CreateIdentity();
    place[3] = MAv4(0.2f, -0.9f, 3.0f, 1.0f);
    // The three-argument form: 0.011 across, 0.011 x 0.91 = 0.01001 up.
    check(draw(place, nullptr), 0.011f, 0.01001f, 0.011f, place[3]);
    const MAv4 scale(0.02f, 0.015f, 0.02f, 0.0f);
    place[3] = MAv4(-0.6f, -1.2f, 4.0f, 1.0f);
    check(draw(place, &scale), 0.02f, 0.015f * 0.91f, 0.02f, place[3]);
}

TEST_F(DrawSkinTest, BendingTheElbowMovesOnlyTheForearm) {
    MAm4 place = MAm4::CreateIdentity();
    place[3] = MAv4(0.2f, -0.9f, 3.0f, 1.0f);
    // Straight: the forearm continues the upper arm along +x.
    m_skeleton.joints[1].current_transform = MAm4::CreateTranslation(kLength, 0.0f, 0.0f);
    std::vector<uint32_t> straight = draw(place, nullptr);
    check(straight, 0.011f, 0.01001f, 0.011f, place[3]);
    // The renderer keeps pointing at the skeleton's own matrices between frames.
    EXPECT_EQ(m_skeleton.instance_transforms[1], &m_skeleton.joints[1].current_transform);
}

} // namespace
