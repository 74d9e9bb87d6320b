// The main menu's loading picture ("GRAPHICS\FLOAD.BMP", which the library shows full-screen while
// the project loads) read as the bitmap it is: the title picture, not a stand-in pattern. Checked
// against what its layout says: the game's name in the drawn font's letters (kTitleCell pixels a
// grid cell, centred, from kTitleTop) in the title's gold where the letters have ink and not where
// they have none; a sky the same colour along each line (a checkerboard of 32-pixel squares is
// not) and darker at the top than lower down; the street, dark, along the foot.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fep/SampleMenus.h"
#include "font/DrawnWords.h"
#include "tsc/LoadingPictures.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The bitmap's pixel (x, y), y from the top, as 0xBBGGRR.
struct Bmp {
    std::vector<uint8_t> bytes;
    uint32_t width = 0, height = 0, bpp = 0, pixels = 0;
    uint32_t At(uint32_t x, uint32_t y) const {
        const uint32_t stride = (width * bpp / 8 + 3) & ~3u;
        const uint8_t index = bytes[pixels + (height - 1 - y) * stride + x];
        const size_t e = 54 + size_t(index) * 4; // b, g, r, 0
        return uint32_t(bytes[e + 2]) | uint32_t(bytes[e + 1]) << 8 | uint32_t(bytes[e]) << 16;
    }
};

Bmp Read(std::vector<uint8_t> bytes) {
    Bmp b;
    b.bytes = std::move(bytes);
    if (b.bytes.size() < 54 || b.bytes[0] != 'B' || b.bytes[1] != 'M') return b;
    b.pixels = U32(b.bytes, 10);
    b.width = U32(b.bytes, 18);
    b.height = U32(b.bytes, 22);
    b.bpp = b.bytes[28];
    return b;
}

int Channel(uint32_t c, int k) { return int(c >> (8 * k) & 0xFF); }

TEST(TitlePicture, TheMainMenusLoadingPictureIsTheTitleOverTheCity) {
    const Bmp bmp = Read(kvfep::MainMenuProject().loadingPicture);
    ASSERT_EQ(bmp.width, 640u);
    ASSERT_EQ(bmp.height, 512u);
    ASSERT_EQ(bmp.bpp, 8u) << "an 8-bit picture: the library reads 4, 8 or 24 bits";

    // The name's letters: ink cells gold, cells with no ink round them not.
    const std::u16string name = tsc::kTitleWords;
    const int cell = tsc::kTitleCell;
    const int left = int(640 - kvfont::WordsWidth(name, cell)) / 2;
    const uint32_t gold = tsc::kTitleInk & 0xFFFFFF;
    int pen = left, inked = 0, clear = 0;
    for (char16_t c : name) {
        for (int cy = 0; cy < 7; ++cy)
            for (int cx = 0; cx < 5; ++cx) {
                const uint32_t got = bmp.At(uint32_t(pen + cx * cell + cell / 2), uint32_t(tsc::kTitleTop + cy * cell + cell / 2));
                bool around = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) around |= kvfont::WordsInk(c, cx + dx, cy + dy);
                if (kvfont::WordsInk(c, cx, cy)) {
                    EXPECT_EQ(got, gold) << "letter " << char(c) << " cell " << cx << ", " << cy;
                    ++inked;
                } else if (!around) {
                    EXPECT_NE(got, gold) << "letter " << char(c) << " cell " << cx << ", " << cy;
                    ++clear;
                }
            }
        pen += 6 * cell;
    }
    EXPECT_GT(inked, 80);

    // The sky: each line one colour from edge to edge at the top (squares of a checkerboard differ
    // 32 pixels apart), darker there than low in the sky.
    for (uint32_t y : {4u, 16u, 40u, 70u})
        for (uint32_t x : {0u, 16u, 48u, 320u, 639u}) EXPECT_EQ(bmp.At(x, y), bmp.At(8, y)) << x << ", " << y;
    const uint32_t high = bmp.At(8, 4), low = bmp.At(8, 110); // above the tallest tower
    for (int k = 0; k < 3; ++k) EXPECT_LE(Channel(high, k), Channel(low, k)) << "channel " << k;
    EXPECT_LT(Channel(high, 0) + 20, Channel(low, 0)) << "the sky does not lighten towards the towers";

    // The street at the foot: dark and grey.
    const uint32_t street = bmp.At(100, 500);
    for (int k = 0; k < 3; ++k) EXPECT_LT(Channel(street, k), 48);
}

} // namespace
