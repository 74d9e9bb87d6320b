#include "tsc/GroundMarkSets.h"

#include <algorithm>
#include <cmath>

#include "tsc/SfxSet.h"

namespace tsc {

namespace {

constexpr uint32_t N = kGroundMarkPictureSize;

// The colour with its alpha scaled by f (0 to 1) in one of 16 steps: each picture is stored in
// 4 bits, a small read with the first level.
uint32_t Faded(uint32_t colour, float f) {
    const long step = std::lround(std::clamp(f, 0.0f, 1.0f) * 15.0f);
    const long a = (step * static_cast<long>(colour >> 24) + 7) / 15;
    return static_cast<uint32_t>(a) << 24 | (colour & 0xFFFFFFu);
}

template <typename F> Image Draw(uint32_t colour, F strength) {
    Image img;
    img.width = img.height = N;
    img.pixels.resize(N * N);
    for (uint32_t y = 0; y < N; ++y)
        for (uint32_t x = 0; x < N; ++x) {
            // Texel centres from -1 to 1 across the picture.
            const float u = (static_cast<float>(x) + 0.5f) / (N / 2.0f) - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / (N / 2.0f) - 1.0f;
            img.pixels[y * N + x] = Faded(colour, strength(u, v, x));
        }
    return img;
}

} // namespace

Image PedShadowPicture(PedShadowMaterial m) {
    if (m == kPedShadowCar) // a rounded box, solid to near its edges
        return Draw(kShadowColour, [](float u, float v, uint32_t) {
            const float e = std::max(std::fabs(u), std::fabs(v));
            return e < 0.75f ? 1.0f : (0.95f - e) * 5.0f; // clear on the outermost texels
        });
    return Draw(kShadowColour, [](float u, float v, uint32_t) { // a round blob, soft at its rim
        const float r = std::sqrt(u * u + v * v);
        return r < 0.6f ? 1.0f : (1.0f - r) * 2.5f;
    });
}

Image SkidmarkPicture(SkidmarkMaterial m) {
    const uint32_t colour = kSkidmarkColour[std::min<uint32_t>(m, kSkidmarkMaterials - 1)];
    // Across the tyre (u): solid between soft edges, with the tread's grooves lighter; the mark
    // is the same all along (v), since the texture is stretched once over every segment.
    return Draw(colour, [](float u, float, uint32_t x) {
        const float edge = std::min(1.0f, (1.0f - std::fabs(u)) * 6.0f);
        return edge * (x % 8 == 3 ? 0.6f : 1.0f);
    });
}

SetDesc PedShadowSet() { return BlendedPictureSet({PedShadowPicture(kPedShadowPedestrian), PedShadowPicture(kPedShadowCar)}, 0); }

SetDesc SkidmarkSet() {
    return BlendedPictureSet({SkidmarkPicture(kSkidmarkTarmac), SkidmarkPicture(kSkidmarkGrass), SkidmarkPicture(kSkidmarkSnow)}, 0);
}

} // namespace tsc
