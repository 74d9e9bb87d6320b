// What more than one of the effects' pixel tests uses, kept here once: a unity build compiles the
// tests as one file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "Renderer/Renderer.h"

namespace kvtest {

constexpr uint32_t kBackground = 0x302010;
constexpr float kFov = 1.04719758f; // 60 degrees

// Lit by its ambient alone, at full strength: a vertex draws in its own colour bytes.
class FlatRenderer : public CRenderer {
public:
    void PrepareGlobalLighting(MAv4* d, MAv4* c, MAv4* a) override {
        *d = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *c = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *a = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    }
};

using Rgb = std::array<int, 3>;

// c over d at alpha (128 is one), as the GS blends them.
inline Rgb Over(const Rgb& c, int alpha, const Rgb& d) {
    Rgb out{};
    for (size_t k = 0; k < 3; ++k) out[k] = std::clamp(((c[k] - d[k]) * alpha >> 7) + d[k], 0, 255);
    return out;
}
inline Rgb RgbOf(uint32_t pixel) { return {int(pixel & 0xFF), int(pixel >> 8 & 0xFF), int(pixel >> 16 & 0xFF)}; }

} // namespace kvtest
