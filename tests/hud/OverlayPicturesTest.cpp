// The head-up display's own pictures (data/textures/hud, written into the overlay set as the
// sample disc's build writes it) through the renderer onto the GS stand-in: the pressure bars
// fill their track to the level the alpha test sets from the pedals, and the damage bar shows
// its full and empty parts side by side. Expected pixels come from the pictures' texels and the
// layout: the user screen is 640 x 448 on the 512 x 512 frame, colours are the texel times the
// sprite's colour (128 is one) blended by alpha over what lies below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "HudFixture.h"
#include "Mission/CmdTarget.h"
#include "Mission/HudDraw.h"
#include "Mission/Mission.h"
#include "Mission/Speedo.h"
#include "Renderer/MaterialGroup.h"
#include "RendererRig.h"
#include "System/OverlayTexture.h"
#include "tsc/HudOverlaySet.h"

namespace {

using kvtest::kBackground;
const std::string kTextures = std::string(KV_SOURCE_DIR) + "/data/textures/";

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

Rgb Of(uint32_t v) { return {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)}; }
// The GS's modulate: texel times colour, 128 being one, clamped.
int Modulate(int texel, int colour) { return std::min(255, texel * colour >> 7); }
int Blend(int src, int dst, int alpha) { return ((src - dst) * alpha >> 7) + dst; }

// Frame rows and columns of user-screen coordinates (pixel centres).
int FrameX(double x) { return int(x * 512.0 / 640.0); }
int FrameY(double y) { return int(y * 512.0 / 448.0); }

class OverlayPictures : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(kBackground);
        huddraw::Get() = huddraw::Sink{};
        EnableOverlays(TRUE);
        std::string error;
        tsc::Image font, picture;
        ASSERT_TRUE(tsc::ReadPng(kTextures + "debugfont.png", font, error)) << error;
        ASSERT_TRUE(tsc::ReadPng(kTextures + "overlays.png", picture, error)) << error;
        tsc::SetDesc set;
        ASSERT_TRUE(tsc::HudOverlaySet(font, picture, kTextures + "hud", set, error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(tsc::WriteTsc(set, bytes, error)) << error;
        void* block = HeapAllocate(unsigned(bytes.size()), 128);
        std::memcpy(block, bytes.data(), bytes.size());
        SCompiledTsdHeader* h = resolvePointers(static_cast<SCompiledTsdHeader*>(block), unsigned(bytes.size()));
        ASSERT_NE(h, nullptr);
        CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(h);
        CMission::GetInstance()->Reset();
    }
    void TearDown() override {
        CMission::GetInstance()->SetPlayer(nullptr);
        CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(nullptr);
        gs_pPlayerCar = nullptr;
        defaultBackgroundColour_g = 0;
    }
    static tsc::Image Picture(const char* name) {
        tsc::Image img;
        std::string error;
        EXPECT_TRUE(tsc::ReadPng(kTextures + "hud/" + name, img, error)) << error;
        return img;
    }
    template <class Draw> std::vector<uint32_t> Frame(Draw draw) {
        clearFrameBuffer();
        startFrame_renderer();
        draw();
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        std::vector<uint32_t> frame(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) frame[512 * y + x] = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
        return frame;
    }
};

TEST_F(OverlayPictures, ThePressureBarsFillTheirTrackToTheLevelOfThePedals) {
    // The bars' sprites cover 128 x 128 from the mask's corner (the brake's one pixel right); a
    // gradient's track is the texel rows whose alpha is not 0 in its ten columns.
    const int maskX = gs_iSpeedoX + gs_iPressureXOffset, maskY = gs_iSpeedoY + gs_iPressureYOffset;
    const tsc::Image mask = Picture("pressuremask.png");
    struct Bar {
        const char* name;
        tsc::Image gradient;
        int column = -1; // first texel column of the track
        int x = 0;       // the sprite's left edge
    } bars[2] = {{"brake", Picture("brakegradient.png"), -1, maskX + 1}, {"accelerator", Picture("accelgradient.png"), -1, maskX}};
    for (Bar& b : bars) {
        for (uint32_t u = 0; u < 128 && b.column < 0; ++u)
            for (uint32_t v = 0; v < 128; ++v)
                if (b.gradient.At(u, v) >> 24) b.column = int(u);
        ASSERT_GE(b.column, 0) << b.name;
    }
    kvtest::HudCar player;
    player.SetInput(true);
    struct Case {
        float brake, accelerator;
    } const cases[] = {{0.0f, 0.0f}, {0.3f, 0.7f}, {0.55f, 0.05f}, {0.9f, 0.45f}, {1.0f, 0.98f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "brake " << c.brake << ", accelerator " << c.accelerator);
        player.SetBars(c.brake, c.accelerator);
        testing::internal::CaptureStdout();
        CSpeedo speedo;
        const std::vector<uint32_t> frame = Frame([&] { speedo.OnRender(); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "both bars' materials have the register the test is set in";
        const float values[2] = {player.car.GetYellowBarValue(), player.car.GetGreenBarValue()};
        const RGBA colours[2] = {gs_rgbaBrake, gs_rgbaAcceleration};
        for (int i = 0; i < 2; ++i) {
            const Bar& b = bars[i];
            // The speedometer's alpha test passes a texel whose alpha is above 127 - L, for the
            // level L = truncate(value x 119); from 117 the bar takes the full colour.
            const int level = int(values[i] * gs_fPressureScale);
            const RGBA colour = level >= 117 ? gs_rgbaMax : colours[i];
            const Rgb lit{Modulate(255, colour.red), Modulate(255, colour.green), Modulate(255, colour.blue)};
            const uint32_t inside = mask.At(uint32_t(b.x - maskX + b.column + 5), 64);
            const Rgb track = Of(inside);
            int rows = 0, litRows = 0;
            auto shows = [&](int v) { return v >= 0 && v < 128 && int(b.gradient.At(uint32_t(b.column), uint32_t(v)) >> 24) > 127 - level; };
            for (int v = 0; v < 128; ++v) {
                if (!(b.gradient.At(uint32_t(b.column), uint32_t(v)) >> 24)) continue;
                ++rows;
                litRows += shows(v);
                if (shows(v - 1) != shows(v) || shows(v + 1) != shows(v)) continue; // the bar's top edge
                const Rgb got = Of(frame[512 * FrameY(maskY + v + 0.5) + FrameX(b.x + b.column + 5.5)]);
                EXPECT_EQ(got, shows(v) ? lit : track) << b.name << " bar, texel row " << v;
            }
            EXPECT_EQ(rows, 70) << b.name << ": the track";
            // The filled part rises with the level: floor(70 L / 119) rows of the track.
            EXPECT_EQ(litRows, level * 70 / 119) << b.name;
        }
    }
}

// A car whose damage (message 184) the test sets.
class CDamagedCar : public CCmdTarget {
public:
    float fDamage = 0.0f;
    DWORD MessageHandler(_tagMESSAGE* m) override {
        if (m->dwMessageID == MSG_QUERYDAMAGE) *static_cast<float*>(m->pParam) = fDamage;
        return 0;
    }
};

TEST_F(OverlayPictures, TheDamageBarShowsItsFullPartByTheCarsDamageAndTheEmptyRest) {
    CDamagedCar car;
    _tagHANDLE handle{};
    handle.pClass = handle.pMsgTarget = &car;
    CMission::GetInstance()->SetPlayer(&handle);
    const tsc::Image full = Picture("damagefull.png"), empty = Picture("damageempty.png");
    ASSERT_EQ(full.height, 64u);
    ASSERT_EQ(empty.height, 64u);
    // Each part is one sprite of its whole picture at colour 127, blended over the background.
    auto expected = [&](const tsc::Image& img, int row) {
        const uint32_t t = img.At(0, uint32_t(row));
        const int a = Modulate(int(t >> 24), 127);
        const Rgb bg = Of(kBackground), c = Of(t);
        return Rgb{Blend(Modulate(c.r, 127), bg.r, a), Blend(Modulate(c.g, 127), bg.g, a), Blend(Modulate(c.b, 127), bg.b, a)};
    };
    for (auto [damage, width] : {std::pair{0.0f, 24}, std::pair{0.5f, 62}, std::pair{1.0f, 101}}) {
        SCOPED_TRACE(testing::Message() << "damage " << damage);
        car.fDamage = damage;
        const std::vector<uint32_t> frame = Frame([&] { CMission::GetInstance()->OnRender2D(nullptr); });
        // The box is 128 x 64 from (521, 22); the full part takes the first `width` columns.
        const int x0 = 521, y0 = 22, split = x0 + width;
        int band = 0;
        for (int row = 1; row < 63; ++row) {
            // Rows where the pictures change colour are left to the rounding of the rows.
            if (full.At(0, uint32_t(row - 1)) != full.At(0, uint32_t(row)) || full.At(0, uint32_t(row + 1)) != full.At(0, uint32_t(row)))
                continue;
            const int y = FrameY(y0 + row + 0.5);
            for (int x : {x0 + 3, split - 3})
                EXPECT_EQ(Of(frame[512 * y + FrameX(x + 0.5)]), expected(full, row)) << "full part, row " << row << ", x " << x;
            for (int x : {split + 3, 636})
                EXPECT_EQ(Of(frame[512 * y + FrameX(x + 0.5)]), expected(empty, row)) << "empty part, row " << row << ", x " << x;
            band += (full.At(0, uint32_t(row)) >> 24) == 0x80;
        }
        EXPECT_GT(band, 10) << "the full part is opaque across the middle of the box";
        // Nothing drawn left of the box, nor above or below it.
        for (int y : {FrameY(y0 - 1.5), FrameY(y0 + 20), FrameY(y0 + 65.5)})
            EXPECT_EQ(Of(frame[512 * y + FrameX(x0 - 1.5)]), Of(kBackground)) << "frame row " << y;
        EXPECT_EQ(Of(frame[512 * FrameY(y0 - 1.5) + FrameX(x0 + 60)]), Of(kBackground));
        EXPECT_EQ(Of(frame[512 * FrameY(y0 + 65.5) + FrameX(x0 + 60)]), Of(kBackground));
    }
}

} // namespace
