// The car debris texture set ("media\cardebri.tsc"): fourteen materials, each one small picture
// drawn in code. Material 0 is the fragments' bare metal, materials 1 to 13 the paints in the
// order of the debris kinds (black, silver, gold, red, orange, yellow, green, blue, green-blue,
// grey-green, light blue, slate, white). Each picture is its colour with a darker rim, so a
// tumbling piece reads as a bit of panel.
#pragma once

#include <array>

#include "tsc/TscWriter.h"

namespace tsc {

constexpr uint32_t kCarDebrisMaterials = 14;
constexpr uint32_t kCarDebrisPictureSize = 16;

// The colour (R, G, B, 0 to 255) in the middle of material m's picture.
std::array<uint8_t, 3> CarDebrisColour(uint32_t m);
Image CarDebrisPicture(uint32_t m);
SetDesc CarDebrisSet();

} // namespace tsc
