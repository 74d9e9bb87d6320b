#include "font/DrawnWords.h"

#include <cmath>

#include "font/FontWriter.h"

namespace kvfont {

namespace {

constexpr double kAdvance = 6, kSpace = 4;

const FontDesc& Font() {
    static const FontDesc font = DrawnFont(1);
    return font;
}

const Glyph* Find(char16_t c) {
    for (const Glyph& g : Font().glyphs)
        if (g.code == c) return &g;
    return nullptr;
}

// Whether the point (u, v), in cells from the words' top-left corner, is ink.
bool InkAt(const std::u16string& text, double u, double v) {
    if (u < 0 || v < 0 || v >= 7) return false;
    double start = 0;
    for (char16_t c : text) {
        const double advance = c == u' ' ? kSpace : kAdvance;
        if (u < start + advance) return WordsInk(c, static_cast<int>(u - start), static_cast<int>(v));
        start += advance;
    }
    return false;
}

} // namespace

bool WordsInk(char16_t c, int cx, int cy) {
    if (cx < 0 || cx >= 5 || cy < 0 || cy >= 7) return false;
    const Glyph* g = c == u' ' ? nullptr : Find(c);
    return g && Font().pages[0][static_cast<size_t>(g->v + cy) * 256 + static_cast<size_t>(g->u + cx)] != 0;
}

double WordsWidth(const std::u16string& text, double cell) {
    double w = 0;
    for (char16_t c : text) w += c == u' ' ? kSpace : kAdvance;
    // The last letter's spacing column is not part of the words.
    return (text.empty() ? 0 : w - 1) * cell;
}

double WordsCoverage(const std::u16string& text, double x, double y, double cell, int px, int py) {
    int hits = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            hits += InkAt(text, (px + (i + 0.5) / 4 - x) / cell, (py + (j + 0.5) / 4 - y) / cell);
    return hits / 16.0;
}

} // namespace kvfont
