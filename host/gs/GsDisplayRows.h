// The displayed picture's common rows, composed several pixels at a time: a 32- or 24-bit buffer
// shown alone, or two merged at one fixed alpha (the game's odd field). Every row comes out
// opaque, in either byte order a window may want; each instruction set gives the same bytes as
// the pixel-by-pixel merge.
#pragma once

#include <cstdint>

namespace hw::gs::detail {

// A buffer's row: pixel x's byte address is (row + columns[x]) wrapped at 4 MiB.
struct BufferRow {
    uint32_t row;
    const uint32_t* columns;
};

// out[x] = the buffer word of pixel x, its low 24 bits as colour, made opaque.
void ShowRow32(const uint8_t* mem, uint32_t row, const uint32_t* columns, uint32_t* out, int n, bool bgra);
// out[x] = top and under merged channel by channel as (top x a + under x (255 - a)) / 255,
// rounded down, for 0 < a < 255.
void BlendRow32(const uint8_t* mem, BufferRow top, BufferRow under, uint32_t a, uint32_t* out, int n, bool bgra);
// Benchmarks: every row composed pixel by pixel, its formats looked up for each pixel, as the
// rows that are neither of the two above are.
inline bool gComposePixelByPixel = false;
// Red and blue swapped in each pixel: 0xAABBGGRR <-> 0xAARRGGBB.
inline uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF); }

} // namespace hw::gs::detail
