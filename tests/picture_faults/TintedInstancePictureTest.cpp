// A tint belongs to the one instance that asks for it. Boxes of one flat colour are drawn lit by
// an ambient light alone, so a box's face shows its texel x the ambient x its tint; a tinted box
// and a plain one of the same model share one geometry batch, and a box of another model follows
// in a batch of its own. Neither plain box may show the tint, wherever it comes in the frame: the
// cones of the precision test turned the driver after them green this way.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Animation/Skin.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "gps/GpsWriter.h"
#include "skin/SkinWriter.h"
#include "tsc/TscWriter.h"

namespace {

constexpr uint32_t kBackground = 0x302010;
constexpr float kFov = 60.0f;
constexpr std::array<int, 3> kTexel = {100, 150, 200};

// The frame's light: an ambient colour, and (for the figure) a light straight overhead.
class AmbientRenderer : public CRenderer {
public:
    MAv4 ambient{1.0f, 1.0f, 1.0f, 0.0f}, colour{0.0f, 0.0f, 0.0f, 0.0f};
    void PrepareGlobalLighting(MAv4* d, MAv4* c, MAv4* a) override {
        *d = MAv4(0.0f, 1.0f, 0.0f, 0.0f);
        *c = colour;
        *a = ambient;
    }
};

class TintedInstancePictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(kBackground);
        tsc::SetDesc contents;
        tsc::Image flat;
        flat.width = flat.height = 16;
        flat.pixels.assign(16 * 16, 0x80000000u | uint32_t(kTexel[0]) | uint32_t(kTexel[1]) << 8 | uint32_t(kTexel[2]) << 16);
        contents.textures.push_back({flat, tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = 0;
        contents.substances.push_back(sub);
        contents.materials.push_back({0, 0, {0}});
        std::vector<uint8_t> set;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(contents, set, error)) << error;
        m_set = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(Copy(set)), unsigned(set.size()));
        ASSERT_NE(m_set, nullptr);
        // Two models of the same box: each its own geometry buffer, so each its own batch.
        for (RendererModel*& model : m_models) {
            gps::ModelDesc box;
            box.buffers.push_back({0, gps::Box(2.0f, 2.0f, 2.0f)});
            std::vector<uint8_t> geometry = gps::WriteGeometry({box});
            auto* g = reinterpret_cast<ConvertedGeometry*>(Copy(geometry));
            ASSERT_TRUE(resolvePointers(g, m_set, unsigned(geometry.size()))) << geometryLastError();
            model = g->model[0].get();
        }
    }
    void TearDown() override { defaultBackgroundColour_g = 0; }
    uint8_t* Copy(const std::vector<uint8_t>& bytes) {
        auto* p = static_cast<uint8_t*>(HeapAllocate(unsigned(bytes.size()), 128));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }

    struct Box {
        int model;     // 0 or 1
        float x;       // the box's centre at (x, -1.5, 8)
        bool tinted;
        MAv4 tint;
    };
    // The boxes in the order given, then the frame read back.
    std::vector<uint32_t> Draw(const std::vector<Box>& boxes, const MAv4& ambient) {
        AmbientRenderer renderer;
        renderer.ambient = ambient;
        renderer.SetFieldOfView(kFov);
        renderer.EnableLighting(1);
        renderer.SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        clearFrameBuffer();
        startFrame_renderer();
        renderer.StartOfFrame();
        static MAm4 s_place[8];
        static const MAv4 s_unit(1.0f, 1.0f, 1.0f, 0.0f);
        for (size_t i = 0; i < boxes.size(); ++i) {
            s_place[i] = MAm4::CreateIdentity();
            s_place[i][3] = MAv4(boxes[i].x, -1.5f, 8.0f, 1.0f);
            const NormalInstanceData data{&s_place[i], &s_unit, 0.0f, 1};
            if (boxes[i].tinted)
                addTintedInstance_renderer(m_models[boxes[i].model], &data, boxes[i].tint);
            else
                addNormalInstance_renderer(m_models[boxes[i].model], &data);
        }
        return kvtest::SendFrameAndRead();
    }

    // The inside of the front face (z 7) of the box centred at x, clear of its edges: the pixels
    // that differ from `want` by more than 2 in a channel.
    static int WrongOnFace(const std::vector<uint32_t>& frame, float x, const std::array<int, 3>& want, std::string& first) {
        const float s = 256.0f / std::tan(kFov * 3.14159265f / 360.0f), sy = s * 4.0f / 3.0f;
        const float x0 = 256.0f - s * (x + 1.0f) / 7.0f, x1 = 256.0f - s * (x - 1.0f) / 7.0f;
        const float y0 = 256.0f + sy * 0.5f / 7.0f, y1 = 256.0f + sy * 2.5f / 7.0f;
        int wrong = 0;
        for (int y = int(y0) + 4; y < int(y1) - 3; ++y)
            for (int px = int(x0) + 4; px < int(x1) - 3; ++px) {
                const uint32_t p = frame[size_t(512 * y + px)];
                const int got[3] = {int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
                bool ok = true;
                for (int k = 0; k < 3; ++k) ok = ok && std::abs(got[k] - want[size_t(k)]) <= 2;
                if (!ok && wrong++ == 0)
                    first = "pixel " + std::to_string(px) + ", " + std::to_string(y) + ": " + std::to_string(got[0]) + ' ' +
                            std::to_string(got[1]) + ' ' + std::to_string(got[2]);
            }
        return wrong;
    }

    SCompiledTsdHeader* m_set = nullptr;
    RendererModel* m_models[2] = {};
};

// texel x ambient x tint per channel, as the GS modulates a texel by the lit vertex colour.
std::array<int, 3> Lit(const MAv4& ambient, const MAv4& tint) {
    std::array<int, 3> out{};
    for (int k = 0; k < 3; ++k) {
        const int vertex = std::min(255, int(128.0f * ambient[k] * tint[k]));
        out[size_t(k)] = std::min(255, kTexel[size_t(k)] * vertex >> 7);
    }
    return out;
}

TEST_F(TintedInstancePictureTest, EachBoxShowsItsOwnTintAndThePlainOnesNone) {
    const MAv4 none(1.0f, 1.0f, 1.0f, 1.0f), green(0.0f, 1.0f, 0.0f, 0.0f), red(1.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        const char* what;
        std::vector<Box> boxes;
    };
    const Case cases[] = {
        {"a tinted box, then a plain one of its model, then a plain one of another model",
         {{0, 3.0f, true, green}, {0, 0.0f, false, none}, {1, -3.0f, false, none}}},
        {"a plain box between two tinted ones of its model, each tint its own",
         {{0, 3.0f, true, green}, {0, 0.0f, false, none}, {0, -3.0f, true, red}}},
        {"the other model's tinted box first, the plain ones after it",
         {{1, 3.0f, true, red}, {0, 0.0f, false, none}, {0, -3.0f, false, none}}},
    };
    // Full ambient: a plain face shows its texel, and the frame's lighting pass leaves it so.
    const MAv4 ambient(1.0f, 1.0f, 1.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> frame = Draw(c.boxes, ambient);
        for (const Box& b : c.boxes) {
            std::string first;
            const std::array<int, 3> want = Lit(ambient, b.tinted ? b.tint : none);
            EXPECT_EQ(WrongOnFace(frame, b.x, want, first), 0)
                << "the box at x " << b.x << (b.tinted ? " (tinted)" : " (plain)") << " wants " << want[0] << ' ' << want[1] << ' '
                << want[2] << "; first wrong " << first;
        }
    }
}

// The driver after a tinted cone: a seated figure's torso from a skin bank (vertex colour the
// shirt's, texel a flat white that leaves it as it is) drawn as a character instance right after a
// green-tinted box. The frame lights it with an ambient colour and a light overhead that its
// upright torso faces squarely, so its front shows shirt x (ambient + light colour); the ambient's
// strongest channel is 1, so the frame's lighting pass leaves every pixel as drawn.
TEST_F(TintedInstancePictureTest, AFigureDrawnAfterATintedBoxShowsItsShirtLitByTheFramesLight) {
    const std::array<int, 3> shirt = {160, 100, 120};
    skin::BankDesc desc;
    gps::ModelDesc torso;
    std::vector<gps::Triangle> box = gps::Box(30.0f, 46.0f, 18.0f);
    for (gps::Triangle& t : box)
        for (gps::Vertex& v : t.v) v.r = uint8_t(shirt[0]), v.g = uint8_t(shirt[1]), v.b = uint8_t(shirt[2]);
    torso.buffers.push_back({0, box});
    desc.skins = {torso};
    desc.textures = skin::FlatMaterials({0x80808080u}, 1);
    desc.entries = {{0, 0, 0}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(skin::WriteSkinBank(desc, bytes, error)) << error;
    a_ASSkinBank bank{};
    ASSERT_NE(asResolveSkinPointers(&bank, Copy(bytes), unsigned(bytes.size())), nullptr) << asSkinBankLastError();
    s_ASSkin* figure = asGetSkin(&bank, 0);
    ASSERT_NE(figure, nullptr);
    s_ASSkeleton skeleton;
    std::memset(static_cast<void*>(&skeleton), 0, sizeof skeleton);
    skeleton.nJoints = 1;
    skeleton.joints[0].current_transform = MAm4::CreateIdentity();

    AmbientRenderer renderer;
    renderer.ambient = MAv4(1.0f, 0.8f, 0.6f, 0.0f);
    renderer.colour = MAv4(0.25f, 0.25f, 0.25f, 0.0f);
    renderer.SetFieldOfView(kFov);
    renderer.EnableLighting(1);
    renderer.SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
    clearFrameBuffer();
    startFrame_renderer();
    renderer.StartOfFrame();
    static MAm4 s_cone;
    static const MAv4 s_unit(1.0f, 1.0f, 1.0f, 0.0f);
    s_cone = MAm4::CreateIdentity();
    s_cone[3] = MAv4(3.0f, -1.5f, 8.0f, 1.0f);
    const NormalInstanceData cone{&s_cone, &s_unit, 0.0f, 1};
    addTintedInstance_renderer(m_models[0], &cone, MAv4(0.0f, 1.0f, 0.0f, 0.0f));
    const float scale = 0.02f;
    MAm4 place = MAm4::CreateIdentity();
    place[3] = MAv4(-1.0f, -1.2f, 5.0f, 1.0f);
    asRenderSkin(figure, &skeleton, place, MAv4(scale, scale, scale, 0.0f));
    const std::vector<uint32_t> frame = kvtest::SendFrameAndRead();

    // The torso's front (the face towards the camera) about its centre's projection.
    const float s = 256.0f / std::tan(kFov * 3.14159265f / 360.0f), sy = s * 4.0f / 3.0f;
    const float z = 5.0f - 9.0f * scale;
    const int cx = int(256.0f - s * -1.0f / z), cy = int(256.0f + sy * 1.2f / z);
    std::array<int, 3> lit{};
    for (size_t k = 0; k < 3; ++k) lit[k] = std::min(255, int(float(shirt[k]) * (renderer.ambient[int(k)] + renderer.colour[int(k)])));
    int wrong = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
        for (int x = cx - 4; x <= cx + 4; ++x) {
            const uint32_t p = frame[size_t(512 * y + x)];
            bool ok = true;
            for (size_t k = 0; k < 3; ++k) ok = ok && std::abs(int(p >> (8 * k) & 0xFF) - lit[k]) <= 3;
            if (!ok && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << (p & 0xFF) << ' ' << (p >> 8 & 0xFF) << ' ' << (p >> 16 & 0xFF)
                              << ", want the lit shirt " << lit[0] << ' ' << lit[1] << ' ' << lit[2];
        }
    EXPECT_EQ(wrong, 0);
    // And the box keeps its own tint: texel x ambient x (0, 1, 0), the light overhead not on its
    // front, but its up axis faces the light as the torso's does.
    std::string first;
    const std::array<int, 3> green = {0, std::min(255, kTexel[1] * int(128.0f * (0.8f + 0.25f)) >> 7), 0};
    EXPECT_EQ(WrongOnFace(frame, 3.0f, green, first), 0) << first;
}

} // namespace
