// The font the sample projects draw their menus with, read from its outlines on the page: the
// letters that were misread ("V" as a dot between two "A"s) and the quote mark, and the room the
// library's layout leaves between any two glyphs of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/FontWriter.h"

namespace {

const kvfont::FontDesc& Font() {
    static const kvfont::FontDesc font = kvfont::DrawnFont(2);
    return font;
}

const kvfont::Glyph* Find(char16_t c) {
    for (const kvfont::Glyph& g : Font().glyphs)
        if (g.code == c) return &g;
    return nullptr;
}

bool Ink(const kvfont::Glyph& g, int x, int y) {
    return x >= 0 && y >= 0 && x < g.w && y < g.h && Font().pages[g.page][size_t(g.v + y) * 256 + size_t(g.u + x)] != 0;
}

// The runs of ink along one texel row of a glyph: [first, last] columns of each.
std::vector<std::pair<int, int>> Strokes(const kvfont::Glyph& g, int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < g.w; ++x) {
        if (!Ink(g, x, y)) continue;
        if (runs.empty() || runs.back().second != x - 1) runs.push_back({x, x});
        else runs.back().second = x;
    }
    return runs;
}

int InkRows(const kvfont::Glyph& g, int* first = nullptr, int* last = nullptr) {
    int n = 0, lo = -1, hi = -1;
    for (int y = 0; y < g.h; ++y)
        if (!Strokes(g, y).empty()) {
            ++n;
            if (lo < 0) lo = y;
            hi = y;
        }
    if (first) *first = lo;
    if (last) *last = hi;
    return n;
}

// "V": two strokes from the top corners that close in row by row and meet in one at the foot, at
// the glyph's middle.
TEST(DrawnFont, VIsTwoStrokesMeetingAtTheFoot) {
    const kvfont::Glyph* v = Find(u'V');
    ASSERT_NE(v, nullptr);
    int top = 0, foot = 0;
    ASSERT_GT(InkRows(*v, &top, &foot), 0);
    const auto first = Strokes(*v, top);
    ASSERT_EQ(first.size(), 2u) << "two arms at the top";
    EXPECT_EQ(first[0].first, 0);
    int gap = first[1].first - first[0].second, rowsOfTwo = 0;
    for (int y = top; y <= foot; ++y) {
        const auto s = Strokes(*v, y);
        ASSERT_FALSE(s.empty()) << "row " << y << " has no ink: the strokes are not joined";
        ASSERT_LE(s.size(), 2u) << "row " << y;
        if (s.size() == 2) {
            const int g = s[1].first - s[0].second;
            EXPECT_LE(g, gap) << "row " << y << ": the arms part again";
            gap = g;
            ++rowsOfTwo;
        }
    }
    EXPECT_GE(rowsOfTwo, (foot - top + 1) / 2) << "the arms are most of the letter";
    const auto last = Strokes(*v, foot);
    ASSERT_EQ(last.size(), 1u) << "one point at the foot";
    const int ink = first[1].second - first[0].first + 1;
    EXPECT_EQ(last[0].first + last[0].second, first[0].first + first[1].second) << "the point is under the middle";
    EXPECT_LT(last[0].second - last[0].first + 1, ink / 2);
}

// The quote mark: two short upright ticks side by side in the upper part of the line, nothing under.
TEST(DrawnFont, QuoteMarkIsTwoTicksAtTheTop) {
    const kvfont::Glyph* q = Find(u'"');
    ASSERT_NE(q, nullptr) << "the font has no quote mark";
    int top = 0, foot = 0;
    const int rows = InkRows(*q, &top, &foot);
    ASSERT_GT(rows, 0);
    EXPECT_EQ(rows, foot - top + 1) << "the ticks are unbroken";
    const kvfont::Glyph* a = Find(u'A');
    ASSERT_NE(a, nullptr);
    int capTop = 0, capFoot = 0;
    InkRows(*a, &capTop, &capFoot);
    EXPECT_EQ(q->yoff + top, a->yoff + capTop) << "level with the capitals' tops";
    EXPECT_LE(foot - top + 1, (capFoot - capTop + 1) / 2) << "no lower than half a capital";
    for (int y = top; y <= foot; ++y) {
        const auto s = Strokes(*q, y);
        ASSERT_EQ(s.size(), 2u) << "row " << y;
        EXPECT_EQ(s[0].second - s[0].first, s[1].second - s[1].first) << "ticks of one width";
        EXPECT_GE(s[1].first - s[0].second, 2) << "apart";
    }
}

// Laid out as the library lays a line (advance: offset + width - 1, less the kerning of two
// letters), any two glyphs keep a clear column between their inks, so no pair reads as one mark.
TEST(DrawnFont, EveryPairOfGlyphsStaysApart) {
    const kvfont::FontDesc& font = Font();
    auto cls = [](char16_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? 26 + (c - 'a') : -1; };
    int checked = 0;
    for (const kvfont::Glyph& a : font.glyphs)
        for (const kvfont::Glyph& b : font.glyphs) {
            const int kern = cls(a.code) >= 0 && cls(b.code) >= 0 ? font.kerning[size_t(cls(a.code) * 52 + cls(b.code))] : 0;
            const int bLeft = a.xoff + a.w - 1 - kern + b.xoff; // b's first texel column, from a's pen
            int aRight = -1, bFirst = 1 << 20;
            for (int y = 0; y < std::max(a.h + a.yoff, b.h + b.yoff); ++y) {
                for (int x = a.w - 1; x >= 0; --x)
                    if (Ink(a, x, y - a.yoff)) {
                        aRight = std::max(aRight, a.xoff + x);
                        break;
                    }
                for (int x = 0; x < b.w; ++x)
                    if (Ink(b, x, y - b.yoff)) {
                        bFirst = std::min(bFirst, bLeft + x);
                        break;
                    }
            }
            if (aRight < 0 || bFirst == 1 << 20) continue;
            ++checked;
            EXPECT_GE(bFirst - aRight, 2) << "\"" << char(a.code) << char(b.code) << "\" touch";
        }
    EXPECT_GT(checked, 0);
}

} // namespace
