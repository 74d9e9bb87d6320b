// A textured box drawn through the whole path: the render-state object places it, the display
// list sends it, the vector-unit-1 routine transforms, lights and (for the clipping routine)
// clips it, and the GS stand-in draws it. Expectations come from the camera, the box's corners,
// its texture and the lighting equation, never from earlier pictures.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ModelPixels.h"
#include "ModelsFixture.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Geometry.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "backend/Png.h"
#include "gps/GpsWriter.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "vu/Microcode.h"
#include "vu/VuContract.h"

namespace {

using kvtest::kBackground;
using kvtest::kFov;

constexpr int kTexSize = 16;

// A render-state object whose global light the test chooses.
class TestRenderer : public CRenderer {
public:
    MAv4 direction{0.0f, 0.0f, 0.0f, 0.0f}, colour{0.0f, 0.0f, 0.0f, 0.0f}, ambient{1.0f, 1.0f, 1.0f, 0.0f};
    bool gameLighting = false; // the game's own global lighting (style and sun)
    void PrepareGlobalLighting(MAv4* d, MAv4* c, MAv4* a) override {
        if (gameLighting) return CRenderer::PrepareGlobalLighting(d, c, a);
        *d = direction;
        *c = colour;
        *a = ambient;
    }
};

struct Pixel {
    int x, y;
};

class DrawModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(kBackground);

        // One 16 x 16 texture of distinct texels, one substance, one material.
        tsc::SetDesc contents;
        tsc::Image img;
        img.width = img.height = kTexSize;
        for (int y = 0; y < kTexSize; ++y)
            for (int x = 0; x < kTexSize; ++x)
                img.pixels.push_back(0x80000000u | uint32_t(40 + 12 * x) | uint32_t(30 + 13 * y) << 8 |
                                     uint32_t(200 - 6 * (x + y)) << 16);
        m_texture = img;
        contents.textures.push_back({img, tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = 0;
        contents.substances.push_back(sub);
        contents.materials.push_back({0, 0, {0}});
        std::vector<uint8_t> set;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(contents, set, error)) << error;
        m_set = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(copy(set)), unsigned(set.size()));
        ASSERT_NE(m_set, nullptr);

        gps::ModelDesc box;
        m_triangles = gps::Box(2.0f, 2.0f, 2.0f);
        box.buffers.push_back({0, m_triangles});
        std::vector<uint8_t> geometry = gps::WriteGeometry({box});
        auto* g = reinterpret_cast<ConvertedGeometry*>(copy(geometry));
        ASSERT_TRUE(resolvePointers(g, m_set, unsigned(geometry.size()))) << geometryLastError();
        m_model = g->model[0].get();
        m_renderer = new TestRenderer;
        m_renderer->SetFieldOfView(kFov);
        m_renderer->EnableLighting(1);
    }
    void TearDown() override {
        delete m_renderer;
        defaultBackgroundColour_g = 0;
    }
    uint8_t* copy(const std::vector<uint8_t>& bytes) {
        auto* p = static_cast<uint8_t*>(HeapAllocate(unsigned(bytes.size()), 128));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }

    // Draws the box at `position` (the camera at the origin looking along +z) with the
    // routine the clip byte chooses and returns the 512 x 512 frame.
    std::vector<uint32_t> draw(MAv4 position, unsigned long clip, int envMap = -1) {
        m_renderer->SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        MAm4 place = MAm4::CreateIdentity();
        place[3] = position;
        clearFrameBuffer();
        startFrame_renderer();
        m_renderer->StartOfFrame();
        m_renderer->SetTransform(CBasicRenderer::TRANSFORM_OBJECTTOWORLD, place);
        if (envMap < 0) {
            m_renderer->SendModel(m_model, clip);
        } else {
            EnvMapInstanceData d{};
            d.instanceToWorld = &place;
            d.closestZ = 0.0f;
            d.clip = static_cast<char>(envMap);
            addEnvMapInstance_renderer(m_model, &d);
        }
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        EXPECT_EQ(vuPendingDrawingBlocks(), 0u);
        std::vector<uint32_t> frame(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) frame[512 * y + x] = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
        return frame;
    }

    // Where the frame's projection puts a camera-space point, in pixels: 256 / tan(fov / 2)
    // pixels per unit of x / z across, 4/3 of that down, x to the left and y up, centred on
    // pixel (256, 256).
    static void project(float x, float y, float z, float& px, float& py) {
        float s = 256.0f / std::tan(kFov * 3.14159265f / 360.0f);
        px = 256.0f - s * x / z;
        py = 256.0f - (4.0f / 3.0f) * s * y / z;
    }

    // The texture coordinate of the front face (z = zFront in the model) at a camera-space
    // point of that face, from the writer's triangles: barycentric weights of the face's
    // triangle holding the point.
    bool frontFaceST(float mx, float my, float zFront, float& s, float& t) const {
        for (const gps::Triangle& tri : m_triangles) {
            if (std::fabs(tri.v[0].z - zFront) > 1e-4f || std::fabs(tri.v[1].z - zFront) > 1e-4f ||
                std::fabs(tri.v[2].z - zFront) > 1e-4f)
                continue;
            const gps::Vertex &a = tri.v[0], &b = tri.v[1], &c = tri.v[2];
            float det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
            float l0 = ((b.y - c.y) * (mx - c.x) + (c.x - b.x) * (my - c.y)) / det;
            float l1 = ((c.y - a.y) * (mx - c.x) + (a.x - c.x) * (my - c.y)) / det;
            float l2 = 1.0f - l0 - l1;
            if (l0 < -1e-4f || l1 < -1e-4f || l2 < -1e-4f) continue;
            s = l0 * a.s + l1 * b.s + l2 * c.s;
            t = l0 * a.t + l1 * b.t + l2 * c.t;
            return true;
        }
        return false;
    }

    void save(const std::vector<uint32_t>& frame, const std::string& name) {
        std::vector<uint32_t> rgba(frame.size());
        for (size_t i = 0; i < frame.size(); ++i) rgba[i] = frame[i] | 0xFF000000u;
        std::string dir = ::testing::TempDir();
        backend::WritePng(dir + name, 512, 512, rgba);
    }

    // Checks that nothing is drawn outside the box's projected corners (returns those pixels)
    // and the front face texel by texel (colour = texel x light >> 7).
    int checkBox(const std::vector<uint32_t>& frame, MAv4 position, const float light[3]) {
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (int i = 0; i < 8; ++i) {
            float px, py;
            project(position[0] + (i & 1 ? 1.0f : -1.0f), position[1] + (i & 2 ? 1.0f : -1.0f),
                    position[2] + (i & 4 ? 1.0f : -1.0f), px, py);
            minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
        }
        float zf = position[2] - 1.0f; // the face towards the camera
        float fx0, fy0, fx1, fy1;
        project(position[0] + 1.0f, position[1] + 1.0f, zf, fx0, fy0);
        project(position[0] - 1.0f, position[1] - 1.0f, zf, fx1, fy1);
        int wrong = 0, texelsSeen = 0, wrongTexels = 0;
        // Rows 0-255 receive the field the frame's end shrinks from the whole picture.
        for (int y = 256; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                uint32_t got = frame[512 * y + x];
                if (x < minX - 1 || x > maxX + 1 || y < minY - 1 || y > maxY + 1) {
                    wrong += got != m_background;
                    continue;
                }
                if (x < fx0 + 1 || x > fx1 - 1 || y < fy0 + 1 || y > fy1 - 1) continue;
                // The GS samples at the pixel's top-left corner: back through the projection
                // onto the face.
                float s = 256.0f / std::tan(kFov * 3.14159265f / 360.0f);
                float cx = (256.0f - float(x)) * zf / s, cy = (256.0f - float(y)) * zf / (s * 4.0f / 3.0f);
                float u, v;
                if (!frontFaceST(cx - position[0], cy - position[1], -1.0f, u, v)) continue;
                float tu = u * kTexSize, tv = v * kTexSize;
                // The texel under the point, or a blend of it with its neighbours (the GS's
                // filter): each channel lies within the 2 x 2 texels around the point.
                int u0 = int(std::floor(tu - 0.5f)), v0 = int(std::floor(tv - 0.5f));
                bool ok = true;
                for (int c = 0; c < 3; ++c) {
                    int lo = 255, hi = 0;
                    for (int dv = 0; dv < 2; ++dv)
                        for (int du = 0; du < 2; ++du) {
                            uint32_t texel = m_texture.At(std::clamp(u0 + du, 0, kTexSize - 1), std::clamp(v0 + dv, 0, kTexSize - 1));
                            // The rasteriser's colour interpolation may land up to 3/128 below
                            // the vertices' equal colour.
                            int t = int(texel >> (8 * c) & 0xFF);
                            lo = std::min(lo, (t * (int(light[c]) - 3)) >> 7);
                            hi = std::max(hi, std::min(255, (t * int(light[c])) >> 7));
                        }
                    int g = int(got >> (8 * c) & 0xFF);
                    ok = ok && g >= lo - 1 && g <= hi + 1;
                }
                wrongTexels += !ok;
                ++texelsSeen;
            }
        EXPECT_GT(texelsSeen, 500);
        // The GS stand-in's rasteriser picks a neighbouring face's texel at a few pixels near
        // the face's edges (up to 4% here); the face as a whole must carry its texture.
        EXPECT_LT(wrongTexels * 25, texelsSeen) << wrongTexels << " of " << texelsSeen << " texels differ";
        return wrong;
    }

    uint32_t m_background = kBackground; // what the frame's passes leave of the clear colour
    SCompiledTsdHeader* m_set = nullptr;
    RendererModel* m_model = nullptr;
    TestRenderer* m_renderer = nullptr;
    std::vector<gps::Triangle> m_triangles;
    tsc::Image m_texture;
};

TEST_F(DrawModelTest, ATexturedBoxAppearsWhereTheCameraPutsItWithItsTexture) {
    const float full[3] = {128, 128, 128};
    for (MAv4 at : {MAv4(0.0f, -1.5f, 8.0f, 1.0f), MAv4(1.5f, -1.75f, 10.0f, 1.0f)}) {
        std::vector<uint32_t> frame = draw(at, 0);
        EXPECT_EQ(checkBox(frame, at, full), 0) << "box at " << at[0] << ", " << at[1] << ", " << at[2];
        save(frame, "box_routine6.png");
    }
}

TEST_F(DrawModelTest, TheBoxIsLitAsTheLightingEquationSays) {
    // The direction points towards the light: level = direction . up = 0.6; colour = 128 x
    // (ambient + 0.6 x light colour).
    m_renderer->direction = MAv4(0.0f, 0.6f, 0.8f, 0.0f);
    m_renderer->colour = MAv4(1.0f, 0.5f, 0.25f, 0.0f);
    m_renderer->ambient = MAv4(0.25f, 0.5f, 0.75f, 0.0f);
    // The frame's lighting pass then scales each pixel by the lighting table's entry for its
    // alpha: 0x61 + 0.6 x 30 = 115, above the table's floor of 0.75 x 128.
    const float pass = 115.0f / 128.0f;
    const float lit[3] = {std::floor(128.0f * 0.85f) * pass, std::floor(128.0f * 0.8f) * pass,
                          std::floor(128.0f * 0.9f) * pass};
    // The background keeps the alpha 0xFF of the shown frame's alpha clear: entry 127 scales it.
    m_background = (0x10 * 127 >> 7) | (0x20 * 127 >> 7) << 8 | (0x30 * 127 >> 7) << 16;
    MAv4 at(-0.5f, -1.5f, 9.0f, 1.0f);
    std::vector<uint32_t> frame = draw(at, 0);
    EXPECT_EQ(checkBox(frame, at, lit), 0);
    save(frame, "box_lit.png");
}

TEST_F(DrawModelTest, TheSunLightsWhatFacesIt) {
    // London's sun (y 0.913545 of a unit vector, pointing at the sun) selects style 6: colour
    // (0.75, 0.75, 0.63), ambient (0.31, 0.35, 0.37). The box's up axis faces the sun, so it is
    // lit at level 0.913545; read the other way round it would get the ambient alone.
    const _SUN_DIRECTION saved = GetSunID();
    SetSunDirection(SUN_LONDON);
    m_renderer->gameLighting = true;
    const float level = 0.913545f;
    // Then the frame's lighting pass scales each pixel by the table's entry for its alpha (the
    // light level): 0x61 + level x 30.
    const float pass = std::floor(0x61 + level * 30.0f) / 128.0f;
    const float lit[3] = {std::floor(128.0f * (0.31f + level * 0.75f)) * pass,
                          std::floor(128.0f * (0.35f + level * 0.75f)) * pass,
                          std::floor(128.0f * (0.37f + level * 0.63f)) * pass};
    m_background = (0x10 * 127 >> 7) | (0x20 * 127 >> 7) << 8 | (0x30 * 127 >> 7) << 16;
    MAv4 at(0.3f, -1.5f, 8.0f, 1.0f);
    std::vector<uint32_t> frame = draw(at, 0);
    EXPECT_EQ(checkBox(frame, at, lit), 0);
    SetSunDirection(saved);
}

TEST_F(DrawModelTest, WithLightingOffTheLitRoutineDrawsAtAFlat96) {
    // The render state's unlit path: routine 14 with no lights and an ambient of 96 of 128.
    m_renderer->EnableLighting(0);
    m_renderer->direction = MAv4(0.0f, 1.0f, 0.0f, 0.0f); // a full global light, not used
    m_renderer->colour = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    const float flat[3] = {96, 96, 96};
    MAv4 at(0.25f, -1.5f, 8.0f, 1.0f);
    std::vector<uint32_t> frame = draw(at, 0);
    EXPECT_EQ(checkBox(frame, at, flat), 0);
    save(frame, "box_routine14.png");
}

TEST_F(DrawModelTest, EnvironmentMappedRoutinesDrawTheModelsOwnPassThenTheMapBlendedOverIt) {
    // The model's own pass is the normal routines' picture; the map's pass (a map of one colour
    // here, so wherever the reflection lands) blends that colour over it at kEnvMapAlpha of 128.
    constexpr uint32_t kMap = 0x80F0E0D0u;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) hw::gs::WritePixel(0, envMapAddr_g, 1, x, y, kMap);
    MAv4 at(-0.75f, -1.5f, 8.0f, 1.0f);
    std::vector<uint32_t> normal = draw(at, 0);
    for (int routine : {10, 12}) {
        std::vector<uint32_t> mapped = draw(at, 0, routine == 10 ? 0 : 1);
        int differ = 0, drawn = 0, outside = 0;
        for (size_t i = 512 * 256; i < normal.size(); ++i) {
            if (normal[i] == kBackground) {
                outside += mapped[i] != kBackground;
                continue;
            }
            // Pixels on a face's edge are covered by two faces in each pass: left out.
            auto near = [&](size_t j) {
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(normal[i] >> (8 * c) & 0xFF) - int(normal[j] >> (8 * c) & 0xFF)) > 40) return false;
                return true;
            };
            if (!near(i - 1) || !near(i + 1) || !near(i - 512) || !near(i + 512)) continue;
            ++drawn;
            for (int c = 0; c < 3; ++c) {
                int base = int(normal[i] >> (8 * c) & 0xFF), map = int(kMap >> (8 * c) & 0xFF);
                int want = base + (((map - base) * int(vu::kEnvMapAlpha)) >> 7);
                // A pixel on the edge between two faces is covered by both: blended twice.
                int twice = want + (((map - want) * int(vu::kEnvMapAlpha)) >> 7);
                int got = int(mapped[i] >> (8 * c) & 0xFF);
                differ += std::abs(got - want) > 2 && std::abs(got - twice) > 2;
            }
        }
        EXPECT_EQ(outside, 0) << "routine " << routine;
        EXPECT_GT(drawn, 1000);
        // The GS stand-in's rasteriser covers a few pixels on a shared edge with both triangles
        // (up to 1% here), which the map's pass then blends more than once.
        EXPECT_LT(differ * 100, drawn) << "routine " << routine << ": " << differ << " of " << drawn;
    }
}

TEST_F(DrawModelTest, ClippedAndUnclippedRoutinesDrawTheSamePixelsInsideTheFrustum) {
    // Wholly inside, and crossing the screen's left edge (inside the clipping frustum, which is
    // the GS's whole coordinate range).
    for (MAv4 at : {MAv4(0.5f, -1.5f, 8.0f, 1.0f), MAv4(4.5f, -1.0f, 7.0f, 1.0f)}) {
        std::vector<uint32_t> unclipped = draw(at, 0);
        std::vector<uint32_t> clipped = draw(at, 1);
        int differ = 0, drawn = 0;
        for (size_t i = 512 * 256; i < unclipped.size(); ++i) {
            differ += unclipped[i] != clipped[i];
            drawn += clipped[i] != kBackground;
        }
        EXPECT_EQ(differ, 0) << "box at " << at[0] << ", " << at[1] << ", " << at[2];
        EXPECT_GT(drawn, 1000);
        save(clipped, "box_routine8.png");
    }
}

TEST_F(DrawModelTest, TheClippingRoutineDropsWhatIsBehindTheCameraAndCutsWhatCrossesTheNearPlane) {
    std::vector<uint32_t> behind = draw(MAv4(0.0f, -1.5f, -6.0f, 1.0f), 1);
    EXPECT_EQ(std::count(behind.begin() + 512 * 256, behind.end(), kBackground), 512 * 256);
    // Straddling the camera: only the part in front is drawn, and it covers the lower middle of
    // the screen (the box's floor-side faces run from below the camera into the distance).
    std::vector<uint32_t> across = draw(MAv4(0.0f, -1.5f, 0.5f, 1.0f), 1);
    EXPECT_NE(across[512 * 500 + 256], kBackground);
    EXPECT_EQ(across[512 * 260 + 5], kBackground);
}

} // namespace
