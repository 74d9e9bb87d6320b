/*
 * Reads a PNG file into 32-bit pixels through libpng's simplified API, then rescales the alpha.
 */
#include <png.h>

#include <cstdio>
#include <memory>

#include "TscWriter.h"

namespace tsc {

bool ReadPng(const std::string& path, Image& image, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.pixels.assign(size_t(png.width) * png.height, 0);
    // A row stride of 0 means tightly packed rows, which matches the width x height buffer sized
    // above.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    // The GS counts alpha to 0x80 for opaque.
    for (uint32_t& p : image.pixels) {
        uint32_t a = p >> 24;
        // Rounding up maps 255 to 128 and keeps 1 at 1, so only a fully clear texel becomes 0.
        p = (p & 0xFFFFFF) | ((a + 1) / 2) << 24;
    }
    return true;
}

} // namespace tsc
