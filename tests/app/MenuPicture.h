// The game-drawn menus (the in-game project) read off a screenshot: a line of text where the
// library centres it in its box, legible over the play under it, and a button's plate colour.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TextCells.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "font/FontWriter.h"
#include "tsc/TscWriter.h"

namespace kvtest {

// The game draws the in-game menus' 640 x 512 layout 32 lines higher on its 640 x 448 overlay
// screen, which the display shows 640 x 512.
inline int MenuY(float y) { return int((y - 32.0f) * 512.0f / 448.0f); }

// A line of the in-game project's text, placed as the library places a centred text in its box,
// reads legibly in the shot.
inline ::testing::AssertionResult ShowsText(const tsc::Image& shot, const std::u16string& text, int left, int top, int right,
                                     int bottom) {
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    const std::vector<PlacedGlyph> glyphs = PlaceText(font, text, left, top, right, bottom, 2, 1.0f);
    const Cells cells = ReadCells(shot, font, glyphs, MenuY);
    // Every lit cell stands out from every dark one, so a glyph without dark cells of its own (a
    // "0") is read too.
    if (cells.lit > 0 && cells.dark > 0 && cells.contrastMin >= 50 && cells.litMin >= cells.darkMax + 50)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "lit " << cells.lit << ", dark " << cells.dark << ", contrast from "
                                         << cells.contrastMin << ", darkest lit " << cells.litMin << ", brightest dark "
                                         << cells.darkMax;
}

// Button b of a menu screen shows the plate of material m (at the library's half intensity) at its
// left end, clear of its centred label.
inline ::testing::AssertionResult ShowsPlate(const tsc::Image& shot, int button, int material) {
    using L = kvfep::MenuLayout;
    const uint32_t texel = kvfep::ScorePlateColour(material);
    for (int dy : {4, L::h / 2, L::h - 5}) {
        const int x = L::x + 4, y = MenuY(float(L::y + button * L::step + dy));
        const uint32_t v = shot.At(uint32_t(x), uint32_t(y));
        for (int shift : {0, 8, 16}) {
            const int got = int((v >> shift) & 0xFF), want = int((texel >> shift) & 0xFF) * 64 >> 7;
            if (std::abs(got - want) > 3)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << (v & 0xFFFFFF)
                                                     << ", not plate " << std::dec << material;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace kvtest
