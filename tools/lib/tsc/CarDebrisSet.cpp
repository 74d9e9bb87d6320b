/*
 * Draws one small opaque picture for each debris material and gathers them into a texture set. The
 * colour lookup feeds the picture, and the set builder runs the picture for each material in turn,
 * so the table's row order fixes the material numbers.
 */
#include "tsc/CarDebrisSet.h"

#include <algorithm>

namespace tsc {

namespace {

// clang-format off
constexpr std::array<std::array<uint8_t, 3>, kCarDebrisMaterials> kColours = {{
    {96, 100, 106},  // fragments: bare metal
    {24, 24, 28},    // black
    {176, 180, 188}, // silver
    {204, 164, 60},  // gold
    {184, 24, 20},   // red
    {224, 112, 24},  // orange
    {232, 204, 36},  // yellow
    {36, 140, 44},   // green
    {32, 56, 172},   // blue
    {24, 132, 132},  // green-blue
    {112, 132, 112}, // grey-green
    {112, 172, 224}, // light blue
    {80, 92, 104},   // slate
    {236, 236, 236}, // white
}};
// clang-format on

} // namespace

// An index past the table gives the last row instead of reading beyond it: 14 or more yields
// white.
std::array<uint8_t, 3> CarDebrisColour(uint32_t m) { return kColours[std::min(m, kCarDebrisMaterials - 1)]; }

Image CarDebrisPicture(uint32_t m) {
    const std::array<uint8_t, 3> c = CarDebrisColour(m);
    Image img;
    img.width = img.height = kCarDebrisPictureSize;
    img.pixels.resize(kCarDebrisPictureSize * kCarDebrisPictureSize);
    for (uint32_t y = 0; y < kCarDebrisPictureSize; ++y)
        for (uint32_t x = 0; x < kCarDebrisPictureSize; ++x) {
            const bool rim = x < 2 || y < 2 || x >= kCarDebrisPictureSize - 2 || y >= kCarDebrisPictureSize - 2;
            // The rim at three quarters of the colour.
            auto channel = [&](int i) { return static_cast<uint32_t>(rim ? c[i] * 3 / 4 : c[i]); };
            // Red sits in the lowest byte and 0x80 is opaque alpha. Gold (204, 164, 60) gives
            // 0x803CA4CC in the middle and, at three quarters (153, 123, 45), 0x802D7B99 on the
            // rim.
            img.pixels[y * kCarDebrisPictureSize + x] = 0x80000000u | channel(2) << 16 | channel(1) << 8 | channel(0);
        }
    return img;
}

SetDesc CarDebrisSet() {
    SetDesc set;
    for (uint32_t m = 0; m < kCarDebrisMaterials; ++m) {
        set.textures.push_back({CarDebrisPicture(m), Format::CT32});
        SubstanceDesc s;
        s.texture = static_cast<int>(m);
        set.substances.push_back(s);
        // Texture, substance and material are pushed once per pass, so all three share the index
        // m.
        set.materials.push_back({0, 0, {m}});
    }
    return set;
}

} // namespace tsc
