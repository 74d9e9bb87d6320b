/*
 * Builds the base overlay set from three textures: the font, the caller's picture and a flat white
 * square.
 */
#include "tsc/OverlaySet.h"

namespace tsc {

namespace {

Image Flat(uint32_t rgba) {
    Image img;
    img.width = img.height = 16;
    img.pixels.assign(256, rgba);
    return img;
}

} // namespace

SetDesc OverlaySet(const Image& font, const Image& picture) {
    SetDesc s;
    s.bin = kOverlayBin;
    s.textures = {{font, Format::CT32}, {picture, Format::T8}, {Flat(0x80FFFFFFu), Format::CT32}};
    // Substance t draws texture t, so the order of the texture list above decides what the
    // substance numbers below mean.
    for (int t = 0; t < 3; ++t) {
        SubstanceDesc sub;
        sub.texture = t;
        sub.blend = true;
        sub.sprite = true;
        s.substances.push_back(sub);
    }
    for (uint32_t m = 0; m < kOverlayMaterials; ++m) {
        // Material 0 takes substance 0, 6 and 7 take 2, and 1 to 5 share 1.
        uint32_t substance = m == kOverlayFont ? 0 : (m == kOverlayBar || m == kOverlayPanel) ? 2 : 1;
        s.materials.push_back({0, 0, {substance}});
    }
    return s;
}

} // namespace tsc
