/*
 * Lays out an uncompressed Windows bitmap in one zero-filled buffer: headers, palette, then the
 * pixel rows turned bottom up. Header fields that are not set, the compression among them, rely on
 * that zero fill, as do row padding and missing palette entries.
 */
#include "bmp/BmpWriter.h"

#include <cstring>

namespace kvbmp {

namespace {
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) { std::memcpy(v.data() + at, &x, 2); }
} // namespace

std::vector<uint8_t> WriteBmp(int width, int height, int bpp, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette) {
    const uint32_t entries = bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
    const uint32_t offset = 54 + entries * 4;
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
    // bytes.
    const uint32_t row = ((static_cast<uint32_t>(width) * bpp + 31) / 32) * 4;
    std::vector<uint8_t> out(offset + row * static_cast<uint32_t>(height), 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, offset);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(width));
    Put32(out, 22, static_cast<uint32_t>(height));
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<uint16_t>(bpp));
    Put32(out, 34, row * static_cast<uint32_t>(height));
    Put32(out, 46, entries);
    // Takes only whole triples, turning r, g, b into the file's b, g, r, 0.
    for (uint32_t i = 0; i < entries && (i + 1) * 3 <= palette.size(); ++i) {
        out[54 + i * 4 + 0] = palette[i * 3 + 2];
        out[54 + i * 4 + 1] = palette[i * 3 + 1];
        out[54 + i * 4 + 2] = palette[i * 3 + 0];
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = out.data() + offset + row * static_cast<uint32_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            if (bpp == 4) {
                uint8_t v = i < pixels.size() ? pixels[i] & 15 : 0;
                // The left pixel goes in the high half: indices 3 and 10 make 0x3A. The OR needs
                // the byte to start at zero.
                dst[x / 2] |= (x & 1) ? v : static_cast<uint8_t>(v << 4);
            } else if (bpp == 8) {
                dst[x] = i < pixels.size() ? pixels[i] : 0;
            } else {
                for (int k = 0; k < 3; ++k) {
                    size_t s = i * 3 + k;
                    dst[x * 3 + (2 - k)] = s < pixels.size() ? pixels[s] : 0;
                }
            }
        }
    }
    return out;
}

} // namespace kvbmp
