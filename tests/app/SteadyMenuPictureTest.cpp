// The main menu as a PC screen shows it: the front end draws each field of its interlaced picture
// half a line from the other, and the screen shows the whole frame, so a menu left alone gives
// the same picture tick after tick, and every row of a glyph that the font's data inks shows where
// the library puts it, one-cell rows (the foot of an E or an L) too. Read off screenshots of a run
// with no pad, which keeps the library's controller notice at the menu's foot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Screenshots.h"
#include "TextCells.h"
#include "fep/MenuText.h"
#include "fep/SampleMenus.h"
#include "font/FontWriter.h"

namespace {

using kvtest::Child;

// The notice's glyphs where the library draws them on its 640 x 512 screen, which the display
// shows line for line: centred by its width, from half the screen's height moved down by the
// markup before its words.
std::vector<kvtest::PlacedGlyph> NoticeGlyphs(const kvfont::FontDesc& font) {
    const std::u16string notice = kvfep::MainMenuProject().texts.back();
    int down = 0;
    for (size_t i = 0; i + 1 < notice.size() && notice[i] == 0xE60A; i += 2) down += int8_t(notice[i + 1] & 0xFF);
    const float width = kvfep::LibraryTextWidth(font, notice, 1.0f);
    const int left = int((640 - width) * 0.5f), top = 256 + down;
    return kvtest::PlaceText(font, kvfep::UnplacedNotice(notice), left, top, left, top, 0, 1.0f);
}

// Each inked 5 x 7 cell of each glyph (two by two pixels) lit on its own two lines, and each
// clear cell inside a glyph with no ink round it dark on its own two lines.
struct GlyphCells {
    int litMin = 255, darkMax = 0, lit = 0, dark = 0;
    std::string firstUnlit;
};
GlyphCells ReadGlyphCells(const tsc::Image& shot, const kvfont::FontDesc& font, const std::vector<kvtest::PlacedGlyph>& glyphs) {
    GlyphCells c;
    auto brightest = [&](int x0, int y0) {
        int l = 0;
        for (int y = y0; y <= y0 + 1; ++y)
            for (int x = x0; x <= x0 + 1; ++x) l = std::max(l, kvtest::Luma(shot.At(uint32_t(x), uint32_t(y))));
        return l;
    };
    for (const kvtest::PlacedGlyph& g : glyphs) {
        auto ink = [&](int cx, int cy) {
            return cx >= 0 && cx < 5 && cy >= 0 && cy < 7 &&
                   font.pages[0][size_t(g.glyph.v + cy * 2) * 256 + size_t(g.glyph.u + cx * 2)] != 0;
        };
        for (int cy = 0; cy < 7; ++cy)
            for (int cx = 0; cx < 5; ++cx) {
                const int x = int(g.x0) + cx * 2, y = int(g.y0) + cy * 2;
                bool around = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) around |= ink(cx + dx, cy + dy);
                if (ink(cx, cy)) {
                    const int l = brightest(x, y);
                    if (l < c.litMin && c.firstUnlit.empty() && l < 128)
                        c.firstUnlit = std::string(1, char(g.c)) + " cell (" + std::to_string(cx) + ", " +
                                       std::to_string(cy) + ") at line " + std::to_string(y);
                    c.litMin = std::min(c.litMin, l), ++c.lit;
                } else if (!around) {
                    c.darkMax = std::max(c.darkMax, brightest(x, y)), ++c.dark;
                }
            }
    }
    return c;
}

class SteadyMenuPicture : public kvtest::GameRunTest {};

TEST_F(SteadyMenuPicture, TheStillMainMenuShowsTheSameWholePictureOnConsecutiveTicks) {
    const std::string shots = (root / "shots").string();
    // A shot every tick: the two fields alternate from one tick to the next.
    Child game = Run({"--frames", "402", "--screenshots", shots, "--screenshot-every", "1", "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<std::string> stacks = kvtest::StateStacks(game.Out());
    ASSERT_FALSE(stacks.empty());
    ASSERT_EQ(stacks.back(), "1 90") << "still on the main menu";

    const tsc::Image first = kvtest::ShotAt(root / "shots", 400, 1), second = kvtest::ShotAt(root / "shots", 401, 1);
    ASSERT_EQ(first.pixels.size(), second.pixels.size());
    ASSERT_FALSE(first.pixels.empty());
    size_t differ = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i) differ += first.pixels[i] != second.pixels[i];
    EXPECT_EQ(differ, 0u) << "pixels that differ between ticks 400 and 401";

    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    const std::vector<kvtest::PlacedGlyph> glyphs = NoticeGlyphs(font);
    ASSERT_GE(glyphs.size(), 20u);
    for (const auto& [tick, shot] : {std::pair{400, &first}, std::pair{401, &second}}) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        const GlyphCells cells = ReadGlyphCells(*shot, font, glyphs);
        EXPECT_GT(cells.dark, 0);
        EXPECT_GE(cells.litMin, cells.darkMax + 80) << "lit cells from " << cells.litMin << " (first unlit: "
                                                    << cells.firstUnlit << "), dark ones up to " << cells.darkMax;
    }
}

} // namespace
