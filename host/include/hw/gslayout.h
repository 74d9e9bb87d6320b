// The graphics synthesizer's local-memory layouts: where each pixel of each storage format lives
// in the 4 MiB memory. Pages of 8 KiB hold 32 blocks of 256 bytes; blocks hold 4 columns of 64
// bytes. The block order within a page is a published table per format family; the order within a
// column follows one pattern, written here as arithmetic and checked against the published column
// tables by the tests. Shared by the GS stand-in and the texture writers in tools/.
#pragma once

#include <cstdint>

namespace gslayout {

// Pixel storage modes (the PSM field of FRAME, ZBUF, TEX0, BITBLTBUF, DISPFB).
enum Psm : uint32_t {
    PSMCT32 = 0x00, PSMCT24 = 0x01, PSMCT16 = 0x02, PSMCT16S = 0x0A,
    PSMT8 = 0x13, PSMT4 = 0x14, PSMT8H = 0x1B, PSMT4HL = 0x24, PSMT4HH = 0x2C,
    PSMZ32 = 0x30, PSMZ24 = 0x31, PSMZ16 = 0x32, PSMZ16S = 0x3A,
};

constexpr uint32_t kLocalMemoryBytes = 4u * 1024u * 1024u;
constexpr uint32_t kBlockBytes = 256;
constexpr uint32_t kPageBytes = 8192;
constexpr uint32_t kBlocksPerPage = 32;
constexpr uint32_t kBlockMask = kLocalMemoryBytes / kBlockBytes - 1;

// Block number within a page, indexed [block row][block column].
inline constexpr uint8_t kBlockCT32[4][8] = {
    {0, 1, 4, 5, 16, 17, 20, 21}, {2, 3, 6, 7, 18, 19, 22, 23},
    {8, 9, 12, 13, 24, 25, 28, 29}, {10, 11, 14, 15, 26, 27, 30, 31}};
inline constexpr uint8_t kBlockZ32[4][8] = {
    {24, 25, 28, 29, 8, 9, 12, 13}, {26, 27, 30, 31, 10, 11, 14, 15},
    {16, 17, 20, 21, 0, 1, 4, 5}, {18, 19, 22, 23, 2, 3, 6, 7}};
inline constexpr uint8_t kBlockCT16[8][4] = {
    {0, 2, 8, 10}, {1, 3, 9, 11}, {4, 6, 12, 14}, {5, 7, 13, 15},
    {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31}};
inline constexpr uint8_t kBlockCT16S[8][4] = {
    {0, 2, 16, 18}, {1, 3, 17, 19}, {8, 10, 24, 26}, {9, 11, 25, 27},
    {4, 6, 20, 22}, {5, 7, 21, 23}, {12, 14, 28, 30}, {13, 15, 29, 31}};
inline constexpr uint8_t kBlockZ16[8][4] = {
    {24, 26, 16, 18}, {25, 27, 17, 19}, {28, 30, 20, 22}, {29, 31, 21, 23},
    {8, 10, 0, 2}, {9, 11, 1, 3}, {12, 14, 4, 6}, {13, 15, 5, 7}};
inline constexpr uint8_t kBlockZ16S[8][4] = {
    {24, 26, 8, 10}, {25, 27, 9, 11}, {16, 18, 0, 2}, {17, 19, 1, 3},
    {28, 30, 12, 14}, {29, 31, 13, 15}, {20, 22, 4, 6}, {21, 23, 5, 7}};
// PSMT8 uses the 32-bit block order, PSMT4 the 16-bit one.

// Word (0-63) of an 8x8 block holding 32-bit pixel (x, y) (x, y < 8).
constexpr uint32_t ColumnWord32(uint32_t x, uint32_t y) {
    return (y >> 1) * 16 + (y & 1) * 2 + (x & 1) + (x >> 1) * 4;
}
// Halfword (0-127) of a 16x8 block holding 16-bit pixel (x, y): the 32-bit word of (x & 7, y),
// low half for x < 8.
constexpr uint32_t ColumnHalf16(uint32_t x, uint32_t y) {
    return ColumnWord32(x & 7, y) * 2 + (x >> 3);
}
// Byte (0-255) of a 16x16 block holding 8-bit pixel (x, y), or nibble (0-511) of a 32x16 block
// holding 4-bit pixel (x, y): each column of 4 rows interleaves two 32-bit rows, and odd columns
// swap the halves of the word pattern on the other pair of rows.
constexpr uint32_t ColumnUnit8or4(uint32_t x, uint32_t y, uint32_t unitsPerWord) {
    uint32_t col = y >> 2, yy = y & 3;
    uint32_t swap = ((yy >> 1) ^ (col & 1)) << 2;
    uint32_t xs = (x & 7) ^ swap;
    uint32_t word = col * 16 + (yy & 1) * 2 + (xs & 1) + (xs >> 1) * 4;
    uint32_t sub = (yy >> 1) + ((x >> 3) << 1);
    return word * unitsPerWord + sub;
}
constexpr uint32_t ColumnByte8(uint32_t x, uint32_t y) { return ColumnUnit8or4(x, y, 4); }
constexpr uint32_t ColumnNibble4(uint32_t x, uint32_t y) { return ColumnUnit8or4(x, y, 8); }

// Geometry of a storage format family.
struct Geometry {
    uint32_t pageW, pageH, blockW, blockH, bitsPerPixel;
};
constexpr Geometry GeometryOf(uint32_t psm) {
    switch (psm) {
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: return {64, 64, 16, 8, 16};
    case PSMT8: return {128, 64, 16, 16, 8};
    case PSMT4: return {128, 128, 32, 16, 4};
    case PSMCT24: case PSMZ24: return {64, 32, 8, 8, 24};
    case PSMT8H: return {64, 32, 8, 8, 8};
    case PSMT4HL: case PSMT4HH: return {64, 32, 8, 8, 4};
    default: return {64, 32, 8, 8, 32};
    }
}
constexpr bool IsKnownPsm(uint32_t psm) {
    switch (psm) {
    case PSMCT32: case PSMCT24: case PSMCT16: case PSMCT16S: case PSMT8: case PSMT4:
    case PSMT8H: case PSMT4HL: case PSMT4HH: case PSMZ32: case PSMZ24: case PSMZ16: case PSMZ16S:
        return true;
    default: return false;
    }
}

// Block number (in 256-byte units, wrapped to the 4 MiB memory) of pixel (x, y) of a buffer
// starting at block bp with width bw in 64-pixel units. 8- and 4-bit buffers are two 64-pixel
// units per 128-pixel page, so their bw counts pages in pairs.
constexpr uint32_t BlockNumber(uint32_t psm, uint32_t x, uint32_t y, uint32_t bp, uint32_t bw) {
    Geometry g = GeometryOf(psm);
    uint32_t pagesPerRow = (g.pageW == 128) ? (bw >> 1) : bw;
    uint32_t page = (y / g.pageH) * pagesPerRow + x / g.pageW;
    uint32_t bx = (x % g.pageW) / g.blockW, by = (y % g.pageH) / g.blockH;
    uint32_t block = 0;
    switch (psm) {
    case PSMZ32: case PSMZ24: block = kBlockZ32[by][bx]; break;
    case PSMCT16: case PSMT4: block = kBlockCT16[by][bx]; break;
    case PSMCT16S: block = kBlockCT16S[by][bx]; break;
    case PSMZ16: block = kBlockZ16[by][bx]; break;
    case PSMZ16S: block = kBlockZ16S[by][bx]; break;
    default: block = kBlockCT32[by][bx]; break;
    }
    return (bp + page * kBlocksPerPage + block) & kBlockMask;
}

// Address of pixel (x, y) in local memory: a byte address for 32-, 24-, 16- and 8-bit formats
// (the 24-bit and 8H/4HL/4HH formats share the 32-bit word of their 32-bit twin: the byte
// address is that word's), and a nibble address (byte * 2 + high) for PSMT4.
constexpr uint32_t PixelAddress(uint32_t psm, uint32_t x, uint32_t y, uint32_t bp, uint32_t bw) {
    Geometry g = GeometryOf(psm);
    uint32_t block = BlockNumber(psm, x, y, bp, bw);
    uint32_t lx = x % g.blockW, ly = y % g.blockH;
    switch (g.bitsPerPixel == 16 ? 16 : psm == PSMT8 ? 8 : psm == PSMT4 ? 4 : 32) {
    case 16: return block * kBlockBytes + ColumnHalf16(lx, ly) * 2;
    case 8: return block * kBlockBytes + ColumnByte8(lx, ly);
    case 4: return block * kBlockBytes * 2 + ColumnNibble4(lx, ly);
    default: return block * kBlockBytes + ColumnWord32(lx, ly) * 4;
    }
}

} // namespace gslayout
