#include "font/FontWriter.h"

#include <algorithm>
#include <cstring>

namespace kvfont {

namespace {

int Class(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
    return -1;
}

struct Shape {
    char c;
    uint8_t columns[5]; // bit 0 is the top row
};

constexpr Shape kShapes[] = {
    {'A', {0x7C, 0x12, 0x11, 0x12, 0x7C}}, {'B', {0x7F, 0x49, 0x49, 0x49, 0x36}}, {'C', {0x3E, 0x41, 0x41, 0x41, 0x22}},
    {'D', {0x7F, 0x41, 0x41, 0x22, 0x1C}}, {'E', {0x7F, 0x49, 0x49, 0x49, 0x41}}, {'F', {0x7F, 0x09, 0x09, 0x09, 0x01}},
    {'G', {0x3E, 0x41, 0x49, 0x49, 0x7A}}, {'H', {0x7F, 0x08, 0x08, 0x08, 0x7F}}, {'I', {0x00, 0x41, 0x7F, 0x41, 0x00}},
    {'J', {0x20, 0x40, 0x41, 0x3F, 0x01}}, {'K', {0x7F, 0x08, 0x14, 0x22, 0x41}}, {'L', {0x7F, 0x40, 0x40, 0x40, 0x40}},
    {'M', {0x7F, 0x02, 0x1C, 0x02, 0x7F}}, {'N', {0x7F, 0x04, 0x08, 0x10, 0x7F}}, {'O', {0x3E, 0x41, 0x41, 0x41, 0x3E}},
    {'P', {0x7F, 0x09, 0x09, 0x09, 0x06}}, {'Q', {0x3E, 0x41, 0x51, 0x21, 0x5E}}, {'R', {0x7F, 0x09, 0x19, 0x29, 0x46}},
    {'S', {0x26, 0x49, 0x49, 0x49, 0x32}}, {'T', {0x03, 0x01, 0x7F, 0x01, 0x03}}, {'U', {0x3F, 0x40, 0x40, 0x40, 0x3F}},
    {'V', {0x1F, 0x20, 0x40, 0x20, 0x1F}}, {'W', {0x3F, 0x40, 0x38, 0x40, 0x3F}}, {'X', {0x63, 0x14, 0x08, 0x14, 0x63}},
    {'Y', {0x03, 0x04, 0x78, 0x04, 0x03}}, {'Z', {0x61, 0x59, 0x49, 0x4D, 0x43}}, {'0', {0x3E, 0x51, 0x49, 0x45, 0x3E}},
    {'1', {0x00, 0x42, 0x7F, 0x40, 0x00}}, {'2', {0x72, 0x49, 0x49, 0x49, 0x46}}, {'3', {0x21, 0x41, 0x49, 0x4D, 0x33}},
    {'4', {0x18, 0x14, 0x12, 0x7F, 0x10}}, {'5', {0x27, 0x45, 0x45, 0x45, 0x39}}, {'6', {0x3C, 0x4A, 0x49, 0x49, 0x31}},
    {'7', {0x41, 0x21, 0x11, 0x09, 0x07}}, {'8', {0x36, 0x49, 0x49, 0x49, 0x36}}, {'9', {0x46, 0x49, 0x49, 0x29, 0x1E}},
    {'.', {0x00, 0x60, 0x60, 0x00, 0x00}}, {',', {0x00, 0x50, 0x30, 0x00, 0x00}}, {'!', {0x00, 0x00, 0x5F, 0x00, 0x00}},
    {'?', {0x02, 0x01, 0x51, 0x09, 0x06}}, {'-', {0x08, 0x08, 0x08, 0x08, 0x08}}, {':', {0x00, 0x36, 0x36, 0x00, 0x00}},
    {'\'', {0x00, 0x05, 0x03, 0x00, 0x00}}, {'/', {0x20, 0x10, 0x08, 0x04, 0x02}},
    {'$', {0x24, 0x2A, 0x7F, 0x2A, 0x12}}, {'%', {0x23, 0x13, 0x08, 0x64, 0x62}},
    {'"', {0x00, 0x07, 0x00, 0x07, 0x00}}, {'(', {0x00, 0x1C, 0x22, 0x41, 0x00}}, {')', {0x00, 0x41, 0x22, 0x1C, 0x00}},
    {'&', {0x36, 0x49, 0x55, 0x22, 0x50}}, {'+', {0x08, 0x08, 0x3E, 0x08, 0x08}}, {';', {0x00, 0x56, 0x36, 0x00, 0x00}},
};

} // namespace

void SetKerning(FontDesc& font, char previous, char current, uint8_t amount) {
    int p = Class(previous), c = Class(current);
    if (p >= 0 && c >= 0) font.kerning[p * 52 + c] = amount;
}

std::vector<uint8_t> BuildFontBlock(const FontDesc& font) {
    const bool eight = font.format == 8;
    const uint32_t paletteBytes = font.format == 8 ? 1024 : font.format == 4 ? 64 : 128;
    const uint32_t pageBytes = eight ? 65536 : 32768;
    std::vector<Glyph> glyphs = font.glyphs;
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
    std::vector<uint8_t> out(16, 0);
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
    std::memcpy(out.data(), &kMagic, 4);
    put16(4, static_cast<uint16_t>(glyphs.size()));
    put16(6, static_cast<uint16_t>(font.pages.size()));
    put16(8, font.lineHeight);
    put16(10, font.spaceWidth);
    put16(12, font.tabWidth);
    out[14] = font.reserved;
    out[15] = font.format;
    for (const Glyph& g : glyphs) {
        uint8_t rec[8] = {static_cast<uint8_t>(g.code), static_cast<uint8_t>(g.code >> 8),
                          static_cast<uint8_t>((g.xoff << 3) | ((g.page & 3) << 1) | (g.palette & 1)),
                          g.yoff, g.u, g.v, g.w, g.h};
        out.insert(out.end(), rec, rec + 8);
    }
    out.insert(out.end(), font.kerning.begin(), font.kerning.end());
    out.resize((out.size() + 15) & ~size_t{15}, 0);
    std::vector<uint8_t> palettes = font.palettes;
    palettes.resize(paletteBytes, 0);
    out.insert(out.end(), palettes.begin(), palettes.end());
    for (const auto& page : font.pages) {
        std::vector<uint8_t> packed(pageBytes, 0);
        for (size_t i = 0; i < 65536 && i < page.size(); ++i) {
            if (eight) packed[i] = page[i];
            else packed[i / 2] |= (i & 1) ? static_cast<uint8_t>((page[i] & 15) << 4) : static_cast<uint8_t>(page[i] & 15);
        }
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

FontDesc DrawnFont(int scale) {
    FontDesc font;
    font.format = 4;
    font.lineHeight = static_cast<uint16_t>(9 * scale);
    font.spaceWidth = static_cast<uint16_t>(4 * scale);
    font.tabWidth = static_cast<uint16_t>(6 * scale);
    // Palette entry 0 transparent, 1 white ink (b, g, r, a).
    font.palettes = {0, 0, 0, 0, 255, 255, 255, 255};
    font.pages.assign(1, std::vector<uint8_t>(65536, 0));
    const int cellW = 5 * scale + 1, cellH = 7 * scale + 1;
    int u = 0, v = 0;
    auto place = [&](uint16_t code, const Shape& s) {
        if (u + cellW > 256) {
            u = 0;
            v += cellH;
        }
        for (int cx = 0; cx < 5; ++cx)
            for (int cy = 0; cy < 7; ++cy)
                if (s.columns[cx] & (1 << cy))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            font.pages[0][(v + cy * scale + dy) * 256 + (u + cx * scale + dx)] = 1;
        Glyph g;
        g.code = code;
        g.xoff = 1;
        g.yoff = static_cast<uint8_t>(scale);
        g.u = static_cast<uint8_t>(u);
        g.v = static_cast<uint8_t>(v);
        g.w = static_cast<uint8_t>(5 * scale + 1);
        g.h = static_cast<uint8_t>(7 * scale);
        font.glyphs.push_back(g);
        u += cellW;
    };
    for (const Shape& s : kShapes) {
        place(static_cast<uint16_t>(s.c), s);
        if (s.c >= 'A' && s.c <= 'Z') place(static_cast<uint16_t>(s.c - 'A' + 'a'), s);
    }
    // No kerning: every glyph fills its 5 x 7 grid to the edges, so any pair drawn closer than the
    // advance would touch ("AV" read as "A.").
    return font;
}

} // namespace kvfont
