// Texture sizes and modes, and the bitmap reader.
#include "FelibFixture.h"

#include "bmp/BmpWriter.h"

namespace {

// Checks the size arithmetic behind a texture and the reader that fills one from a bitmap file.
// CreateTexture runs over a table of sizes and depths and is compared with the record the project
// writer makes. The Bitmap tests build files with kvbmp::WriteBmp, hand them to
// CRender::ReadBMPData in heap memory and look at the resulting pixels, palette and printed
// messages.
TEST(Texture, CreateTextureSizesAndModes) {
    struct Case {
        int w, h, bpp;
        // The numbers follow from the stored size. 100 x 50 at 8 bits is stored as 128 x 64 = 8192
        // bytes: tbw is 128 / 64 = 2, blocks count 256 bytes (32) and units 16 bytes (512). 24-bit
        // pixels take four bytes. The 1 x 1 row has 64 bytes, which rounds down to 0 blocks. The
        // log2 fields round up, so 640 gives 10.
        uint32_t storedW, storedH, psm, tbw, cw, ch, blocks, units, log2w, log2h;
    } cases[] = {
        {100, 50, 8, 128, 64, 19, 2, 16, 16, 32, 512, 7, 6},
        {100, 50, 4, 128, 64, 20, 2, 8, 2, 16, 256, 7, 6},
        {100, 50, 24, 128, 64, 0, 2, 0, 0, 128, 2048, 7, 6},
        {64, 64, 32, 64, 64, 0, 1, 0, 0, 64, 1024, 6, 6},
        {640, 512, 8, 640, 512, 19, 10, 16, 16, 1280, 20480, 10, 9},
        {1, 1, 4, 128, 1, 20, 2, 8, 2, 0, 4, 7, 0},
    };
    for (const auto& c : cases) {
        CTexture t;
        ASSERT_TRUE(t.CreateTexture(c.w, c.h, c.bpp)) << c.w << "x" << c.h << "x" << c.bpp;
        EXPECT_EQ(t.m_uStoredWidth, c.storedW);
        EXPECT_EQ(t.m_uStoredHeight, c.storedH);
        EXPECT_EQ(t.m_uPsm, c.psm);
        EXPECT_EQ(t.m_uTbw, c.tbw);
        EXPECT_EQ(t.m_uCw, c.cw);
        EXPECT_EQ(t.m_uCh, c.ch);
        EXPECT_EQ(t.m_uVramBlocks, c.blocks);
        EXPECT_EQ(t.m_uImageUnits, c.units);
        EXPECT_EQ(t.m_uLog2Width, c.log2w);
        EXPECT_EQ(t.m_uLog2Height, c.log2h);
        // The writer's record is the same computation.
        kvfep::TextureRecord r;
        ASSERT_TRUE(kvfep::MakeTextureRecord(c.w, c.h, c.bpp, 0, r));
        FE_TEXTURE_RECORD mine = t.ToRecord();
        // Compared as raw bytes, so the two records must agree in field order and padding as well.
        EXPECT_EQ(std::memcmp(&mine, r.f, 68), 0);
    }
    CTexture t;
    for (int bpp : {0, 1, 2, 16, 31, 64}) EXPECT_FALSE(t.CreateTexture(10, 10, bpp)) << bpp;
}

TEST(Texture, PowersAndBits) {
    // GETPOWER rounds log2 up, 100 to 7 and 129 to 8. GETBITS counts the zero bits below the
    // lowest set one, so 100 = 0b1100100 gives 2. Both turn 0 into 0.
    const unsigned in[] = {0, 1, 2, 3, 4, 5, 100, 128, 129, 512};
    const unsigned power[] = {0, 0, 1, 2, 2, 3, 7, 7, 8, 9};
    const unsigned bits[] = {0, 0, 1, 0, 2, 0, 2, 7, 0, 9};
    for (size_t i = 0; i < std::size(in); ++i) {
        EXPECT_EQ(GETPOWER(in[i]), power[i]) << in[i];
        EXPECT_EQ(GETBITS(in[i]), bits[i]) << in[i];
    }
}

class Bitmap : public testing::Test {
protected:
    void SetUp() override { HeapInit(); }
    CTexture tex;
    // The caller owns the returned memory. The extra 16 bytes keep the request above zero for an
    // empty file, whose data() may be null and is kept from memcpy.
    static u8* Guest(const std::vector<uint8_t>& v) {
        auto* p = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(v.size() + 16), 16));
        if (!v.empty()) std::memcpy(p, v.data(), v.size());
        return p;
    }
    bool Read(const std::vector<uint8_t>& file) {
        u8* p = Guest(file);
        bool ok = CRender::ReadBMPData(p, static_cast<unsigned>(file.size()), tex);
        // The file's memory goes before the tests look at tex, so the reader must have copied what
        // it keeps.
        HeapFree(p);
        return ok;
    }
};

TEST_F(Bitmap, EightBitRowsBottomUpWithSwizzledPalette) {
    std::vector<uint8_t> pixels = {1, 2, 3, 40, 41, 42}; // 3 x 2, top row first
    std::vector<uint8_t> palette(256 * 3);
    // Red equals the entry's index, so a red byte in the loaded palette tells which entry it came
    // from.
    for (int i = 0; i < 256; ++i) palette[i * 3] = uint8_t(i), palette[i * 3 + 1] = 1, palette[i * 3 + 2] = 2;
    palette[0] = palette[1] = palette[2] = 0; // entry 0 pure black
    ASSERT_TRUE(Read(kvbmp::WriteBmp(3, 2, 8, pixels, palette)));
    EXPECT_EQ(tex.m_uPsm, 19u);
    // Row 0 of the image memory is the bottom row of the picture.
    EXPECT_EQ(tex.m_pImage[0], 40);
    EXPECT_EQ(tex.m_pImage[2], 42);
    // Rows lie 128 bytes apart, the stored width for 3 pixels.
    EXPECT_EQ(tex.m_pImage[128], 1);
    // Blocks of eight come from 0, 16, 8, 24 in each group of 32.
    const int order[] = {0, 1, 7, 8, 9, 16, 17, 24, 31, 40, 63};
    // Entry 40 is 8 into the second group of 32, so it comes from 32 + 16 = 48.
    const int source[] = {0, 1, 7, 16, 17, 8, 9, 24, 31, 48, 63};
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(tex.m_pPalette[0][order[i] * 4], source[i]) << order[i];
    EXPECT_EQ(tex.m_pPalette[0][3], 0) << "pure black is transparent";
    EXPECT_EQ(tex.m_pPalette[0][1 * 4 + 3], 128);
}

TEST_F(Bitmap, FourBitNibblesSwapAndTwentyFourBitAlpha) {
    ASSERT_TRUE(Read(kvbmp::WriteBmp(3, 1, 4, {1, 2, 3}, std::vector<uint8_t>(48, 9))));
    EXPECT_EQ(tex.m_uPsm, 20u);
    EXPECT_EQ(tex.m_pImage[0], 0x21) << "left pixel in the low nibble";
    EXPECT_EQ(tex.m_pImage[1], 0x03);
    CTexture t24;
    std::vector<uint8_t> rgb = {10, 20, 30, 0, 0, 0};
    auto file = kvbmp::WriteBmp(2, 1, 24, rgb);
    u8* p = Guest(file);
    ASSERT_TRUE(CRender::ReadBMPData(p, static_cast<unsigned>(file.size()), t24));
    EXPECT_EQ(t24.m_uPsm, 0u);
    // A colour triple grows to four bytes with alpha 128, or 0 for pure black, as in the palette.
    const uint8_t expected[] = {10, 20, 30, 128, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(t24.m_pImage, expected, 8), 0);
}

TEST_F(Bitmap, BadFilesAreRefusedWithTheirMessage) {
    auto good = kvbmp::WriteBmp(4, 4, 8, std::vector<uint8_t>(16, 1), std::vector<uint8_t>(768, 5));
    // Patches a copy at a BMP header offset: 18 is the width, 22 the height, 28 the bits per
    // pixel. Little-endian 0xFFFFFFFC is a height of -4, and {0, 0, 1, 0} a width of 65536.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        auto f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<long>(at));
        return f;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {"not BM", with(0, {'X', 'M'}), "ERROR: Not a BMP file\n"},
        {"empty", {}, "ERROR: Not a BMP file\n"},
        {"16 bits", with(28, {16, 0}), "ERROR: Invalid BMP pixel depth!\n"},
        {"negative height", with(22, {0xFC, 0xFF, 0xFF, 0xFF}), "ERROR: Invalid BMP size!\n"},
        {"huge width", with(18, {0, 0, 1, 0}), "ERROR: Invalid BMP size!\n"},
        {"rows past the end", std::vector<uint8_t>(good.begin(), good.end() - 4), "ERROR: BMP file is too short!\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Read(c.file)) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.what;
    }
}

TEST_F(Bitmap, LargeImageWarnsButLoads) {
    testing::internal::CaptureStdout();
    // At four bytes a pixel in memory this image takes 1310720 bytes; the size is reported, but
    // the result is still true.
    EXPECT_TRUE(Read(kvbmp::WriteBmp(640, 512, 24, {})));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Texture too large to transfer.\n");
}

} // namespace
