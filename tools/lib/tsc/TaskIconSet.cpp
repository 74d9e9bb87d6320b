#include "tsc/TaskIconSet.h"

#include "tsc/SfxSet.h"

namespace tsc {

namespace {

constexpr uint32_t kWhite = 0x80808080u; // texel x colour / 128 gives the colour

// Seven segments a to g (top, upper right, lower right, bottom, lower left, upper left, middle).
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void Fill(Image& img, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) img.pixels[y * img.width + x] = kWhite;
}

Image Blank(uint32_t w, uint32_t h) {
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w) * h, 0u);
    return img;
}

Image TurnedHalf(const Image& img) {
    Image out = img;
    for (size_t i = 0; i < img.pixels.size(); ++i) out.pixels[img.pixels.size() - 1 - i] = img.pixels[i];
    return out;
}

// A texture's sides are powers of two: the 96 rows the sprites read, then blank rows.
Image Padded(Image img) {
    img.height = kTaskDigitTexture;
    img.pixels.resize(static_cast<size_t>(img.width) * img.height, 0u);
    return img;
}

} // namespace

Image TaskIcon(const Image& sheet, uint32_t q) {
    const uint32_t w = sheet.width / 2, h = sheet.height / 2, ox = (q % 2) * w, oy = (q / 2) * h;
    Image img = Blank(kTaskIconSize, kTaskIconSize);
    for (uint32_t y = 0; y < kTaskIconSize; ++y)
        for (uint32_t x = 0; x < kTaskIconSize; ++x)
            img.pixels[(kTaskIconSize - 1 - y) * kTaskIconSize + x] =
                sheet.At(ox + x * w / kTaskIconSize, oy + y * h / kTaskIconSize);
    return img;
}

Image TaskDigit(uint32_t d) {
    // The glyph: 40 x 56 texels from (12, 36), strokes 8 texels thick.
    constexpr uint32_t L = 12, R = 52, T = 36, M = 64, B = 92, S = 8;
    Image img = Blank(kTaskIconSize, kTaskDigitHeight);
    const uint8_t on = kSegments[d % 10];
    if (on & 0x01) Fill(img, L, T, R, T + S);
    if (on & 0x02) Fill(img, R - S, T, R, M + S / 2);
    if (on & 0x04) Fill(img, R - S, M - S / 2, R, B);
    if (on & 0x08) Fill(img, L, B - S, R, B);
    if (on & 0x10) Fill(img, L, M - S / 2, L + S, B);
    if (on & 0x20) Fill(img, L, T, L + S, M + S / 2);
    if (on & 0x40) Fill(img, L, M - S / 2, R, M + S / 2);
    return Padded(TurnedHalf(img));
}

Image TaskBoard() {
    Image img = Blank(kTaskIconSize, kTaskDigitHeight);
    Fill(img, 0, 0, kTaskIconSize, 6);
    Fill(img, 0, kTaskDigitHeight - 6, kTaskIconSize, kTaskDigitHeight);
    Fill(img, 0, 0, 6, kTaskDigitHeight);
    Fill(img, kTaskIconSize - 6, 0, kTaskIconSize, kTaskDigitHeight);
    return Padded(img);
}

bool TaskIconSet(const Image& sheet, SetDesc& out, std::string& error) {
    if (sheet.width < 2 || sheet.height < 2 || sheet.width % 2 || sheet.height % 2 ||
        sheet.pixels.size() != static_cast<size_t>(sheet.width) * sheet.height) {
        error = "the task icon sheet must be a picture of even sides, four icons in two rows";
        return false;
    }
    out = SetDesc{};
    // After the lighting pass, as the effects' particles are (SfxSet.h): the icons' alpha past
    // 0x60 (the normal status's 112, the failed one's 128) would be taken there for the light and
    // darken the icon on the head-up display and in the world, a failed one to the ambient light.
    out.bin = kSfxBin;
    auto add = [&out](Image img) {
        const Format format = img.height == kTaskDigitTexture ? Format::T4 : Format::CT32;
        out.textures.push_back({std::move(img), format});
        SubstanceDesc sub;
        sub.texture = static_cast<int>(out.textures.size() - 1);
        sub.sprite = true;
        sub.blend = true;
        out.substances.push_back(sub);
        return static_cast<uint32_t>(out.substances.size() - 1);
    };
    for (uint32_t q = 0; q < kTaskIcons; ++q) out.materials.push_back({0, 0, {add(TaskIcon(sheet, q))}});
    const uint32_t board = add(TaskBoard());
    while (out.materials.size() < kTaskFirstDigit) out.materials.push_back({0, 0, {board}});
    for (uint32_t d = 0; d < 10; ++d) out.materials.push_back({0, 0, {add(TaskDigit(d))}});
    // One partition: every picture is resident while a frame draws icons and counters together.
    out.texturesPerPartition = static_cast<uint32_t>(out.textures.size());
    return true;
}

} // namespace tsc
