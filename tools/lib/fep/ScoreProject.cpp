#include "fep/ScoreProject.h"

#include <string>

#include "tsc/TscWriter.h"

namespace kvfep {

Project ScoreProject() {
    Project p;
    p.texts = {u"", u"CONTINUE", u"PLEASE CONNECT A CONTROLLER"};
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    Screen s;
    s.label = "MAIN";
    // Drawn behind the glyphs: deeper than the glyphs' own depth, so the text stays in front
    // whichever the game's renderer draws first.
    const ScoreBox& panel = kScorePanel;
    Icon back =
        Picture(panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top, kScorePanelTexture, 1.0f);
    back.rgba[0] = back.rgba[1] = back.rgba[2] = back.rgba[3] = 255;
    s.icons.push_back(back);
    const ScoreBox& band = kScoreTitleBand;
    Icon title = Picture(band.left, band.top, band.right - band.left, band.bottom - band.top, kScorePanelTexture, 1.0f);
    title.rgba[0] = title.rgba[1] = title.rgba[2] = title.rgba[3] = 255;
    s.icons.push_back(title);
    for (const ScoreText& t : kScoreTexts) {
        Icon text = Text(t.left, t.top, t.right, t.bottom, 0, 0, static_cast<int8_t>(t.align));
        text.scaleX = text.scaleY = t.scale;
        text.draw = {{128, static_cast<uint16_t>(t.item)}};
        s.icons.push_back(text);
    }
    // The prompt: a button whose state the game gives (2, disabled and blank, while the stunt
    // runs on; 1 once it is over), asked every frame, which is also when the game quietens it.
    Button prompt;
    prompt.lists[kDraw] = {{130, static_cast<uint16_t>(kScoreContinue.item)}};
    const ScoreText& c = kScoreContinue;
    Icon label = Text(c.left, c.top, c.right, c.bottom, 1, 0, static_cast<int8_t>(c.align));
    prompt.groups[1].push_back(label);
    s.buttons.push_back(prompt);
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

uint32_t ScorePlateColour(int material) {
    switch (material) {
    // A button and the highlighted one: the centre texels of the main menu's plate and highlighted
    // plate (r 84, g 84, b 140 and r 200, g 96, b 64), the house's blue and red.
    case 1: return 0x8C5454u;
    case 2: return 0x4060C8u;
    case 4: return 0x5A1C14u; // r 20, g 28, b 90: the career's panel
    case 5: return 0x1C4A14u; // the arena editor's
    case 9: return 0x141C5Au; // an arena game's
    default: return static_cast<uint32_t>(200 - 10 * material) | static_cast<uint32_t>(0x1F * (material + 1)) << 8;
    }
}

std::vector<uint8_t> MenuSpriteSet(int materials, int fontMaterial, const std::function<tsc::Image(int)>& imageOf) {
    tsc::SetDesc desc;
    // Drawn after the vertical shrink, straight into the displayed field, so the menus show whole
    // whether or not the frame under them holds 3-D instances to be halved.
    desc.bin = tsc::kFieldBin;
    for (int i = 0; i < materials; ++i) {
        desc.textures.push_back({imageOf(i), tsc::Format::CT32});
        tsc::SubstanceDesc sub;
        sub.texture = i;
        sub.sprite = true;
        // The glyphs' clear texels must leave what lies under them.
        sub.blend = i == fontMaterial;
        desc.substances.push_back(sub);
        desc.materials.push_back({0, 0, {static_cast<uint32_t>(i)}});
    }
    std::vector<uint8_t> out;
    std::string error;
    if (!tsc::WriteTsc(desc, out, error)) out.clear();
    return out;
}

std::vector<uint8_t> ScoreSpriteSet(int materials) {
    return MenuSpriteSet(materials, kScoreFontMaterial, [](int i) {
        if (i == kScoreFontMaterial) return FontPageImage(kvfont::DrawnFont(2), 0);
        tsc::Image image;
        image.width = image.height = 8;
        image.pixels.assign(64, 0x80000000u | ScorePlateColour(i));
        return image;
    });
}

} // namespace kvfep
