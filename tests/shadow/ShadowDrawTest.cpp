// A box's shadow on a ground plane, drawn the way a frame draws it: the ground into the frame
// and Z buffer, the pre-shadow pass, the volume through vector-unit-1 routine 20, the
// post-shadow pass and the lighting pass. The expected shadow comes from the geometry: a ground
// point is shadowed when the ray from it towards the light meets the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Shadow.h"
#include "Renderer/ShadowPasses.h"
#include "System/Heap/Heap.h"
#include "backend/Png.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "shadow/ShadowWriter.h"
#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "ShadowPixels.h"
#include "ShadowScene.h"
#include "RendererRig.h"

namespace {

using kvtools::shadow::WriteShadowModel;

constexpr uint32_t kGround = 0x7F406080u; // alpha 0x7F: a lit pixel

using kvtest::shadow::Camera;
using kvtest::shadow::Dot;
using kvtest::shadow::kFov;
using kvtest::shadow::Unit;
using kvtest::shadow::V;

class ShadowDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeShadowCache(); // while the heap it came from is still there
        kvtest::PowerOnMachine();
        initialise_renderer(2);
        setFrameBuffer(0);
        setXYOffset(0);
    }

    void look(V eye, V target) {
        m_camera = Camera::Look(eye, target);
        m_eye = m_camera.eye, m_f = m_camera.f, m_x = m_camera.x, m_y = m_camera.y;
        m_worldToCamera = m_camera.worldToCamera;
        const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
        setPerFrameData_renderer(kFov, &m_worldToCamera, MAv4(0.25f, 0.25f, 0.25f, 0.0f), one, one);
        // What the frame's packet puts in data memory 0-47.
        std::memcpy(hw::vu1::DataMemory(), renderer_m().building->vuFrameData.data, 48 * 16);
    }

    // GS coordinates (12.4) and depth of a world point, as the routines compute them.
    void project(V p, float& X, float& Y, float& Z) const {
        const FrameData& f = renderer_m().frameData;
        MAv4 c(Dot(p - m_eye, m_x), Dot(p - m_eye, m_y), Dot(p - m_eye, m_f), 1.0f);
        float h[4];
        for (int j = 0; j < 4; ++j)
            h[j] = c[0] * f.cameraToScreen[0][j] + c[1] * f.cameraToScreen[1][j] + c[2] * f.cameraToScreen[2][j] +
                   f.cameraToScreen[3][j];
        X = h[0] / h[3] * 16.0f, Y = h[1] / h[3] * 16.0f, Z = h[2] / h[3];
    }

    // The ground: a quad at y = 0, drawn straight to the GS with its projected depths.
    void drawGround() {
        // Its corners stay in front of the camera and inside the GS coordinate range.
        const float w = m_halfWidth;
        const V corners[4] = {{-w, 0, m_near}, {w, 0, m_near}, {-w, 0, 60}, {w, 0, 60}};
        std::vector<uint64_t> q = {7 | 1ull << 15 | 1ull << 60, 0xE, 1ull << 16 | 1ull << 17, 0x47, 4, 0x00,
                                   kGround | 0x3F800000ull << 32, 0x01}; // TEST: Z always (written)
        for (const V& c : corners) {
            float X, Y, Z;
            project(c, X, Y, Z);
            q.push_back(uint64_t(uint32_t(X) & 0xFFFF) | uint64_t(uint32_t(Y) & 0xFFFF) << 16 | uint64_t(uint32_t(Z)) << 32);
            q.push_back(0x05);
        }
        hw::gif::Send(1, q.data(), q.size() / 2);
        // Back to the drawing test.
        std::vector<uint64_t> t = {1 | 1ull << 15 | 1ull << 60, 0xE, 0x5360D, 0x47};
        hw::gif::Send(1, t.data(), t.size() / 2);
    }

    // The volume's batches in data memory as VIF1 unpacks them, then routine 20 for each.
    void drawVolume(ModifiableModel* volume, const MAv4& scale, const MAv4& translate) {
        ModifiableGeometry* g = volume->buffer_m[0]->geometry_m;
        for (uint32_t b = 0; b < g->numBatches_m; ++b) {
            auto* batch = static_cast<ShadowGps2Batch*>(g->batch_m[b]);
            hw::vu1::Quadword* mem = hw::vu1::DataMemory();
            const uint32_t top = vu::kGeometryBase, block = vu::kInstanceData;
            const uint32_t k = batch->numEntries();
            mem[top] = {};
            mem[top].u[0] = k;
            for (uint32_t i = 0; i < k; ++i) {
                uint16_t p[3], n[4];
                std::memcpy(p, batch->position(i), 6);
                std::memcpy(n, batch->normal(i), 8);
                hw::vu1::Quadword& pq = mem[top + 1 + 3 * i];
                pq.u[0] = p[0], pq.u[1] = p[1], pq.u[2] = 0x4B000000u + p[2];
                hw::vu1::Quadword& nq = mem[top + 2 + 3 * i];
                nq.u[0] = n[0], nq.u[1] = n[1], nq.u[2] = 0x4B000000u + n[2], nq.u[3] = 0x4B007F82u + n[3];
            }
            hw::vu1::Quadword* r = &mem[block + 1];
            std::memset(static_cast<void*>(&mem[block]), 0, 17 * 16);
            mem[block].u[0] = 20 | vu::kVuNoContextSwitch;
            mem[block].u[3] = 17;
            std::memcpy(r[0].f, &translate, 16);
            const MAv4 camera(m_eye.x, m_eye.y, m_eye.z, 1.0f);
            std::memcpy(r[1].f, &camera, 16);
            std::memcpy(r[4].f, &scale, 16);
            std::memcpy(r[5].f, renderer_m().frameData.frustra[1].plane_m, 5 * 16);
            const Substance* s = shadowMaterial()->substance[0].get();
            std::memcpy(r[10].u, s->gifPacket.packet.get(), 16 * s->gifPacket.sizeInQuadWords);
            vuRoutine20(block, top);
        }
    }

    // Whether the ground seen at pixel (x, y) lies in the shadow of the box [lo, hi] for the
    // light L; ground says whether the pixel sees the ground quad at all.
    bool shadowedAt(float x, float y, V lo, V hi, V L, bool& ground) const {
        V P{};
        ground = m_camera.GroundAt(renderer_m().frameData.cameraToScreen, x, y, P) && P.z > m_near && P.z < 60.0f &&
                 std::fabs(P.x) < m_halfWidth;
        return ground && kvtest::shadow::InBoxShadow(P, lo, hi, L);
    }

    struct Outcome {
        int shadowed = 0, wrong = 0, wrongZ = 0;
    };

    // Draws the scene for a camera and checks every pixel of the picture.
    Outcome run(V eye, V target, V lo, V hi, V L, const std::string& png) {
        look(eye, target);
        drawGround();
        std::vector<uint32_t> z0(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) z0[512 * y + x] = hw::gs::ReadPixel(0x31, 0x1A00, 8, x, y);
        sendToGS(const_cast<void*>(preShadowPacket()), 16 * kPreShadowQwords);

        ShadowModel* model = load(WriteShadowModel(kvtools::shadow::Box({lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}), 1));
        ShadowInstanceData instance{MAm4::CreateIdentity(), MAv4(1, 1, 1, 0)};
        const MAv4 light(L.x, L.y, L.z, 0.0f);
        ModifiableModel* volume = createShadowVolumeModel(unsigned(batchesRequired(model, &instance, light)));
        MAv4 scale, translate;
        makeShadow(volume, model, &instance, light, &scale, &translate);
        drawVolume(volume, scale, translate);
        deleteShadowVolumeModel(volume);
        sendToGS(const_cast<void*>(postShadowPacket()), 16 * kPostShadowQwords);

        const uint32_t a = shadowAmbientAlpha();
        Outcome out;
        std::vector<uint32_t> picture(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const uint32_t got = hw::gs::ReadPixel(0, 0, 8, x, y);
                picture[512 * y + x] = (got >> 24) == a ? 0xFF202020u : (got & 0xFFFFFF) | 0xFF000000u;
                if (hw::gs::ReadPixel(0x31, 0x1A00, 8, x, y) != z0[512 * y + x]) ++out.wrongZ;
                bool ground = false;
                const bool want = shadowedAt(float(x), float(y), lo, hi, L, ground);
                // Pixels within a pixel of the shadow's edge may fall either way.
                bool g2 = false, edge = false;
                for (int d = 0; d < 4 && !edge; ++d) {
                    const float dx = d == 0 ? 1.0f : d == 1 ? -1.0f : 0.0f, dy = d == 2 ? 1.0f : d == 3 ? -1.0f : 0.0f;
                    edge = shadowedAt(float(x) + dx, float(y) + dy, lo, hi, L, g2) != want || g2 != ground;
                }
                if (!ground || edge) continue;
                const uint32_t alpha = got >> 24;
                out.shadowed += want;
                if ((got & 0xFFFFFF) != (kGround & 0xFFFFFF) || alpha != (want ? a : 0x7Fu)) ++out.wrong;
            }
        backend::WritePng(::testing::TempDir() + png, 512, 512, picture);
        return out;
    }

    ShadowModel* load(const std::vector<uint8_t>& bytes) {
        auto* p = static_cast<ShadowModel*>(HeapAllocate(unsigned(bytes.size()), 16));
        std::memcpy(p, bytes.data(), bytes.size());
        return resolvePointers(p, unsigned(bytes.size())) ? p : nullptr;
    }

    Camera m_camera;
    V m_eye{}, m_f{}, m_x{}, m_y{};
    float m_near = 2.0f, m_halfWidth = 30.0f; // the ground's near edge and half width
    MAm4 m_worldToCamera;
};

TEST_F(ShadowDrawTest, ExactlyTheGroundInTheBoxsShadowGetsTheStencilAlphaAndZIsRestored) {
    const V L = Unit({0.35f, -1.0f, 0.25f});
    Outcome o = run({0, 9, -4}, {0, 0, 14}, {-2, 2, 22}, {2, 5, 25}, L, "box_shadow.png");
    EXPECT_GT(o.shadowed, 500);
    EXPECT_EQ(o.wrong, 0);
    EXPECT_EQ(o.wrongZ, 0);
}

TEST_F(ShadowDrawTest, WithTheCameraInsideTheVolumeTheShadowIsStillExact) {
    // The eye sits in the shadow, under a long box, so faces of the volume are behind the
    // camera and cut by the near plane; the far part of the shadow is in view.
    const V L = Unit({0.0f, -1.0f, 0.3f});
    m_near = 16.0f;
    m_halfWidth = 8.0f;
    Outcome o = run({0, 1.0f, 9.8f}, {0, 0, 20}, {-6, 3, 4}, {6, 6, 40}, L, "box_shadow_inside.png");
    EXPECT_GT(o.shadowed, 500);
    EXPECT_EQ(o.wrong, 0);
    EXPECT_EQ(o.wrongZ, 0);
}

TEST_F(ShadowDrawTest, ACasterPartlyOffScreenStillShadowsExactly) {
    const V L = Unit({-0.5f, -1.0f, 0.1f});
    Outcome o = run({0, 8, -2}, {0, 0, 14}, {10, 1, 22}, {24, 4, 28}, L, "box_shadow_offscreen.png");
    EXPECT_GT(o.shadowed, 300);
    EXPECT_EQ(o.wrong, 0);
    EXPECT_EQ(o.wrongZ, 0);
}

TEST_F(ShadowDrawTest, TheLightingPassScalesTheShadowByTheTableEntryOfItsAlpha) {
    const V L = Unit({0.35f, -1.0f, 0.25f});
    run({0, 9, -4}, {0, 0, 14}, {-2, 2, 22}, {2, 5, 25}, L, "box_shadow_lit.png");
    sendToGS(const_cast<u64*>(lightingCLUTLoaderRegs()), int(16 * kLightingClutQwords));
    sendToGS(const_cast<void*>(lightingPacket()), 16 * kLightingQwords);
    // Ambient 0.25: a = 32 and the table's floor 32, so a shadowed pixel keeps 32 / 128 of its
    // colour and a lit one (alpha 0x7F) 127 / 128.
    const uint32_t a = shadowAmbientAlpha();
    ASSERT_EQ(a, 32u);
    int checked = 0, wrong = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            uint32_t got = hw::gs::ReadPixel(0, 0, 8, x, y);
            uint32_t alpha = got >> 24;
            if (alpha != a && alpha != 0x7F) continue;
            uint32_t k = alpha == a ? 32 : 127, want = 0;
            for (int c = 0; c < 24; c += 8) want |= ((kGround >> c & 0xFF) * k >> 7) << c;
            ++checked;
            wrong += (got & 0xFFFFFF) != want;
        }
    EXPECT_GT(checked, 10000);
    EXPECT_EQ(wrong, 0);
}

} // namespace
