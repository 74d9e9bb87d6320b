// Where the front-end library puts the glyphs of a text icon, worked out from the font's own
// records and the icon's box by the library's rules for text: the string measured glyph by glyph
// (offset and width less one, kerning between letters, spaces), the pen put by the icon's
// alignment, then each glyph drawn at the pen moved by its offsets. Tests compare what the game
// draws, or what the display shows, with these places.
#pragma once

#include <string>
#include <vector>

#include "font/FontWriter.h"

namespace kvtest {

struct PlacedGlyph {
    char16_t c = 0;
    kvfont::Glyph glyph;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the sprite's corners in the library's screen
};

inline const kvfont::Glyph* FindGlyph(const kvfont::FontDesc& font, char16_t c) {
    for (const kvfont::Glyph& g : font.glyphs)
        if (g.code == c) return &g;
    return nullptr;
}

inline int KerningClass(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return 26 + (c - u'a');
    return -1;
}

inline float Kerning(const kvfont::FontDesc& font, char16_t c, char16_t previous, float sx) {
    const int cur = KerningClass(c), prev = KerningClass(previous);
    return cur < 0 || prev < 0 ? 0.0f : static_cast<float>(font.kerning[size_t(prev * 52 + cur)]) * sx;
}

// The glyphs of one line of text (spaces and the font's glyphs only) in the box (left, top) ..
// (right, bottom) with alignment 0 left, 1 right or 2 centred, at that font scale.
inline std::vector<PlacedGlyph> PlaceText(const kvfont::FontDesc& font, const std::u16string& text, int left, int top,
                                          int right, int bottom, int align, float scale) {
    float width = 0;
    char16_t previous = 0;
    for (char16_t c : text) {
        if (c == u' ') width += font.spaceWidth * scale;
        else if (const kvfont::Glyph* g = FindGlyph(font, c))
            width += (float(g->xoff) - 1.0f + g->w) * scale - Kerning(font, c, previous, scale);
        else width += 16.0f * scale;
        previous = c;
    }
    const float height = font.lineHeight * scale;
    int x = left, y = top;
    if (align == 1) {
        x = static_cast<int>(float(right) - width);
    } else if (align == 2) {
        x = static_cast<int>(float(left + (right - left) / 2) - width * 0.5f);
        y = static_cast<int>(float(top + (bottom - top) / 2) - height * 0.5f);
    }
    std::vector<PlacedGlyph> out;
    float pen = float(x);
    previous = 0;
    for (char16_t c : text) {
        if (c == u' ') {
            pen += font.spaceWidth * scale;
        } else if (const kvfont::Glyph* g = FindGlyph(font, c)) {
            pen -= Kerning(font, c, previous, scale);
            PlacedGlyph p;
            p.c = c;
            p.glyph = *g;
            p.x0 = pen + float(g->xoff) * scale;
            p.y0 = float(y) + float(g->yoff) * scale;
            p.x1 = p.x0 + float(g->w) * scale;
            p.y1 = p.y0 + float(g->h) * scale;
            out.push_back(p);
            pen += (float(g->xoff) + g->w - 1.0f) * scale;
        } else {
            pen += 16.0f * scale;
        }
        previous = c;
    }
    return out;
}

} // namespace kvtest
