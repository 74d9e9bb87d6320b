#include "tsc/HudOverlaySet.h"

namespace tsc {

namespace {

// The accelerator's bar is drawn in a colour of alpha 80, which the GS multiplies into each
// texel's alpha (x / 128) before the alpha test; its gradient is stored with the alpha scaled up
// by 128 / 80 (rounded up), so that the test sees the alpha the picture was drawn with, as it
// does for the brake's bar (colour alpha 128). The bars are not blended, so an alpha above 128
// only ever meets the test.
void ScaleAlphaForColourAlpha(Image& img, uint32_t colourAlpha) {
    for (uint32_t& p : img.pixels) {
        const uint32_t a = p >> 24;
        p = (p & 0xFFFFFFu) | ((a * 128 + colourAlpha - 1) / colourAlpha) << 24;
    }
}

} // namespace

bool HudOverlaySet(const Image& font, const Image& picture, const std::string& folder, SetDesc& out, std::string& error) {
    struct Slot {
        uint32_t material;
        const char* file; // null: flat white
        Format format;
    } const slots[] = {{1, "numerics.png", Format::CT32},       {2, "timecount.png", Format::CT32},
                       {3, "speednumerics.png", Format::CT32},  {4, "needle.png", Format::CT32},
                       {5, "scoreblock.png", Format::CT32},     {8, "dial.png", Format::T8},
                       {9, "scoreboard.png", Format::T8},       {10, nullptr, Format::CT32},
                       {11, "damagefull.png", Format::CT32},    {12, "damageempty.png", Format::CT32},
                       {13, "pressuremask.png", Format::T8},    {kHudBrakeGradient, "brakegradient.png", Format::CT32},
                       {kHudAccelGradient, "accelgradient.png", Format::CT32}};
    out = OverlaySet(font, picture);
    out.materials.resize(kHudOverlayMaterials, out.materials.back());
    for (const Slot& s : slots) {
        Image img;
        if (s.file) {
            if (!ReadPng(folder + "/" + s.file, img, error)) return false;
        } else {
            img.width = img.height = 16;
            img.pixels.assign(256, 0x80FFFFFFu);
        }
        if (s.material == kHudAccelGradient) ScaleAlphaForColourAlpha(img, kHudAccelColourAlpha);
        out.textures.push_back({img, s.format});
        SubstanceDesc sub;
        sub.texture = static_cast<int>(out.textures.size() - 1);
        sub.sprite = true;
        if (s.material == kHudBrakeGradient || s.material == kHudAccelGradient) {
            // The speedometer sets each bar's alpha test as it draws it. A gradient's alpha is a
            // map of the levels at which its texels show, not a see-through: what passes the test
            // is drawn solid in the bar's colour.
            sub.test = kHudSpriteTest;
        } else {
            sub.blend = true;
        }
        out.substances.push_back(sub);
        out.materials[s.material] = {0, 0, {static_cast<uint32_t>(out.substances.size() - 1)}};
    }
    // One partition for every picture: sprites of one partition are drawn in the order they are
    // given, so the speed digits and the needle lie over the dial and the score blocks over the
    // board whatever part of the head-up display draws first.
    out.texturesPerPartition = static_cast<uint32_t>(out.textures.size());
    return true;
}

} // namespace tsc
