// The sun's sprites are light: each adds its colour x its alpha to the pixel under it, clamped,
// as the GS's additive blend does (shared by the sun's pixel tests; a unity build compiles them
// as one file).
#pragma once

#include <algorithm>

#include "SfxPixels.h"

namespace kvtest {

inline Rgb Glow(const Rgb& c, int alpha, const Rgb& under) {
    Rgb out{};
    for (size_t k = 0; k < 3; ++k) out[k] = std::min(255, (c[k] * alpha >> 7) + under[k]);
    return out;
}

} // namespace kvtest
