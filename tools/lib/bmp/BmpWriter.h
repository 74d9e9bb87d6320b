// Windows bitmaps as the front-end library reads them: a 14-byte file header and a 40-byte info
// header, palette at 54, pixels at 118 (4 bit), 1,078 (8 bit) or 54 (24 bit), bottom row first,
// rows padded to 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace kvbmp {

// pixels: top row first; one index per pixel (4 and 8 bit) or r, g, b per pixel (24 bit).
// palette: r, g, b per entry (16 or 256 entries for 4 and 8 bit).
std::vector<uint8_t> WriteBmp(int width, int height, int bpp, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette = {});

} // namespace kvbmp
