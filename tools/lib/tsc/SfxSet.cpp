#include "tsc/SfxSet.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tsc {

namespace {

// A white texel of alpha a (0 to 1; the GS's opaque is 0x80), in one of 16 steps: each picture
// is stored in 4 bits, a sixteenth of the start-up read it would cost in 32.
uint32_t White(float a) {
    const long step = std::lround(std::clamp(a, 0.0f, 1.0f) * 15.0f);
    const uint32_t alpha = static_cast<uint32_t>((step * 128 + 7) / 15);
    return alpha << 24 | 0x808080u;
}

// A small fixed hash for the pictures' grain: the same picture on every machine.
float Grain(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

template <typename F> Image Draw(F alpha) {
    Image img;
    img.width = img.height = kSfxPictureSize;
    img.pixels.resize(kSfxPictureSize * kSfxPictureSize);
    for (uint32_t y = 0; y < kSfxPictureSize; ++y)
        for (uint32_t x = 0; x < kSfxPictureSize; ++x) {
            // Texel centres from -1 to 1 across the picture.
            const float u = (static_cast<float>(x) + 0.5f) / 32.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
            img.pixels[y * kSfxPictureSize + x] = White(alpha(u, v, x, y));
        }
    return img;
}

// The sun's halo draws four sprites that each start at the sun's point with texel 0's centre and
// end 128 pixels away on both axes at texel 127's, mirrored into the four quadrants: its picture
// is one quadrant of the flare, 128 texels square, its centre at the first texel. A picture of
// the whole flare would repeat across every sprite instead.
Image DrawQuadrant(float (*alpha)(float r)) {
    Image img;
    img.width = img.height = kSfxFlareSize;
    img.pixels.resize(kSfxFlareSize * kSfxFlareSize);
    const float last = static_cast<float>(kSfxFlareSize - 1);
    for (uint32_t y = 0; y < kSfxFlareSize; ++y)
        for (uint32_t x = 0; x < kSfxFlareSize; ++x)
            img.pixels[y * kSfxFlareSize + x] =
                White(alpha(std::hypot(static_cast<float>(x), static_cast<float>(y)) / last));
    return img;
}

} // namespace

float SfxFlareAlpha(float r) {
    if (r >= 1.0f) return 0.0f;
    return std::max(0.0f, 1.0f - std::fabs(r - kSfxFlareRing) / 0.12f) + 0.15f * std::max(0.0f, 0.6f - r);
}

Image SfxPicture(SfxMaterial m) {
    switch (m) {
    case kSfxSmoke: // a soft puff with a little grain
        return Draw([](float u, float v, uint32_t x, uint32_t y) {
            const float r = std::sqrt(u * u + v * v);
            return r < 1.0f ? (1.0f - r) * (1.0f - r) * (0.8f + 0.2f * Grain(x / 4, y / 4)) * 1.2f : 0.0f;
        });
    case kSfxMuzzleFlash: // a six-pointed burst
        return Draw([](float u, float v, uint32_t, uint32_t) {
            const float r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
            const float spikes = 0.35f + 0.65f * std::pow(std::fabs(std::cos(3.0f * a)), 8.0f);
            return r < spikes ? 1.0f - r / spikes * 0.7f : 0.0f;
        });
    case kSfxSparks: // a hot point with a short glow
        return Draw([](float u, float v, uint32_t, uint32_t) {
            const float r = std::sqrt(u * u + v * v);
            return r < 0.3f ? 1.0f : std::max(0.0f, 1.0f - (r - 0.3f) / 0.5f) * 0.6f;
        });
    case kSfxClods: // a hard-edged lump
        return Draw([](float u, float v, uint32_t, uint32_t) {
            const float a = std::atan2(v, u);
            const float edge = 0.75f + 0.12f * std::sin(5.0f * a) + 0.08f * std::cos(3.0f * a + 1.0f);
            return std::sqrt(u * u + v * v) < edge ? 1.0f : 0.0f;
        });
    case kSfxFire: // a flame tongue, narrow at the top (v = -1 is the top row)
        return Draw([](float u, float v, uint32_t x, uint32_t y) {
            const float width = 0.15f + 0.6f * (v + 1.0f) / 2.0f;
            const float across = std::fabs(u) / width, along = 1.0f - std::fabs(v);
            return across < 1.0f ? (1.0f - across) * along * (0.85f + 0.15f * Grain(x / 2, y / 2)) * 1.5f : 0.0f;
        });
    case kSfxDenseFire: // a round fireball, solid in the middle
        return Draw([](float u, float v, uint32_t x, uint32_t y) {
            const float r = std::sqrt(u * u + v * v);
            return (r < 0.5f ? 1.0f : std::max(0.0f, (1.0f - r) * 2.0f)) * (0.9f + 0.1f * Grain(x / 3, y / 3));
        });
    case kSfxGlare: // a wide radial glow
        return Draw([](float u, float v, uint32_t, uint32_t) {
            const float r = std::sqrt(u * u + v * v);
            return std::exp(-4.0f * r * r) * (r < 1.0f ? 1.0f : 0.0f);
        });
    case kSfxFlare: // a thin ring round a faint glow, one quadrant of it
    default:
        return DrawQuadrant([](float r) { return SfxFlareAlpha(r); });
    }
}

SetDesc BlendedPictureSet(std::vector<Image> pictures, uint8_t bin) {
    SetDesc set;
    set.bin = bin;
    for (uint32_t m = 0; m < pictures.size(); ++m) {
        set.textures.push_back({std::move(pictures[m]), Format::T4});
        SubstanceDesc s;
        s.texture = static_cast<int>(m);
        s.blend = true;
        set.substances.push_back(s);
        set.materials.push_back({0, 0, {m}});
    }
    return set;
}

SetDesc SfxSet() {
    std::vector<Image> pictures;
    for (uint32_t m = 0; m < kSfxMaterials; ++m) pictures.push_back(SfxPicture(static_cast<SfxMaterial>(m)));
    return BlendedPictureSet(std::move(pictures), kSfxBin);
}

} // namespace tsc
