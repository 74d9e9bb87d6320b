// Reading a line of the drawn font's text off a screenshot: where the library put each glyph
// (frontend/TextPlacement.h) and how bright each of its cells shows, so a test can say whether the
// text is there, legible over what lies under it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "font/FontWriter.h"
#include "frontend/TextPlacement.h"
#include "tsc/TscWriter.h"

namespace kvtest {

inline int Luma(uint32_t v) { return (int(v & 0xFF) + int((v >> 8) & 0xFF) + int((v >> 16) & 0xFF)) / 3; }

// The drawn font's 5 x 7 grid cells of placed glyphs as the display shows them. The text reaches
// the display resampled (the game's overlay screen drawn 448 lines high, every frame drawn in
// fields of half the lines and shown up to two lines higher), so a cell shows somewhere on the
// lines of its span and the two above: a lit cell counts where it is part of a vertical stroke
// (its cell above or below lit too) and reads as the brightest pixel there; a dark cell counts
// inside its glyph with its eight neighbours dark too and reads as the brightest pixel of the
// lines round its centre. Kept: the darkest lit cell, the brightest dark one, and per glyph by how
// much its lit cells stand out from its own dark ones (what lies under the text changes little
// across one glyph).
struct Cells {
    int litMin = 255, darkMax = 0, lit = 0, dark = 0;
    int contrastMin = 255, contrastMax = -255;
};
// Text drawn at a scale has cells of 2 x scale pixels.
template <class ToY>
inline Cells ReadCells(const tsc::Image& shot, const kvfont::FontDesc& font, const std::vector<PlacedGlyph>& glyphs, ToY toY,
                       float scale = 1.0f) {
    Cells c;
    auto brightest = [&](int x0, int y0, int y1) {
        int l = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x0 + 1; ++x) l = std::max(l, Luma(shot.At(uint32_t(x), uint32_t(y))));
        return l;
    };
    for (const PlacedGlyph& g : glyphs) {
        auto ink = [&](int cx, int cy) {
            return cx >= 0 && cx < 5 && cy >= 0 && cy < 7 &&
                   font.pages[0][size_t(g.glyph.v + cy * 2) * 256 + size_t(g.glyph.u + cx * 2)] != 0;
        };
        int litMin = 256, darkMax = -1;
        for (int cy = 0; cy < 7; ++cy)
            for (int cx = 0; cx < 5; ++cx) {
                const int x = int(g.x0 + float(cx * 2) * scale);
                bool around = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) around |= ink(cx + dx, cy + dy);
                if (ink(cx, cy) && (ink(cx, cy - 1) || ink(cx, cy + 1))) {
                    const int l = brightest(x, toY(g.y0 + float(cy * 2) * scale) - 2, toY(g.y0 + float(cy * 2 + 2) * scale));
                    litMin = std::min(litMin, l), ++c.lit;
                } else if (!ink(cx, cy) && cx > 0 && cx < 4 && !around) {
                    // The field on show may put the glyph two lines higher: the cell is dark in one of them.
                    const int centre = toY(g.y0 + float(cy * 2 + 1) * scale);
                    const int l = std::min(brightest(x, centre - 1, centre + 1), brightest(x, centre - 3, centre - 1));
                    darkMax = std::max(darkMax, l), ++c.dark;
                }
            }
        if (litMin > 255) continue;
        c.litMin = std::min(c.litMin, litMin);
        if (darkMax < 0) continue;
        c.darkMax = std::max(c.darkMax, darkMax);
        c.contrastMin = std::min(c.contrastMin, litMin - darkMax);
        c.contrastMax = std::max(c.contrastMax, litMin - darkMax);
    }
    return c;
}

} // namespace kvtest
