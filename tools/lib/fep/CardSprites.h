// The card check's sprite set "FRONTEND\\CARD\\GRAPHICS\\CARD.TSC" as the sample disc and the tests
// have it. The card project (kvfep::CardProject) is drawn by the game: the library hands each
// sprite to the game's hook with a texture number, and the game draws it with the material of
// that number from this set. The project has no textures of its own and one font, so its glyphs
// come as number 0 (the font's page), its buttons' plates as 1 (plain) and 2 (highlighted), and
// the picture under each screen as 3: a backdrop over the whole screen, since nothing else draws
// under the card check and a screen would otherwise show over what the one before left. These
// sprites fail the alpha test (the library halves their alpha), so they leave the depth buffer
// alone and the order they are drawn in decides: the backdrop is the screen's first icon with the
// lowest depth (-1), which the library sorts first and hands over first.
#pragma once

#include <cstdint>
#include <vector>

#include "tsc/TscWriter.h"

namespace kvfep {

constexpr const char* kCardSpriteSet = "FRONTEND\\CARD\\GRAPHICS\\CARD.TSC";
constexpr int kCardFontMaterial = 0, kCardPlateMaterial = 1, kCardHighlightMaterial = 2, kCardBackdropMaterial = 3,
              kCardSetMaterials = 4;

// Material 0 the drawn font's page (CT32, blended, so the glyphs' clear texels leave what lies
// under them); 1 to 3 single-colour 8 x 8 plates (CardPlateColour). Stored in the field bin, so
// the screens show whole with or without 3-D under them.
std::vector<uint8_t> CardSpriteSet();
// A plate's texel as the set stores it: 0xAABBGGRR with the GS's opaque alpha 0x80.
uint32_t CardPlateColour(int material);
tsc::Image CardSpriteImage(int material);

} // namespace kvfep
