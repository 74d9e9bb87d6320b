// Arbitrary subtitle fonts through the font's check, as is and laid over a valid font; every
// part the font then points into (glyph records, kerning, palettes, each page's last byte) is read
// from the input's exact-size buffer, so AddressSanitizer sees a short file the check let by.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Subtitles/SubFontFile.h"

namespace {

// A valid font: one glyph on one 4-bit page with one palette.
std::vector<uint8_t> ValidFont() {
    std::vector<uint8_t> f(16, 0);
    const uint16_t header[6] = {1, 1, 20, 6, 24, 0};
    const uint32_t magic = SUBFONT_MAGIC;
    std::memcpy(f.data(), &magic, 4);
    std::memcpy(f.data() + 4, header, 10);
    f[14] = 10;
    f[15] = 4;
    const uint8_t glyph[8] = {'A', 0, 1 << 3, 2, 0, 0, 12, 14};
    f.insert(f.end(), glyph, glyph + 8);
    f.resize(f.size() + SUBFONT_KERNING_BYTES, 0);
    f.resize((f.size() + 15) & ~size_t{15}, 0);
    const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    f.insert(f.end(), palette, palette + 8);
    f.resize(f.size() + 56 + 32768, 0x11);
    return f;
}

void Load(const uint8_t* data, size_t size) {
    SUBFONT_LAYOUT l{};
    if (SubFontCheck(data, static_cast<u32>(size), &l)) return;
    volatile uint32_t sum = 0;
    for (u32 i = 0; i < 8 * l.nUnicodeChars; ++i) sum = sum + data[l.glyphOffset + i];
    sum = sum + data[l.kerningOffset + SUBFONT_KERNING_BYTES - 1];
    if (l.paletteBytes) sum = sum + data[l.paletteOffset + l.paletteBytes - 1];
    for (u32 p = 0; p < l.nImageBanks; ++p) sum = sum + data[l.pageOffset + (p + 1) * l.pageBytes - 1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> valid = ValidFont();
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> exact(data, data + size);
    Load(exact.data(), exact.size());
    std::vector<uint8_t> over = valid;
    for (size_t i = 0; i < size && i < over.size(); ++i) over[i] ^= data[i];
    Load(over.data(), over.size());
    return 0;
}
