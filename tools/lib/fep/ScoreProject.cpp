#include "fep/ScoreProject.h"

#include <string>

#include "tsc/TscWriter.h"

namespace kvfep {

int ScoreItemX(int item) { return item < 12 ? 20 : 330; }
int ScoreItemY(int item) { return 40 + (item < 12 ? item : item - 12) * 36; }

Project ScoreProject() {
    Project p;
    p.texts = {u"", u"PLEASE CONNECT A CONTROLLER"};
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    Screen s;
    s.label = "MAIN";
    for (int item = 0; item <= 22; ++item) {
        Icon t = Text(ScoreItemX(item), ScoreItemY(item), ScoreItemX(item) + kScoreRowW, ScoreItemY(item) + kScoreRowH, 0, 0, 0);
        bool flag = item == 14 || item == 15 || item == 17 || item == 18 || item == 22;
        t.draw = {{static_cast<uint16_t>(flag ? 130 : 128), static_cast<uint16_t>(item)}};
        s.icons.push_back(t);
    }
    p.screens.push_back(s);
    return p;
}

tsc::Image FontPageImage(const kvfont::FontDesc& font, size_t page) {
    tsc::Image image;
    image.width = image.height = 256;
    image.pixels.assign(65536, 0);
    if (page >= font.pages.size()) return image;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const size_t e = size_t(font.pages[page][i]) * 4;
        if (e + 3 >= font.palettes.size()) continue;
        // Palette entries are b, g, r, a with 255 opaque; the GS takes 0x80 as opaque.
        const uint32_t a = font.palettes[e + 3] >= 255 ? 0x80u : font.palettes[e + 3] / 2u;
        image.pixels[i] = a << 24 | uint32_t(font.palettes[e]) << 16 | uint32_t(font.palettes[e + 1]) << 8 |
                          uint32_t(font.palettes[e + 2]);
    }
    return image;
}

std::vector<uint8_t> ScoreSpriteSet() {
    tsc::SetDesc desc;
    // Drawn after the vertical shrink, straight into the displayed field, so the menus show whole
    // whether or not the frame under them holds 3-D instances to be halved.
    desc.bin = tsc::kFieldBin;
    for (int i = 0; i < kScoreSetMaterials; ++i) {
        tsc::Image image;
        if (i == kScoreFontMaterial) {
            image = FontPageImage(kvfont::DrawnFont(2), 0);
        } else {
            image.width = image.height = 8;
            image.pixels.assign(64, 0x80000000u | static_cast<uint32_t>(0x1F * (i + 1)) << 8 | static_cast<uint32_t>(200 - 10 * i));
        }
        desc.textures.push_back({image, tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = i;
        sub.sprite = true;
        // The glyphs' clear texels must leave what lies under them.
        sub.blend = i == kScoreFontMaterial;
        desc.substances.push_back(sub);
        desc.materials.push_back({0, 0, {static_cast<uint32_t>(i)}});
    }
    std::vector<uint8_t> out;
    std::string error;
    if (!tsc::WriteTsc(desc, out, error)) out.clear();
    return out;
}

} // namespace kvfep
