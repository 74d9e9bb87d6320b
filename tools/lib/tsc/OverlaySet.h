// The overlay material group ("Media\\Overlays.tsc"): material 0 is the debug font's image
// (glyphs in three 16-pixel rows), 1-5 the sample overlay picture, 6 the text menus' selection
// bar and 7 their background panel. The bar and the panel are flat white, so the selector's
// sprite colour alone decides how they look.
#pragma once

#include "tsc/TscWriter.h"

namespace tsc {

constexpr uint32_t kOverlayFont = 0, kOverlayPicture = 1, kOverlayBar = 6, kOverlayPanel = 7, kOverlayMaterials = 8;
constexpr uint8_t kOverlayBin = 1;

// font: the font image (RGBA, white glyphs whose alpha is their coverage); picture: any image.
SetDesc OverlaySet(const Image& font, const Image& picture);

} // namespace tsc
