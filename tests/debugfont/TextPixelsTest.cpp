// Text drawn through the real path: the sample disc's overlay set (the font image at material
// 0), the glyph table, overlay sprites, the renderer's user-screen conversion and the GS. Each
// pixel of a glyph's screen rectangle must show the font image's texels at the place the glyph
// table and the sprite's texture coordinates give, blended over the background by their alpha;
// nothing may be drawn outside the glyphs' rectangles.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/MaterialGroup.h"
#include "System/FontManager.h"
#include "System/OverlayTexture.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "tsc/OverlaySet.h"

namespace {

constexpr uint32_t kBackground = 0x402818;

struct Rect {
    int x0, y0, x1, y1; // pixels, x1 and y1 exclusive
};

class TextPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(kBackground);

        std::string error;
        ASSERT_TRUE(tsc::ReadPng(std::string(KV_SOURCE_DIR) + "/data/textures/debugfont.png", m_font, error)) << error;
        tsc::Image picture;
        picture.width = picture.height = 16;
        picture.pixels.assign(256, 0x80204060u);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(tsc::WriteTsc(tsc::OverlaySet(m_font, picture), bytes, error)) << error;
        void* block = HeapAllocate(unsigned(bytes.size()), 128);
        std::memcpy(block, bytes.data(), bytes.size());
        SCompiledTsdHeader* set = resolvePointers(static_cast<SCompiledTsdHeader*>(block), unsigned(bytes.size()));
        ASSERT_NE(set, nullptr) << tscLastError();
        CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(set);
        g_FontManager.Initialize();
        ASSERT_TRUE(CFontManager::m_FontTexture.IsValid());
    }
    void TearDown() override {
        CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(nullptr);
        CFontManager::m_FontTexture.Destroy();
        defaultBackgroundColour_g = 0;
    }

    std::vector<uint32_t> draw(CPoint at, const char* text) {
        clearFrameBuffer();
        startFrame_renderer();
        DrawText(at, text);
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        std::vector<uint32_t> frame(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) frame[512 * y + x] = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
        return frame;
    }

    // The display rectangle of a user-screen rectangle (sixteenths of a pixel, 640 x 448 to
    // 512 x 512), as the renderer converts sprite corners.
    static Rect toDisplay(int x0, int y0, int x1, int y1) {
        auto cx = [](int x) { return (16 * x * 512) / 640; };
        auto cy = [](int y) { return (16 * y * 512) / 448; };
        return {(cx(x0) + 15) / 16, (cy(y0) + 15) / 16, (cx(x1) + 15) / 16, (cy(y1) + 15) / 16};
    }

    // The colour a font texel leaves over the background: white modulated by the sprite's
    // colour 128 (still white), blended by the texel's alpha (0-128).
    static int blended(int channel, uint32_t texel) {
        int a = int(texel >> 24), bg = int(kBackground >> (8 * channel) & 0xFF);
        int src = int(texel >> (8 * channel) & 0xFF);
        return bg + ((src - bg) * a >> 7);
    }

    // Checks the glyphs of `text` drawn at `at`: returns the pixels drawn outside every glyph's
    // rectangle; counts the pixels whose colour no nearby texel explains and the ink pixels.
    int check(const std::vector<uint32_t>& frame, CPoint at, const char* text, int& unexplained, int& ink) {
        std::vector<Rect> glyphs;
        std::vector<const _tagFONT_ENTRY*> entries;
        POINT p = at;
        for (const char* c = text; *c; ++c) {
            const _tagFONT_ENTRY& e = CFontManager::m_Characters[static_cast<unsigned char>(*c)];
            if (*c != '\n' && e.u2 > e.u1) {
                glyphs.push_back(toDisplay(p.x, p.y, p.x + e.u2 - e.u1, p.y + 16));
                entries.push_back(&e);
            }
            g_FontManager.AdjustPosition(&p, *c);
        }
        unexplained = ink = 0;
        int outside = 0;
        for (int y = 256; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                uint32_t got = frame[512 * y + x];
                int in = -1;
                for (size_t g = 0; g < glyphs.size(); ++g)
                    if (x >= glyphs[g].x0 - 1 && x < glyphs[g].x1 + 1 && y >= glyphs[g].y0 - 1 && y < glyphs[g].y1 + 1)
                        in = int(g);
                if (in < 0) {
                    outside += got != kBackground;
                    continue;
                }
                const Rect& r = glyphs[in];
                const _tagFONT_ENTRY& e = *entries[in];
                if (x <= r.x0 || x >= r.x1 - 1 || y <= r.y0 || y >= r.y1 - 1) continue; // edges: rounding
                // Back to the font image through the sprite's texture coordinates.
                float u = e.u1 + 0.5f + float(x - r.x0) * float(e.u2 - e.u1) / float(r.x1 - r.x0);
                float v = e.v1 + 0.5f + float(y - r.y0) * 16.0f / float(r.y1 - r.y0);
                bool ok = true;
                for (int c = 0; c < 3; ++c) {
                    int lo = 255, hi = 0;
                    for (int dv = -1; dv <= 1; ++dv)
                        for (int du = -1; du <= 1; ++du) {
                            int tu = std::clamp(int(u) + du, e.u1, e.u2 - 1), tv = std::clamp(int(v) + dv, e.v1, e.v2 - 1);
                            int b = blended(c, m_font.At(uint32_t(tu), uint32_t(tv)));
                            lo = std::min(lo, b), hi = std::max(hi, b);
                        }
                    int g = int(got >> (8 * c) & 0xFF);
                    ok = ok && g >= lo - 2 && g <= hi + 2;
                }
                unexplained += !ok;
                ink += int(got & 0xFF) > 200;
            }
        return outside;
    }

    tsc::Image m_font;
};

TEST_F(TextPixelsTest, EachGlyphShowsItsTexelsWhereTheGlyphTableSays) {
    struct Case {
        CPoint at;
        const char* text;
    } cases[] = {{CPoint(40, 300), "Kestrava A2.3"}, {CPoint(200, 330), "AB\nxyz 09"}, {CPoint(520, 400), "{~}W"}};
    for (const Case& c : cases) {
        std::vector<uint32_t> frame = draw(c.at, c.text);
        int unexplained = 0, ink = 0;
        EXPECT_EQ(check(frame, c.at, c.text, unexplained, ink), 0) << c.text;
        EXPECT_EQ(unexplained, 0) << c.text;
        EXPECT_GT(ink, 10) << c.text;
    }
}

TEST_F(TextPixelsTest, NothingIsDrawnForNewLinesSpacesAndCodesWithoutAGlyph) {
    std::vector<uint32_t> frame = draw(CPoint(100, 320), " \n\x7f\x80\xff ");
    EXPECT_EQ(std::count(frame.begin() + 512 * 256, frame.end(), kBackground), 512 * 256);
}

} // namespace

namespace {

TEST_F(TextPixelsTest, OverlaySpritesFillTheRectanglesTheGameGivesThem) {
    // The text menus' panel (material 7) and bar (material 6) as selectors: flat white tinted by
    // the selector colour 64 and blended at alpha 64 over the background.
    struct Case {
        unsigned material;
        int x, y, w, h;
    } cases[] = {{7, 100, 300, 120, 40}, {6, 30, 260, 200, 16}, {7, 600, 420, 30, 20}};
    for (const Case& c : cases) {
        COverlayTexture panel;
        ASSERT_TRUE(panel.CreateSelector(c.w, c.h, c.material));
        clearFrameBuffer();
        startFrame_renderer();
        panel.RenderImage(c.x, c.y);
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        const Rect r = toDisplay(c.x, c.y, c.x + c.w, c.y + c.h);
        int wrongInside = 0, wrongOutside = 0, inside = 0;
        for (int y = 256; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                uint32_t got = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
                bool in = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                bool edge = x >= r.x0 - 1 && x <= r.x1 && y >= r.y0 - 1 && y <= r.y1;
                if (!edge) {
                    wrongOutside += got != kBackground;
                    continue;
                }
                if (!in) continue;
                ++inside;
                for (int ch = 0; ch < 3; ++ch) {
                    int bg = int(kBackground >> (8 * ch) & 0xFF), want = bg + ((127 - bg) * 64 >> 7);
                    wrongInside += std::abs(int(got >> (8 * ch) & 0xFF) - want) > 2;
                }
            }
        EXPECT_EQ(wrongOutside, 0) << c.material << " at " << c.x << ", " << c.y;
        EXPECT_EQ(wrongInside, 0) << c.material << " at " << c.x << ", " << c.y;
        EXPECT_EQ(inside, (r.x1 - r.x0) * (r.y1 - r.y0));
    }
}

} // namespace
