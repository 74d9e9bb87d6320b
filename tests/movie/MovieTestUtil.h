// Pictures for the movie tests: generated RGBA images, PSNR, and a reference colour conversion
// written from the published BT.601 coefficients (not from the decoder's fixed-point one).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace movietest {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Smooth diagonal colour ramps: every channel varies, no edges.
inline Image Gradient(int w, int h) {
    Image im{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = im.at(x, y);
            p[0] = uint8_t(30 + 190 * x / std::max(1, w - 1));
            p[1] = uint8_t(40 + 170 * y / std::max(1, h - 1));
            p[2] = uint8_t(220 - 180 * (x + y) / std::max(1, w + h - 2));
            p[3] = 255;
        }
    return im;
}

// The gradient, with a band of alternating light and dark lines (an interlaced moving edge)
// across its right half: a field DCT codes that band far better than a frame DCT.
inline Image InterlacedBand(int w, int h) {
    Image im = Gradient(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) {
            uint8_t* p = im.at(x, y);
            const uint8_t v = (y & 1) ? 200 : 60;
            p[0] = p[1] = p[2] = v;
        }
    return im;
}

// Grey (the chroma subsampling loses nothing, so the luma coding alone is measured) and sharp:
// steps of +-60 inside each 8-pixel block on the left (first AC levels near +-217 at the finest
// MPEG-1 scale: the two-byte escapes of both signs), one-pixel checks on the right.
inline Image Detail(int w, int h) {
    Image im = Gradient(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = im.at(x, y);
            const bool low = (x % 8 < 4) == (y < h / 2);
            p[0] = p[1] = p[2] = x < 2 * w / 3 ? (low ? 68 : 188) : ((x + y) % 2 == 0 ? 250 : uint8_t(20 + 3 * (x % 64)));
        }
    return im;
}

// Solid blocks of 16 x 16 in the given colours, raster order.
inline Image Blocks(int mbx, int mby, const std::vector<uint32_t>& rgb) {
    Image im{mbx * 16, mby * 16, std::vector<uint8_t>(size_t(mbx * mby) * 256 * 4)};
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const uint32_t c = rgb[size_t((y / 16) * mbx + x / 16) % rgb.size()];
            uint8_t* p = im.at(x, y);
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
            p[3] = 255;
        }
    return im;
}

// PSNR over the RGB channels of two same-sized pictures.
inline double Psnr(const Image& a, const Image& b) {
    double se = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = double(a.rgba[i]) - double(b.rgba[i]);
        se += d * d;
        ++n;
    }
    if (se == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

// BT.601 studio-range YCbCr to RGB, in floating point.
inline void ReferenceRgb(double y, double cb, double cr, double rgb[3]) {
    rgb[0] = 1.164 * (y - 16) + 1.596 * (cr - 128);
    rgb[1] = 1.164 * (y - 16) - 0.813 * (cr - 128) - 0.391 * (cb - 128);
    rgb[2] = 1.164 * (y - 16) + 2.018 * (cb - 128);
    for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(rgb[i], 0.0, 255.0);
}

} // namespace movietest
