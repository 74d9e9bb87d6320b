#include "tsc/LoadingPictures.h"

#include <algorithm>
#include <cmath>

#include "font/DrawnWords.h"

namespace tsc {

namespace {

uint32_t Rgba(unsigned r, unsigned g, unsigned b) { return 0x80000000u | (b << 16) | (g << 8) | r; }

uint32_t Shade(LoadingHue hue, unsigned s) { return Rgba(hue.r * s / 255, hue.g * s / 255, hue.b * s / 255); }

// A small fixed random source: the same skyline on every build.
struct Dice {
    uint32_t state;
    uint32_t operator()(uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

void Fill(Image& image, int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = std::max(0, y0); y < std::min<int>(int(image.height), y1); ++y)
        for (int x = std::max(0, x0); x < std::min<int>(int(image.width), x1); ++x) image.pixels[size_t(y) * image.width + size_t(x)] = c;
}

// Words of the drawn font, whole cells of `cell` pixels from (x, y): full ink or none.
void Words(Image& image, const std::u16string& text, int x, int y, int cell, uint32_t ink) {
    for (int py = y; py < y + 7 * cell; ++py)
        for (int px = x; px < x + int(kvfont::WordsWidth(text, cell)); ++px)
            if (px >= 0 && py >= 0 && px < int(image.width) && py < int(image.height) &&
                kvfont::WordsCoverage(text, x, y, cell, px, py) >= 0.5)
                image.pixels[size_t(py) * image.width + size_t(px)] = ink;
}

} // namespace

Image CityPicture(LoadingHue hue, uint32_t width, uint32_t height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height);
    const int horizon = int(height * 7 / 9);
    // The sky, darkest at the top and lit by the low sun at the skyline, in steps of two shades.
    for (int y = 0; y < horizon; ++y) Fill(image, 0, y, int(width), y + 1, Shade(hue, 24 + (136 * unsigned(y) / unsigned(horizon)) / 2 * 2));
    // Two rows of towers: the far row paler and taller, the near one dark with lit windows.
    const uint32_t far = Rgba(hue.r / 6 + 24, hue.g / 6 + 24, hue.b / 6 + 30), near = Rgba(14, 14, 20);
    const uint32_t lit = Rgba(255, 214, 120);
    Dice dice{12345};
    for (int x = -8; x < int(width);) {
        const int w = 26 + int(dice(40)), h = int(height) / 6 + int(dice(height / 3));
        Fill(image, x, horizon - h, x + w, horizon, far);
        if (dice(3) == 0) Fill(image, x + w / 2 - 1, horizon - h - 24, x + w / 2 + 1, horizon - h, far); // a mast
        x += w + 2 + int(dice(6));
    }
    for (int x = -4; x < int(width);) {
        const int w = 30 + int(dice(36)), h = int(height) / 10 + int(dice(height / 4));
        const int top = horizon - h;
        Fill(image, x, top, x + w, horizon, near);
        // Windows of 3 x 4 pixels on a grid of 6 x 8, some lit.
        for (int wy = top + 6; wy + 4 < horizon - 4; wy += 8)
            for (int wx = x + 4; wx + 3 <= x + w - 3; wx += 6)
                if (dice(5) < 2) Fill(image, wx, wy, wx + 3, wy + 4, lit);
        x += w + 4 + int(dice(10));
    }
    // The street: dark, with a dashed line along its middle.
    const uint32_t road = Rgba(26, 26, 30), dash = Rgba(200, 190, 120);
    Fill(image, 0, horizon, int(width), int(height), road);
    const int middle = horizon + (int(height) - horizon) / 2;
    for (int x = 8; x < int(width); x += 48) Fill(image, x, middle - 2, x + 28, middle + 2, dash);
    return image;
}

Image LoadingPicture(LoadingHue hue) { return CityPicture(hue, 512, 512); }

Image TitlePicture() {
    Image image = CityPicture(kTitleHue, kTitleWidth, kTitleHeight);
    const int x = int(kTitleWidth - kvfont::WordsWidth(kTitleWords, kTitleCell)) / 2;
    Words(image, kTitleWords, x + kTitleShadow, kTitleTop + kTitleShadow, kTitleCell, kTitleShade);
    Words(image, kTitleWords, x, kTitleTop, kTitleCell, kTitleInk);
    const int tx = int(kTitleWidth - kvfont::WordsWidth(kTaglineWords, kTaglineCell)) / 2;
    Words(image, kTaglineWords, tx + 2, kTaglineTop + 2, kTaglineCell, kTitleShade);
    Words(image, kTaglineWords, tx, kTaglineTop, kTaglineCell, kTaglineInk);
    return image;
}

Image LoadingStrip() {
    Image image;
    image.width = 512;
    image.height = 32;
    image.pixels.assign(512 * 32, 0);
    for (int f = 0; f < 16; ++f) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (std::abs(std::hypot(x + 0.5 - 16, y + 0.5 - 16) - 10.0) < 1.2) image.pixels[size_t(y) * 512 + size_t(f * 32 + x)] = Rgba(96, 96, 104);
        const double a = f * 2.0 * 3.14159265358979 / 16.0;
        const int cx = f * 32 + 16 + static_cast<int>(std::lround(10.0 * std::cos(a)));
        const int cy = 16 + static_cast<int>(std::lround(10.0 * std::sin(a)));
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 9) image.pixels[size_t(y) * 512 + size_t(x)] = Rgba(255, 255, 255);
    }
    return image;
}

} // namespace tsc
