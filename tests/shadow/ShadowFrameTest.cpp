// Boxes' shadows on a lit floor in a whole frame: the floor goes in as a normal instance and
// each box's volume as a shadow-volume instance, the frame is closed and sent through the
// display lists, vector unit 1 and the GS, with its own service passes (pre-shadow, post-shadow,
// lighting, shrink) where the frame puts them. The same frame without the volumes is the
// reference: outside the shadow that the geometry predicts nothing may change, inside it each
// pixel keeps the lighting table's entry for the shadow alpha instead of the lit one, and the
// Z buffer is the same bit for bit.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "Renderer/Shadow.h"
#include "Renderer/ShadowPasses.h"
#include "System/Heap/Heap.h"
#include "backend/Png.h"
#include "gps/GpsWriter.h"
#include "hw/gs.h"
#include "shadow/ShadowWriter.h"
#include "tsc/TscWriter.h"
#include "vu/Microcode.h"
#include "LitFloor.h"
#include "ShadowPixels.h"
#include "ShadowScene.h"

namespace {

using kvtest::shadow::Camera;
using kvtest::shadow::Unit;
using kvtest::shadow::V;

using kvtest::shadow::kBackground;
using kvtest::shadow::kFov;
using kvtest::shadow::kPsmct32;
using kvtest::shadow::kPsmz24;
using kvtest::shadow::kTexel;
using kvtest::shadow::kFar;
using kvtest::shadow::kHalfWidth;
using kvtest::shadow::kNear;

struct Box {
    V lo, hi;
};

struct Frame {
    std::vector<uint32_t> colour, z;
};

class ShadowFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeShadowCache(); // while the heap it came from is still there
        kvtest::StartRendererOnGs(kBackground);
        m_floor = kvtest::shadow::MakeLitFloor(kTexel);
        ASSERT_NE(m_floor, nullptr);
    }
    void TearDown() override {
        freeShadowCache();
        defaultBackgroundColour_g = 0;
    }
    // One whole frame seen by `camera`: the floor lit from straight above, and the volumes of
    // the boxes for the light L. Returns the 512 x 512 frame buffer and Z buffer once the frame
    // has been drawn.
    Frame draw(const Camera& camera, const std::vector<Box>& boxes, V L) {
        // Level 1 towards the light: colour 128 x (0.25 + 0.5) = 96 and vertex alpha 127; the
        // ambient 0.25 makes the shadow alpha 32 and the lighting table's floor 32.
        const MAv4 ambient(0.25f, 0.25f, 0.25f, 0.0f), colour(0.5f, 0.5f, 0.5f, 0.0f), up(0.0f, 1.0f, 0.0f, 0.0f);
        m_identity = MAm4::CreateIdentity();
        m_scale = MAv4(1.0f, 1.0f, 1.0f, 0.0f);

        std::vector<ShadowModel*> models;
        std::vector<ModifiableModel*> volumes;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            std::vector<uint8_t> bytes = kvtools::shadow::WriteShadowModel(
                kvtools::shadow::Box({b.lo.x, b.lo.y, b.lo.z}, {b.hi.x, b.hi.y, b.hi.z}), 1);
            auto* model = reinterpret_cast<ShadowModel*>(kvtest::shadow::HeapCopy(bytes));
            EXPECT_TRUE(resolvePointers(model, unsigned(bytes.size())));
            ShadowInstanceData instance{MAm4::CreateIdentity(), MAv4(1, 1, 1, 0)};
            const MAv4 light(L.x, L.y, L.z, 0.0f);
            ModifiableModel* volume = createShadowVolumeModel(unsigned(batchesRequired(model, &instance, light)));
            makeShadow(volume, model, &instance, light, &m_volumeScale[i], &m_volumeTranslate[i]);
            models.push_back(model);
            volumes.push_back(volume);
        }

        clearFrameBuffer();
        startFrame_renderer();
        setPerFrameData_renderer(kFov, &camera.worldToCamera, ambient, colour, up);
        NormalInstanceData floor{};
        floor.instanceToWorld = &m_identity;
        floor.scale = &m_scale;
        floor.closestZ = 0.0f;
        floor.clip = 1;
        addNormalInstance_renderer(m_floor, &floor);
        for (size_t i = 0; i < volumes.size(); ++i) {
            ShadowVolumeInstanceData shadow{&m_volumeScale[i], &m_volumeTranslate[i], 1};
            addShadowVolumeInstance_renderer(volumes[i], &shadow);
        }
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        EXPECT_EQ(vuPendingDrawingBlocks(), 0u);

        Frame f{std::vector<uint32_t>(512 * 512), std::vector<uint32_t>(512 * 512)};
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                f.colour[512 * y + x] = hw::gs::ReadPixel(kPsmct32, 0, 8, x, y);
                f.z[512 * y + x] = hw::gs::ReadPixel(kPsmz24, 0x1A00, 8, x, y);
            }
        for (ModifiableModel* v : volumes) deleteShadowVolumeModel(v);
        for (ShadowModel* m : models) HeapFree(m);
        return f;
    }

    MAm4 m_identity;
    MAv4 m_scale, m_volumeScale[2], m_volumeTranslate[2];
    RendererModel* m_floor = nullptr;
};

TEST_F(ShadowFrameTest, AWholeFrameDarkensExactlyTheFloorInTheBoxesShadowsAndKeepsTheZBuffer) {
    const Camera camera = Camera::Look({0, 9, -4}, {0, 0, 14});
    // Two boxes: the near one's shadow falls in the lower half of the picture, the rows the
    // frame's end leaves as drawn; the far one's in the upper half, which the shrink halves
    // into the field that is shown.
    const std::vector<Box> boxes = {{{-2, 2, 8}, {2, 5, 11}}, {{-3, 2, 22}, {1, 5, 25}}};
    const V L = Unit({0.35f, -1.0f, 0.25f});
    const Frame lit = draw(camera, {}, L);
    const Frame shadowed = draw(camera, boxes, L);

    const uint32_t a = shadowAmbientAlpha();
    ASSERT_EQ(a, 32u);
    // Before the lighting pass the floor is the texel x 96 / 128 (the rasteriser's colour
    // interpolation may land up to 3/128 below it) with alpha 0x61 + 30 x level, level 1 (126 or
    // 127: the routine's float rounding may leave the level a hair under 1). The lighting pass
    // then keeps entry / 128 of each channel, the table's entry for alpha k being max(32, k &
    // 127) here (parameters (0, 1, 1), the ambient's floor 0.25 x 128).
    auto entry = [](uint32_t k) { return std::max<uint32_t>(32, k & 127); };
    // Whether one colour c before the lighting pass gives both the reference pixel n (its own
    // alpha's entry) and, in the shadow, the pixel s (alpha a and entry a).
    auto explains = [&](uint32_t n, const uint32_t* s) {
        if ((n >> 24) != 126 && (n >> 24) != 127) return false;
        if (s && (*s >> 24) != a) return false;
        for (int ch = 0; ch < 24; ch += 8) {
            const uint32_t top = ((kTexel >> ch & 0xFF) * 96) >> 7;
            bool ok = false;
            for (uint32_t c = top - 3; c <= top && !ok; ++c)
                ok = (c * entry(n >> 24)) >> 7 == (n >> ch & 0xFF) && (!s || (c * entry(a)) >> 7 == (*s >> ch & 0xFF));
            if (!ok) return false;
        }
        return true;
    };
    const MAm4& toScreen = renderer_m().frameData.cameraToScreen;
    auto classify = [&](float x, float y, bool& inShadow) {
        V P{};
        if (!camera.GroundAt(toScreen, x, y, P) || P.z <= kNear || P.z >= kFar || std::fabs(P.x) >= kHalfWidth) return false;
        inShadow = false;
        for (const Box& b : boxes) inShadow = inShadow || kvtest::shadow::InBoxShadow(P, b.lo, b.hi, L);
        return true;
    };
    auto clearly = [&](int x, int y, bool& inShadow) { return kvtest::shadow::ClearlyClassified(classify, x, y, inShadow); };
    int inside = 0, outside = 0, wrongInside = 0, wrongOutside = 0, wrongFloor = 0;
    int shownInside = 0, shownOutside = 0, wrongShownInside = 0, wrongShownOutside = 0;
    std::vector<uint32_t> picture(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const uint32_t s = shadowed.colour[512 * y + x], n = lit.colour[512 * y + x];
            picture[512 * y + x] = s | 0xFF000000u;
            bool want = false;
            if (y < 256) {
                // The shown field: row y is the average of the picture's rows 2y and 2y + 1.
                bool second = false;
                if (!clearly(x, 2 * y, want) || !clearly(x, 2 * y + 1, second) || second != want) continue;
                if (!want) {
                    ++shownOutside;
                    wrongShownOutside += s != n;
                    continue;
                }
                ++shownInside;
                // The lighting is already in the colour; the shrink writes the alpha anew.
                bool ok = (s >> 24) == (n >> 24);
                for (int ch = 0; ch < 24; ch += 8) {
                    const uint32_t top = ((kTexel >> ch & 0xFF) * 96) >> 7, got = s >> ch & 0xFF;
                    ok = ok && got >= ((top - 3) * entry(a)) >> 7 && got <= (top * entry(a)) >> 7;
                }
                wrongShownInside += !ok;
                continue;
            }
            if (!clearly(x, y, want)) continue;
            // The reference frame is the lit floor the geometry says it is.
            wrongFloor += !explains(n, nullptr);
            if (!want) {
                ++outside;
                wrongOutside += s != n;
                continue;
            }
            ++inside;
            wrongInside += !explains(n, &s);
        }
    backend::WritePng(::testing::TempDir() + "box_shadow_frame.png", 512, 512, picture);
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 20000);
    EXPECT_EQ(wrongFloor, 0);
    EXPECT_EQ(wrongOutside, 0);
    EXPECT_EQ(wrongInside, 0);
    EXPECT_GT(shownInside, 200);
    EXPECT_GT(shownOutside, 10000);
    EXPECT_EQ(wrongShownOutside, 0);
    EXPECT_EQ(wrongShownInside, 0);

    // The shadow buffer shares no memory with the Z buffer: the whole Z buffer is the
    // reference's, bit for bit.
    int wrongZ = 0;
    for (size_t i = 0; i < lit.z.size(); ++i) wrongZ += lit.z[i] != shadowed.z[i];
    EXPECT_EQ(wrongZ, 0);
}

} // namespace
