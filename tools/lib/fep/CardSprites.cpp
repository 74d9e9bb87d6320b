#include "fep/CardSprites.h"

#include <string>

#include "fep/ScoreProject.h"
#include "font/FontWriter.h"

namespace kvfep {

uint32_t CardPlateColour(int material) {
    // A blue plate, an amber one for the button the pad is on, and a dark blue-grey backdrop.
    if (material == kCardBackdropMaterial) return 0x80301C14u;
    return material == kCardHighlightMaterial ? 0x8030B0FFu : 0x80C87850u;
}

tsc::Image CardSpriteImage(int material) {
    if (material == kCardFontMaterial) return FontPageImage(kvfont::DrawnFont(2), 0);
    tsc::Image image;
    image.width = image.height = 8;
    image.pixels.assign(64, CardPlateColour(material));
    return image;
}

std::vector<uint8_t> CardSpriteSet() { return MenuSpriteSet(kCardSetMaterials, kCardFontMaterial, CardSpriteImage); }

} // namespace kvfep
