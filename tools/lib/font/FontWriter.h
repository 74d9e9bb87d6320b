// Front-end font blocks: glyph records sorted by code, the 52 x 52 kerning table, palettes
// (b, g, r, a entries) and 256 x 256 pages at 4 bits (low nibble first) or 8 bits. Also a font
// drawn in code (capitals, digits, the signs of money and percentages and some punctuation from a
// 5 x 7 pixel grid), so no font file is needed to make one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kvfont {

struct Glyph {
    uint16_t code = 0;
    uint8_t xoff = 0, yoff = 0, page = 0, palette = 0, u = 0, v = 0, w = 0, h = 0;
};

struct FontDesc {
    uint16_t lineHeight = 16, spaceWidth = 8, tabWidth = 32;
    uint8_t reserved = 0;
    uint8_t format = 4;                  // 0 or 2: two 16-colour palettes; 4: one; 8: one of 256
    std::vector<Glyph> glyphs;           // any order; written sorted by code
    std::array<uint8_t, 52 * 52> kerning{};
    std::vector<uint8_t> palettes;       // b, g, r, a per entry, all palettes back to back
    std::vector<std::vector<uint8_t>> pages; // one byte per texel, 256 x 256
};

constexpr uint32_t kMagic = 0x40218F37u;

std::vector<uint8_t> BuildFontBlock(const FontDesc& font);
// Sets the kerning amount between two ASCII letters.
void SetKerning(FontDesc& font, char previous, char current, uint8_t amount);
// The code-drawn font: each pixel of the 5 x 7 grid becomes scale x scale texels; palette entry 1
// is the ink (white), 0 transparent. Lower-case letters use the capitals' shapes.
FontDesc DrawnFont(int scale = 2);

} // namespace kvfont
