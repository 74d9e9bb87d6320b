// The subtitle font file "MEDIA\SUBS.BNK": a header, glyph records sorted by code, the 52 x 52
// kerning table, palettes after padding to 16 bytes, then 256 x 256 pages at 4 or 8 bits. One
// check of a whole file serves the font, the fuzz target and kvcheck.
#pragma once

#include "system/Types.h"

constexpr u32 SUBFONT_MAGIC = 0x40218F37u;
constexpr u32 SUBFONT_MAX_CHARS = 2048;
constexpr u32 SUBFONT_MAX_BANKS = 4;
constexpr u32 SUBFONT_KERNING_BYTES = 52 * 52;
// The video memory left for the font between the display buffers and the movie's picture.
constexpr u32 SUBFONT_MAX_VRAM_BLOCKS = 512;

// A glyph record (8 bytes).
struct CHARDATA {
    u16 unicode;
    u8 bank; // bit 0 palette, bits 1-2 page, bits 3-7 left bearing
    u8 yoff;
    u8 u, v, w, h;
};
static_assert(sizeof(CHARDATA) == 8);

// Where a checked file keeps its parts (byte offsets) and what its header says.
struct SUBFONT_LAYOUT {
    u32 nUnicodeChars, nImageBanks;
    int iFontHeight, iSpaceWidth, iTabWidth, iFixedWidth;
    int iFormat;       // pixel format byte
    int iBPP;          // 4 or 8
    int nPalettes;     // distinct palettes in the file: 2, 1 or 0
    u32 glyphOffset, kerningOffset, paletteOffset, paletteBytes, pageOffset, pageBytes;
    u32 fileBytes;     // the size the header calls for
    u32 vramBlocks;    // the pages and their palettes in video memory
};

// Null when the bytes hold a whole, usable font (layout filled in); else why not.
const char* SubFontCheck(const void* pData, u32 uSize, SUBFONT_LAYOUT* pLayout);
