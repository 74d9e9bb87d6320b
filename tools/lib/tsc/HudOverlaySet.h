// The overlay group with the head-up display's pictures: the debug font and menu materials of
// OverlaySet, and the HUD's own materials 1-5 (clock digits, clock symbol, speed digits, needle,
// score block) and 8-15 (dial, score board, 10-12 flat white, pressure mask, brake and
// accelerator gradients), each a sprite substance of its own texture.
#pragma once

#include <string>

#include "tsc/OverlaySet.h"

namespace tsc {

constexpr uint32_t kHudOverlayMaterials = 16;

// The HUD's pictures from folder (the PNGs of data/textures/hud); false with a reason when one
// does not read.
bool HudOverlaySet(const Image& font, const Image& picture, const std::string& folder, SetDesc& out, std::string& error);

} // namespace tsc
