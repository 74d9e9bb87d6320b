// The overlay group with the head-up display's pictures: the debug font and menu materials of
// OverlaySet, and the HUD's own materials 1-5 (clock digits, clock symbol, speed digits, needle,
// score block) and 8-15 (dial, score board, 10 flat white, the damage bar's full and empty parts,
// pressure mask, brake and accelerator gradients), each a sprite substance of its own texture.
// The two gradients' substances carry a TEST_1 register, which the speedometer rewrites to fill
// each bar by its alpha.
#pragma once

#include <string>

#include "tsc/OverlaySet.h"

namespace tsc {

constexpr uint32_t kHudOverlayMaterials = 16;
constexpr uint32_t kHudBrakeGradient = 14, kHudAccelGradient = 15;
// The alpha of the accelerator bar's colour, which the GS multiplies into its gradient's alpha.
constexpr uint32_t kHudAccelColourAlpha = 80;
// The test every overlay sprite draws with (alpha greater than 0x60, depth greater or equal),
// until the speedometer changes it.
constexpr uint64_t kHudSpriteTest = 0x5360D;

// The HUD's pictures from folder (the PNGs of data/textures/hud); false with a reason when one
// does not read.
bool HudOverlaySet(const Image& font, const Image& picture, const std::string& folder, SetDesc& out, std::string& error);

} // namespace tsc
