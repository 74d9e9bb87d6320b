/*
 * Turns a glyph sheet and its metrics text into a one-page font description, and turns a page back
 * into a picture. Coverage passes through two scales: the sheet's alpha, opaque at 0x80, is
 * reduced to a palette index of 0 to 15, and the palette holds the matching alpha on a scale of 0
 * to 255. PageImage undoes this by looking each index up and scaling the alpha back.
 */
#include "subfont/SubFontWriter.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace subfont {

namespace {
constexpr int kLevels = 16;
}

// Only a sheet of the wrong size leaves font untouched; a later failure returns with it partly
// filled, so callers must not use it after false. The sheet's pixels must hold all 65,536 values.
bool FontFromSheet(const tsc::Image& sheet, const std::string& metrics, kvfont::FontDesc& font, std::string& error) {
    if (sheet.width != 256 || sheet.height != 256) {
        error = "the glyph sheet is not 256 x 256";
        return false;
    }
    font = kvfont::FontDesc{};
    font.format = 4;
    for (int k = 0; k < kLevels; ++k) {
        // The steps are 17 apart: level 0 gives 0, level 8 gives 136 and level 15 gives 255.
        const uint8_t alpha = static_cast<uint8_t>(k * 255 / (kLevels - 1));
        font.palettes.insert(font.palettes.end(), {255, 255, 255, alpha});
    }
    font.pages.assign(1, std::vector<uint8_t>(65536, 0));
    for (uint32_t i = 0; i < 65536; ++i) {
        // The sheet's alpha is the GS's (0x80 opaque): sixteen levels of coverage.
        const uint32_t a = std::min<uint32_t>(sheet.pixels[i] >> 24, 0x80);
        // Adding 64, half the divisor, rounds to the nearest level: 0x80 becomes 15, 0x40 becomes
        // 8, and an alpha of 4 still falls to 0 while 5 becomes 1.
        font.pages[0][i] = static_cast<uint8_t>((a * (kLevels - 1) + 64) / 0x80);
    }
    std::istringstream in(metrics);
    std::string line, word;
    int number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++number;
        // Skipped lines have already been counted, so the number in an error matches the line in
        // the text.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        // The first line that is neither blank nor a comment must be the header; every later one
        // is read as a glyph.
        if (!header) {
            int h = 0, s = 0, t = 0;
            std::string a, b, c;
            if (!(fields >> a >> h >> b >> s >> c >> t) || a != "height" || b != "space" || c != "tab" || h < 2 ||
                h > 255) {
                error = "line " + std::to_string(number) + ": expected \"height H space S tab T\"";
                return false;
            }
            font.lineHeight = static_cast<uint16_t>(h);
            font.spaceWidth = static_cast<uint16_t>(s);
            font.tabWidth = static_cast<uint16_t>(t);
            header = true;
            continue;
        }
        unsigned code = 0;
        int u, v, w, h, bearing, yoff;
        // Only the code is hexadecimal; the switch back to decimal is needed because the base
        // stays set on the stream. A glyph may touch the page's edge: u 250 with w 6 passes, w 7
        // does not.
        if (!(fields >> std::hex >> code >> std::dec >> u >> v >> w >> h >> bearing >> yoff) || code > 0xFFFF ||
            u < 0 || v < 0 || w < 1 || h < 1 || u + w > 256 || v + h > 256 || bearing < 0 || bearing > 31 ||
            yoff < 0 || yoff > 255) {
            error = "line " + std::to_string(number) + ": expected CODE U V W H BEARING YOFF inside the page";
            return false;
        }
        kvfont::Glyph g;
        g.code = static_cast<uint16_t>(code);
        g.u = static_cast<uint8_t>(u);
        g.v = static_cast<uint8_t>(v);
        g.w = static_cast<uint8_t>(w);
        g.h = static_cast<uint8_t>(h);
        g.xoff = static_cast<uint8_t>(bearing);
        g.yoff = static_cast<uint8_t>(yoff);
        font.glyphs.push_back(g);
    }
    // Text without any usable line never enters the checks above, so a missing header is caught
    // here.
    if (!header || font.glyphs.empty() || font.glyphs.size() > 2048) {
        error = "the metrics hold no header or not 1 to 2,048 glyphs";
        return false;
    }
    return true;
}

bool ReadSheetFont(const std::string& pngPath, const std::string& metricsPath, kvfont::FontDesc& font,
                   std::string& error) {
    tsc::Image sheet;
    if (!tsc::ReadPng(pngPath, sheet, error)) return false;
    std::ifstream in(metricsPath);
    if (!in) {
        error = metricsPath + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!FontFromSheet(sheet, text.str(), font, error)) {
        error = metricsPath + ": " + error;
        return false;
    }
    return true;
}

// A page that does not exist gives a fully transparent picture, and an index beyond the palette
// reads as zero in all four channels.
tsc::Image PageImage(const kvfont::FontDesc& font, size_t page) {
    tsc::Image image;
    image.width = image.height = 256;
    image.pixels.assign(65536, 0);
    if (page >= font.pages.size()) return image;
    for (uint32_t i = 0; i < 65536 && i < font.pages[page].size(); ++i) {
        const uint8_t index = font.pages[page][i];
        const size_t at = size_t{index} * 4;
        const uint32_t alpha = at + 3 < font.palettes.size() ? font.palettes[at + 3] : 0;
        const uint32_t r = at + 2 < font.palettes.size() ? font.palettes[at + 2] : 0;
        const uint32_t g = at + 1 < font.palettes.size() ? font.palettes[at + 1] : 0;
        const uint32_t b = at < font.palettes.size() ? font.palettes[at] : 0;
        // Palette bytes are read as blue, green, red, alpha, while the picture keeps red in the
        // lowest byte. An alpha of 255 comes back as 0x80, and 136 as 68.
        image.pixels[i] = ((alpha * 0x80 + 127) / 255) << 24 | b << 16 | g << 8 | r;
    }
    return image;
}

} // namespace subfont
