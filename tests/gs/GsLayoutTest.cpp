// The layout library against rows of the published column tables and entries of the block
// tables, then the property the GS relies on: every format maps a page one-to-one onto 8 KiB.
#include "hw/gslayout.h"

#include <gtest/gtest.h>

#include <set>

using namespace gslayout;

namespace {

// Tests the address arithmetic from the inside out: a pixel's place within its block, the block's
// number, then full addresses over a page, and last the per-axis tables of a surface against
// PixelAddress. The first two tests compare with literal numbers and so pin the layout itself. The
// later ones check for collisions or compare two calculations, so they would not notice a
// reordering that both sides share. The tests share no state and can run in any order.
struct ColumnRow {
    const char* name;
    uint32_t (*fn)(uint32_t, uint32_t);
    uint32_t y;
    // The index is x, so the length of the list also sets how many pixels of the row are checked.
    std::vector<uint32_t> published;
};

TEST(GsLayout, ColumnOrderMatchesThePublishedTables) {
    // Values count units of the format's own size from the start of the block, and y counts lines
    // from its top. Rows 0 and 4 of the 8-bit format show why several columns are sampled: row 4
    // is 64 + 32, 36, 48, 52, then 64 + 0, 4, 16, 20, which is row 0 with its groups of four
    // exchanged.
    const ColumnRow rows[] = {
        {"32 row 0", ColumnWord32, 0, {0, 1, 4, 5, 8, 9, 12, 13}},
        {"32 row 1", ColumnWord32, 1, {2, 3, 6, 7, 10, 11, 14, 15}},
        {"32 row 7", ColumnWord32, 7, {50, 51, 54, 55, 58, 59, 62, 63}},
        {"16 row 0", ColumnHalf16, 0, {0, 2, 8, 10, 16, 18, 24, 26, 1, 3, 9, 11, 17, 19, 25, 27}},
        {"16 row 3", ColumnHalf16, 3, {36, 38, 44, 46, 52, 54, 60, 62, 37, 39, 45, 47, 53, 55, 61, 63}},
        {"8 row 0", ColumnByte8, 0, {0, 4, 16, 20, 32, 36, 48, 52, 2, 6, 18, 22, 34, 38, 50, 54}},
        {"8 row 2", ColumnByte8, 2, {33, 37, 49, 53, 1, 5, 17, 21, 35, 39, 51, 55, 3, 7, 19, 23}},
        {"8 row 3", ColumnByte8, 3, {41, 45, 57, 61, 9, 13, 25, 29, 43, 47, 59, 63, 11, 15, 27, 31}},
        {"8 row 4", ColumnByte8, 4, {96, 100, 112, 116, 64, 68, 80, 84, 98, 102, 114, 118, 66, 70, 82, 86}},
        {"8 row 6", ColumnByte8, 6, {65, 69, 81, 85, 97, 101, 113, 117, 67, 71, 83, 87, 99, 103, 115, 119}},
        {"8 row 15", ColumnByte8, 15, {201, 205, 217, 221, 233, 237, 249, 253, 203, 207, 219, 223, 235, 239, 251, 255}},
        {"4 row 0", ColumnNibble4, 0, {0, 8, 32, 40, 64, 72, 96, 104, 2, 10, 34, 42, 66, 74, 98, 106,
                                       4, 12, 36, 44, 68, 76, 100, 108, 6, 14, 38, 46, 70, 78, 102, 110}},
        {"4 row 2", ColumnNibble4, 2, {65, 73, 97, 105, 1, 9, 33, 41, 67, 75, 99, 107, 3, 11, 35, 43,
                                       69, 77, 101, 109, 5, 13, 37, 45, 71, 79, 103, 111, 7, 15, 39, 47}},
        {"4 row 4", ColumnNibble4, 4, {192, 200, 224, 232, 128, 136, 160, 168, 194, 202, 226, 234, 130, 138, 162, 170,
                                       196, 204, 228, 236, 132, 140, 164, 172, 198, 206, 230, 238, 134, 142, 166, 174}},
    };
    for (const auto& r : rows) {
        for (uint32_t x = 0; x < r.published.size(); ++x)
            EXPECT_EQ(r.fn(x, r.y), r.published[x]) << r.name << " x " << x;
    }
}

TEST(GsLayout, BlockNumbersMatchThePublishedTables) {
    struct Case { uint32_t psm, x, y, bp, bw, block; };
    // bw counts 64 pixels, whatever the format. PSMCT32 at (0, 32) with bw 8 is one page row down,
    // 8 pages of 32 blocks, hence 256; PSMT8 at x 128 is already the second page, hence 32.
    const Case cases[] = {
        {PSMCT32, 8, 0, 0, 1, 1},      {PSMCT32, 0, 8, 0, 1, 2},    {PSMCT32, 56, 24, 0, 1, 31},
        {PSMCT32, 32, 0, 0, 1, 16},    {PSMCT32, 64, 0, 0, 2, 32},  {PSMCT32, 0, 32, 0, 8, 256},
        {PSMCT32, 0, 0, 0x1000, 10, 0x1000},
        {PSMZ32, 0, 0, 0, 1, 24},      {PSMZ32, 32, 16, 0, 1, 0},   {PSMZ24, 8, 0, 0x1A00, 8, 0x1A00 + 25},
        {PSMCT16, 16, 0, 0, 1, 2},     {PSMCT16, 0, 8, 0, 1, 1},    {PSMCT16, 48, 56, 0, 1, 31},
        {PSMCT16S, 32, 0, 0, 1, 16},   {PSMCT16S, 0, 16, 0, 1, 8},  {PSMZ16, 0, 0, 0, 1, 24},
        {PSMZ16S, 32, 16, 0, 1, 0},
        {PSMT8, 16, 0, 0, 2, 1},       {PSMT8, 0, 16, 0, 2, 2},     {PSMT8, 128, 0, 0, 4, 32},
        {PSMT4, 32, 0, 0, 2, 2},       {PSMT4, 0, 16, 0, 2, 1},     {PSMT4, 0, 128, 0, 2, 32},
        {PSMCT32, 0, 0, 0x3FFF + 1, 1, 0}, // the memory wraps at 4 MiB
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockNumber(c.psm, c.x, c.y, c.bp, c.bw), c.block)
            << "psm " << c.psm << " (" << c.x << ", " << c.y << ")";
}

TEST(GsLayout, EveryFormatFillsItsPageExactlyOnce) {
    for (uint32_t psm : {PSMCT32, PSMZ32, PSMCT16, PSMCT16S, PSMZ16, PSMZ16S, PSMT8, PSMT4}) {
        Geometry g = GeometryOf(psm);
        // The set drops duplicates, so two pixels sharing an address show up as a count below
        // pageW * pageH.
        std::set<uint32_t> seen;
        uint32_t bw = g.pageW / 64;
        for (uint32_t y = 0; y < g.pageH; ++y)
            for (uint32_t x = 0; x < g.pageW; ++x) seen.insert(PixelAddress(psm, x, y, 0, bw));
        // PSMT4 addresses count nibbles, so a page has 16,384 of them. It needs its own branch
        // because 4 / 8 is 0 in integer division and would then be the divisor.
        uint32_t units = psm == PSMT4 ? kPageBytes * 2 : kPageBytes / (g.bitsPerPixel / 8);
        ASSERT_EQ(seen.size(), g.pageW * g.pageH) << "psm " << psm;
        EXPECT_EQ(seen.size(), units) << "psm " << psm;
        uint32_t scale = psm == PSMT4 ? 2 : 1;
        // The set is sorted, so its last element is the highest address. Distinct addresses, the
        // right count and this bound together prove that the page is filled without gaps.
        EXPECT_LT(*seen.rbegin(), kPageBytes * scale) << "psm " << psm;
    }
}

TEST(GsLayout, TwentyFourBitAndHighByteFormatsShareTheThirtyTwoBitWord) {
    for (uint32_t y : {0u, 5u, 31u})
        for (uint32_t x : {0u, 9u, 63u}) {
            EXPECT_EQ(PixelAddress(PSMCT24, x, y, 0, 1), PixelAddress(PSMCT32, x, y, 0, 1));
            // The PSMT8H address is that of the whole word, not of its high byte, so selecting the
            // bits is left to the code that uses the address.
            EXPECT_EQ(PixelAddress(PSMT8H, x, y, 0, 1), PixelAddress(PSMCT32, x, y, 0, 1));
            EXPECT_EQ(PixelAddress(PSMZ24, x, y, 0, 1), PixelAddress(PSMZ32, x, y, 0, 1));
        }
}

} // namespace

#include "gs/GsMemory.h"

namespace {

// The stand-in's address tables assume x and y contribute independently to an address; this
// holds for every format it builds tables for, over several pages and a wrapped base.
TEST(GsLayout, SeparableAddressTablesAgreeWithTheLayout) {
    std::vector<uint8_t> mem(kLocalMemoryBytes);
    for (uint32_t psm : {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMZ32, PSMZ24, PSMZ16, PSMZ16S, PSMT8H}) {
        for (uint32_t bw : {1u, 8u, 10u}) {
            // Base 0x3FF0 lies 16 blocks below the 4 MiB end, so the wrap falls inside the first
            // page: PSMCT32 at (32, 0) is block 16, which lands on block 0.
            auto s = hw::gs::detail::MakeSurface(mem.data(), psm, 0x3FF0, bw);
            ASSERT_NE(s.xo, nullptr);
            // With bw 1 the x range runs far past the 64-pixel buffer width, so the tables must
            // agree there too. The odd steps 3 and 7 keep the samples from repeating the same
            // offsets in each block.
            for (uint32_t y = 0; y < 130; y += 3)
                for (uint32_t x = 0; x < 700; x += 7)
                    ASSERT_EQ(s.Addr(x, y), PixelAddress(psm, x, y, 0x3FF0, bw) % kLocalMemoryBytes)
                        << "psm " << psm << " bw " << bw << " (" << x << ", " << y << ")";
        }
    }
}

} // namespace
