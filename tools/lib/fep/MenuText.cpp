/*
 * Measures text by the front-end library's rules and uses the result to place labels and widen
 * button plates. LibraryTextWidth walks the string once, and PlaceLabel and FitPlates both build
 * on its figure. FitPlates changes the project in place and reads its texts, so it has to run
 * after they are filled in. PlacedNotice and UnplacedNotice are a pair that adds and strips the
 * markup lowering the controller notice.
 */
#include "fep/MenuText.h"

#include <algorithm>
#include <cmath>

namespace kvfep {

namespace {

const kvfont::Glyph* FindGlyph(const kvfont::FontDesc& font, char16_t c) {
    for (const kvfont::Glyph& g : font.glyphs)
        if (g.code == c) return &g;
    return nullptr;
}

// Letters map to 0-25 for capitals and 26-51 for small ones, the row and column of a 52 by 52
// table: 'A' then 'b' reads entry 0 * 52 + 27. Anything else gives -1, meaning no kerning.
int KerningClass(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return 26 + (c - u'a');
    return -1;
}

// The characters after a markup code that belong to it.
size_t MarkupArgs(const std::u16string& text, size_t at) {
    switch (text[at]) {
    case 0xE600: return 4;
    case 0xE606: case 0xE609: case 0xE60A: return 1;
    case 0xE608: return 2;
    // The argument's low byte decides the length: non-zero means ten characters follow, zero just
    // the one.
    case 0xE60B: return at + 1 < text.size() && (text[at + 1] & 0xFF) != 0 ? 10 : 1;
    default: return 0;
    }
}

bool IsSpace(char16_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x115F || c == 0x1160 || c == 0x2001 || (c >= 0x2003 && c <= 0x2005) ||
           c == 0x2007 || c == 0x3000 || c == 0x3164 || c == 0xFFA0;
}

} // namespace

float LibraryTextWidth(const kvfont::FontDesc& font, const std::u16string& text, float scale) {
    float running = 0, best = 0;
    char16_t previous = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if ((c >= 0x0A && c <= 0x0D) || c == 0x2028 || c == 0x2029) {
            best = std::max(best, running);
            running = 0;
        } else if (c >= 0xE600 && c <= 0xE60B) {
            // These moves are signed and not multiplied by the scale, unlike glyphs and spaces.
            if (c == 0xE608 || c == 0xE609) running += static_cast<float>(static_cast<int8_t>(text[i + 1] & 0xFF));
            i += MarkupArgs(text, i);
        } else if (IsSpace(c)) {
            running += font.spaceWidth * scale;
        } else if (const kvfont::Glyph* g = FindGlyph(font, c)) {
            const int cur = KerningClass(c), prev = KerningClass(previous);
            const float kern = cur < 0 || prev < 0 ? 0.0f : font.kerning[size_t(prev * 52 + cur)] * scale;
            running += (float(g->xoff) - 1.0f + g->w) * scale - kern;
        } else {
            running += 16.0f * scale;
        }
        // After markup this holds the code, not its arguments, so letters on either side of it are
        // not kerned together.
        previous = c;
    }
    // The last line has no break to close it, so it is compared here.
    return std::max(best, running);
}

TextSpan PlaceLabel(const kvfont::FontDesc& font, const std::u16string& text, const Icon& icon, int originX) {
    const float width = LibraryTextWidth(font, text, icon.scaleX);
    const int left = originX + icon.points[0][0], right = originX + icon.points[3][0];
    float x = float(left);
    // Any negative alignment is treated as right-aligned, like 1.
    if (icon.align == 1 || icon.align < 0) x = std::trunc(float(right) - width);
    else if (icon.align == 2) x = std::trunc(float(left + (right - left) / 2) - width * 0.5f);
    return {x, width};
}

void FitPlates(Project& project, const kvfont::FontDesc& font) {
    for (Screen& screen : project.screens)
        for (Button& b : screen.buttons) {
            // How far the widest fixed label of any group runs past its plate's margins, each side.
            int grow = 0;
            for (const auto& group : b.groups)
                for (const Icon& label : group) {
                    // A label with draw commands gets its text from the game, so it has no fixed
                    // width to fit.
                    if (!label.text || !label.draw.empty() || label.textNumber >= project.texts.size()) continue;
                    for (const Icon& plate : group) {
                        if (plate.text || plate.points[0][0] > label.points[0][0] || plate.points[3][0] < label.points[3][0])
                            continue;
                        const float need = LibraryTextWidth(font, project.texts[label.textNumber], label.scaleX);
                        const int room = plate.width - 2 * kPlateMargin;
                        // Rounded up so the label surely fits: a 200 wide plate has room for 188,
                        // so a 201 wide label needs 6.5 and grows 7 each side, giving room for
                        // 202.
                        if (need > float(room)) grow = std::max(grow, int(std::ceil((need - float(room)) * 0.5f)));
                    }
                }
            if (grow == 0) continue;
            // Every icon spanning the plate's width grows with it; the rest keep their places.
            for (auto& group : b.groups) {
                // Without a picture the span stays 0 to -1, which no ordinary box matches, so a
                // group of labels alone is left as it is.
                int plateLeft = 0, plateRight = -1;
                for (const Icon& icon : group)
                    if (!icon.text) plateLeft = icon.points[0][0], plateRight = icon.points[3][0];
                for (Icon& icon : group) {
                    if (icon.points[0][0] != plateLeft || icon.points[3][0] != plateRight) continue;
                    icon.points[0][0] = icon.points[2][0] = static_cast<int16_t>(icon.points[0][0] - grow);
                    icon.points[1][0] = icon.points[3][0] = static_cast<int16_t>(icon.points[3][0] + grow);
                    if (!icon.text) icon.width = static_cast<int16_t>(icon.width + 2 * grow);
                }
            }
        }
}

std::u16string PlacedNotice(const std::u16string& text, int top) {
    // U+E60A moves the pen down by its argument's low byte, signed (up to 127 a move).
    std::u16string placed;
    // For top 474 the distance is 218, sent as moves of 127 and 91. At 256 or above on the screen
    // no markup is added.
    for (int down = top - 512 / 2; down > 0; down -= 127)
        placed += {char16_t(0xE60A), char16_t(0xE700 + std::min(down, 127))};
    return placed + text;
}

// Needed before a placed notice is handed back to code that places it again, or it would move down
// twice. Only leading pairs are removed.
std::u16string UnplacedNotice(const std::u16string& text) {
    size_t at = 0;
    while (at + 1 < text.size() && text[at] == 0xE60A) at += 2;
    return text.substr(at);
}

} // namespace kvfep
