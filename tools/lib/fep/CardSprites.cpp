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

std::vector<uint8_t> CardSpriteSet() {
    tsc::SetDesc desc;
    desc.bin = tsc::kFieldBin;
    for (int i = 0; i < kCardSetMaterials; ++i) {
        desc.textures.push_back({CardSpriteImage(i), tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = i;
        sub.sprite = true;
        sub.blend = i == kCardFontMaterial;
        desc.substances.push_back(sub);
        desc.materials.push_back({0, 0, {static_cast<uint32_t>(i)}});
    }
    std::vector<uint8_t> out;
    std::string error;
    if (!tsc::WriteTsc(desc, out, error)) out.clear();
    return out;
}

} // namespace kvfep
