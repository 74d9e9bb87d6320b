#include "tsc/LoadingPictures.h"

#include <cmath>

namespace tsc {

namespace {

uint32_t Rgba(unsigned r, unsigned g, unsigned b) { return 0x80000000u | (b << 16) | (g << 8) | r; }

} // namespace

Image LoadingPicture(LoadingHue hue) {
    Image image;
    image.width = image.height = 512;
    image.pixels.resize(512 * 512);
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            const unsigned shade =
                40 + y * 120 / 512 + ((y > kLoadingBandTop && y < kLoadingBandBottom) ? kLoadingBandLift : 0);
            image.pixels[y * 512 + x] = Rgba(hue.r * shade / 255, hue.g * shade / 255, hue.b * shade / 255);
        }
    return image;
}

Image LoadingStrip() {
    Image image;
    image.width = 512;
    image.height = 32;
    image.pixels.assign(512 * 32, Rgba(0, 0, 0));
    for (int f = 0; f < 16; ++f) {
        const double a = f * 2.0 * 3.14159265358979 / 16.0;
        const int cx = f * 32 + 16 + static_cast<int>(std::lround(10.0 * std::cos(a)));
        const int cy = 16 + static_cast<int>(std::lround(10.0 * std::sin(a)));
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 9) image.pixels[y * 512 + x] = Rgba(255, 255, 255);
    }
    return image;
}

} // namespace tsc
