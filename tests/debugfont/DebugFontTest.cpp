// The debug font: glyph rectangles from the right-edge table, the sprite each glyph becomes,
// measuring, codes without a glyph, overlays and CString.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "System/CString.h"
#include "System/FontManager.h"
#include "System/Heap/Heap.h"

namespace {

class DebugFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeapInit();
        g_FontManager.Initialize();
    }
};

TEST_F(DebugFontTest, GlyphsSitInThreeRowsAtTheirRightEdges) {
    // (code, left, top, right): the first and last glyph of each row and the letters A, B, C.
    struct Case {
        int code, u1, v1, u2;
    } cases[] = {{' ', 0, 0, 5},   {'!', 5, 0, 8},    {'A', 209, 0, 219}, {'B', 219, 0, 227}, {'C', 227, 0, 236},
                 {'E', 245, 0, 253}, {'F', 0, 16, 8}, {'g', 247, 16, 253}, {'h', 0, 32, 7},  {'z', 111, 32, 119}};
    for (const Case& c : cases) {
        const _tagFONT_ENTRY& e = CFontManager::m_Characters[c.code];
        EXPECT_EQ(e.u1, c.u1) << char(c.code);
        EXPECT_EQ(e.v1, c.v1) << char(c.code);
        EXPECT_EQ(e.u2, c.u2) << char(c.code);
        EXPECT_EQ(e.v2, c.v1 + 16) << char(c.code);
    }
    // Every glyph starts where the one before it in its row ends.
    for (int c = 33; c <= 122; ++c) {
        if (c == 70 || c == 104) continue;
        EXPECT_EQ(CFontManager::m_Characters[c].u1, CFontManager::m_Characters[c - 1].u2) << c;
    }
}

TEST_F(DebugFontTest, AGlyphBecomesASpriteOfItsRectangleAtTexelCentres) {
    // No material groups are loaded: the sprite is built but not sent.
    POINT at{100, 50};
    g_FontManager.DrawChar(&at, 'B');
    const Sprite& s = CFontManager::m_FontTexture.GetSprite();
    EXPECT_EQ(s.vertex[0].uv.u, 16 * 219 + 8);
    EXPECT_EQ(s.vertex[0].uv.v, 8);
    EXPECT_EQ(s.vertex[1].uv.u, 16 * 227 + 8);
    EXPECT_EQ(s.vertex[1].uv.v, 16 * 16 + 8);
    EXPECT_EQ(s.vertex[0].xyz.x, 1600);
    EXPECT_EQ(s.vertex[0].xyz.y, 800);
    EXPECT_EQ(s.vertex[1].xyz.x, 16 * 108);
    EXPECT_EQ(s.vertex[1].xyz.y, 16 * 66);
    EXPECT_EQ(s.vertex[0].xyz.z, 0xFFFFFFFFu);
    EXPECT_EQ(s.vertex[1].xyz.z, 0xFFFFFFFFu);
    EXPECT_EQ(s.colour.red, 128);
    EXPECT_EQ(s.colour.alpha, 128);
    // DrawText advances by each glyph's width: "AB" at (100, 50) puts B at x = 110.
    DrawText(CPoint(100, 50), "AB");
    EXPECT_EQ(CFontManager::m_FontTexture.GetSprite().vertex[0].xyz.x, 16 * 110);
}

TEST_F(DebugFontTest, MeasuringFollowsTheGlyphWidthsAndNewLines) {
    struct Case {
        const char* text;
        int w, h;
    } cases[] = {{"A\nBC", 17, 32}, {"A", 10, 16}, {"", 0, 16}, {"AB\n", 18, 32},
                 {"\x80" "A{~", 10, 16}, // codes outside 32 to 122 do not advance
                 {"\tA\x01", 10, 16}};
    for (const Case& c : cases) {
        CPoint size = CalcStringSize(c.text);
        EXPECT_EQ(size.x, c.w) << c.text;
        EXPECT_EQ(size.y, c.h) << c.text;
    }
    CPoint none = CalcStringSize(nullptr);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    POINT p{3, 4};
    g_FontManager.AdjustPosition(&p, char(200));
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
}

TEST_F(DebugFontTest, SelectorsAndOverlayPlacement) {
    COverlayTexture o;
    EXPECT_FALSE(o.Create(MAT_OVERLAYS, 7)); // no material groups loaded
    EXPECT_FALSE(o.IsValid());
    o.CreateSelector(40, 16, 6);
    EXPECT_TRUE(o.m_bSelector);
    EXPECT_EQ(o.GetSprite().colour.green, 64);
    EXPECT_EQ(o.GetSprite().colour.alpha, 64);
    o.RenderImage(10, 20);
    EXPECT_EQ(o.GetSprite().vertex[1].xyz.x, 16 * 50);
    EXPECT_EQ(o.GetSprite().vertex[1].xyz.y, 16 * 36);
    o.RenderImage(5, 6, 32, 48);
    EXPECT_EQ(o.GetSprite().vertex[0].uv.u, 8);
    EXPECT_EQ(o.GetSprite().vertex[1].uv.v, 16 * 48 + 8);
}

TEST_F(DebugFontTest, StringsCopyIntoFreshBuffers) {
    CString a("abc");
    EXPECT_EQ(a.GetLength(), 3u);
    const char* before = a.GetString();
    CString& self = a; // through a reference: the assignment to itself is meant
    a = self;
    EXPECT_STREQ(a.GetString(), "abc");
    EXPECT_NE(a.GetString(), before);
    before = a.GetString();
    a += "";
    EXPECT_STREQ(a.GetString(), "abc");
    EXPECT_NE(a.GetString(), before);
    CString b = a + CString("de") + "f";
    EXPECT_STREQ(b.GetString(), "abcdef");
    EXPECT_EQ(b.GetLength(), 6u);
    CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(CString("").IsEmpty());
    b.DeleteContents();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetLength(), 0u);
}

} // namespace
