// The HUD through the whole renderer onto the GS stand-in: the clock, the score bar's board and
// the speedometer land on the pixels their layout constants name (640 x 448 overlay pixels on
// the 512 x 512 frame), and nothing around them is touched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "HudFixture.h"
#include "Mission/Countdown.h"
#include "Mission/HudDraw.h"
#include "Mission/ScoreBar.h"
#include "Mission/Speedo.h"
#include "Mission/Timer.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/MaterialGroup.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "tsc/TscWriter.h"
#include "RendererRig.h"

namespace {

using kvtest::kBackground;

struct UserRect {
    float x0, y0, x1, y1; // overlay pixels
};

class HudPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::PowerOnMachine();
        huddraw::Get() = huddraw::Sink{};
        defaultBackgroundColour_g = kBackground;
        initialise_renderer(2);
        setRenderingGame(true);
        // Sixteen overlay materials on one opaque white texture.
        tsc::SetDesc desc;
        tsc::Image img;
        img.width = img.height = 16;
        img.pixels.assign(256, 0x80FFFFFFu);
        desc.bin = 1; // the overlay bin, as the disc's overlay set
        desc.textures.push_back({img, tsc::Format::CT32});
        desc.substances.push_back({});
        desc.substances[0].texture = 0;
        desc.substances[0].sprite = true; // overlay substances draw sprites
        for (int i = 0; i < 16; ++i) desc.materials.push_back({0, 0, {0}});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
        auto* p = static_cast<uint8_t*>(HeapAllocate(unsigned(bytes.size()), 128));
        std::memcpy(p, bytes.data(), bytes.size());
        SCompiledTsdHeader* h = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(p), unsigned(bytes.size()));
        ASSERT_NE(h, nullptr);
        CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(h);
    }
    void TearDown() override {
        CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(nullptr);
        gs_pPlayerCar = nullptr;
        defaultBackgroundColour_g = 0;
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
    // Pixels clearly inside a rectangle (one frame pixel in from its edges) must be drawn, pixels
    // clearly outside all of them (one pixel beyond) must keep the background; returns the wrong ones.
    static int Wrong(const std::vector<uint32_t>& frame, std::vector<UserRect> rects) {
        const float sx = 512.0f / 640.0f, sy = 512.0f / 448.0f;
        int wrong = 0;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                bool inside = false, outside = true;
                for (const UserRect& r : rects) {
                    inside = inside || (x >= r.x0 * sx + 1 && x + 1 <= r.x1 * sx - 1 && y >= r.y0 * sy + 1 &&
                                        y + 1 <= r.y1 * sy - 1);
                    outside = outside && (x + 1 <= r.x0 * sx - 1 || x >= r.x1 * sx + 1 || y + 1 <= r.y0 * sy - 1 ||
                                          y >= r.y1 * sy + 1);
                }
                uint32_t p = frame[512 * y + x];
                if ((inside && p == kBackground) || (outside && p != kBackground)) ++wrong;
            }
        return wrong;
    }
};

TEST_F(HudPixelTest, TheClockCoversItsSymbolAndNineGlyphs) {
    CTimer timer;
    auto frame = Frame([&] { timer.OnRender(); });
    // The symbol (32 wide) and nine glyphs of 16 from (22, 398), 22 high.
    UserRect r{22, 398, 22 + 32 + 9 * 16, 398 + 22};
    EXPECT_EQ(Wrong(frame, {r}), 0);
}

TEST_F(HudPixelTest, TheScoreBoardAndTheCountdownAboveTheClock) {
    _tagSCORE_ENTRY entries[2] = {{40, 0, 0, 0}, {60, 0, 0, 0}};
    CScoreBar bar;
    bar.Initialize(entries, 2);
    CCountdown* cd = CCountdown::GetSingleton();
    cd->Reset();
    cd->Begin(5.0f);
    auto frame = Frame([&] {
        bar.OnRender2D();
        cd->OnRender2D();
    });
    CCountdown::Release();
    UserRect board{14, 30, 14 + 332, 30 + 64};
    UserRect countdown{22, 371, 22 + 32 + 6 * 16, 371 + 22};
    EXPECT_EQ(Wrong(frame, {board, countdown}), 0);
}

TEST_F(HudPixelTest, TheSpeedometerStaysOnItsDial) {
    kvtest::HudCar player;
    player.SetSpeed(20.0f);
    player.SetInput(true);
    player.SetBars(1.0f, 1.0f);
    CSpeedo speedo;
    auto frame = Frame([&] { speedo.OnRender(); });
    // The dial from (379, 310), 256 x 128; the pressure mask reaches one pixel above it.
    EXPECT_EQ(Wrong(frame, {{379, 310, 635, 438}, {506, 309, 635, 437}}), 0);
}

} // namespace
