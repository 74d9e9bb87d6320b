/*
 * Decides whether a block of bytes is a usable subtitle font and works out where its parts lie.
 * SubFontCheck reads the header, bounds its counts, derives the offsets from them and only then
 * compares sizes. The caller's layout is written only on success, and a null pLayout asks for the
 * verdict alone.
 */
#include "Subtitles/SubFontFile.h"

#include <cstdio>
#include <cstring>

namespace {
u16 Get16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
} // namespace

const char* SubFontCheck(const void* pData, u32 uSize, SUBFONT_LAYOUT* pLayout) {
    // Formatted reasons share this buffer, so a message must be used before a later failure
    // overwrites it.
    static char s_szWhy[128];
    const u8* p = static_cast<const u8*>(pData);
    if (!p || uSize < 16) return "shorter than its 16-byte header";
    u32 uMagic;
    std::memcpy(&uMagic, p, 4);
    if (uMagic != SUBFONT_MAGIC) return "not a subtitle font (wrong magic)";
    SUBFONT_LAYOUT l{};
    l.nUnicodeChars = Get16(p + 4);
    l.nImageBanks = Get16(p + 6);
    l.iFontHeight = Get16(p + 8);
    l.iSpaceWidth = Get16(p + 10);
    l.iTabWidth = Get16(p + 12);
    l.iFixedWidth = p[14];
    l.iFormat = p[15];
    if (l.nUnicodeChars < 1 || l.nUnicodeChars > SUBFONT_MAX_CHARS) {
        std::snprintf(s_szWhy, sizeof s_szWhy, "%u glyphs, not 1 to %u", l.nUnicodeChars, SUBFONT_MAX_CHARS);
        return s_szWhy;
    }
    if (l.nImageBanks < 1 || l.nImageBanks > SUBFONT_MAX_BANKS) {
        std::snprintf(s_szWhy, sizeof s_szWhy, "%u pages, not 1 to %u", l.nImageBanks, SUBFONT_MAX_BANKS);
        return s_szWhy;
    }
    // An italic glyph leans by its distance from half the line height, divided by that half.
    if (l.iFontHeight < 2) {
        std::snprintf(s_szWhy, sizeof s_szWhy, "font height %d, less than 2", l.iFontHeight);
        return s_szWhy;
    }
    l.iBPP = l.iFormat == 8 ? 8 : 4;
    // Formats 0 and 2 give 128 palette bytes, 4 gives 64 and 8 gives 1,024; other values count as
    // 4-bit pages without a palette.
    l.nPalettes = l.iFormat == 0 || l.iFormat == 2 ? 2 : l.iFormat == 4 || l.iFormat == 8 ? 1 : 0;
    l.paletteBytes = l.iFormat == 8 ? 1024 : static_cast<u32>(l.nPalettes) * 64;
    l.pageBytes = l.iBPP == 8 ? 65536 : 32768;
    l.glyphOffset = 16;
    l.kerningOffset = l.glyphOffset + 8 * l.nUnicodeChars;
    // With 101 glyphs the kerning table runs from 824 to 3528, so the palettes start at 3536. The
    // count limits checked above keep these sums far below the 32-bit limit.
    l.paletteOffset = (l.kerningOffset + SUBFONT_KERNING_BYTES + 15) & ~15u;
    l.pageOffset = l.paletteOffset + l.paletteBytes;
    l.fileBytes = l.pageOffset + l.nImageBanks * l.pageBytes;
    if (uSize < l.fileBytes) {
        std::snprintf(s_szWhy, sizeof s_szWhy, "%u bytes, shorter than the %u its %u glyphs and %u pages take", uSize,
                      l.fileBytes, l.nUnicodeChars, l.nImageBanks);
        return s_szWhy;
    }
    // Each page takes its image and two palettes of four blocks; the movie's picture lies behind.
    const u32 perPage = l.pageBytes / 256 + (l.nPalettes ? 8 : 0);
    // A 4-bit page with palettes takes 128 + 8 = 136 blocks, so three fit (408) and four do not
    // (544); an 8-bit page takes 264, so only one fits.
    l.vramBlocks = perPage * l.nImageBanks;
    if (l.vramBlocks > SUBFONT_MAX_VRAM_BLOCKS) {
        std::snprintf(s_szWhy, sizeof s_szWhy, "its pages need %u video-memory blocks, more than the %u it has",
                      l.vramBlocks, SUBFONT_MAX_VRAM_BLOCKS);
        return s_szWhy;
    }
    if (pLayout) *pLayout = l;
    return nullptr;
}
