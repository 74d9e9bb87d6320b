// The frame's fixed passes with the register values the renderer sends (16 strips of 32 pixels,
// offsets of 1792.0), against values computed from the geometry: clear, alpha clear, the 5:4
// copy into the display buffer, the vertical shrink, and the lighting pass through the frame's
// alpha read as 8-bit texels.
#include "GsTestUtil.h"

using namespace gstest;
namespace gs = hw::gs;

namespace {

constexpr int kOff = 0x7000; // 1792.0

class GsFixedPass : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAndSetUp();
        Packet().Ad(gs::FRAME_1, 0x80000).Ad(gs::ZBUF_1, 0x310000D0).Ad(gs::SCISSOR_1, 0x1FF000001FF0000ull)
            .Ad(gs::XYOFFSET_1, kOff | uint64_t(kOff) << 32).Ad(gs::TEST_1, 0x5360D).Send();
    }
};

// 16 textured strips: texels (32i + 0.5 + du0 .., v0) .. to pixels (dstW / 16 * i .., y range).
void TexturedStrips(Packet& p, int dstW, int h, int v0, int v1, int u0Offset) {
    int stripW = dstW / 16;
    for (int i = 0; i < 16; ++i) {
        p.Ad(gs::UV, Uv(uint32_t(i * 32 * 16 + u0Offset), uint32_t(v0)))
            .Ad(gs::XYZ2, Xyz(kOff + i * stripW * 16, kOff, 0))
            .Ad(gs::UV, Uv(uint32_t((i + 1) * 32 * 16 + u0Offset), uint32_t(v1)))
            .Ad(gs::XYZ2, Xyz(kOff + (i + 1) * stripW * 16, kOff + h * 16, 0));
    }
}

TEST_F(GsFixedPass, ClearThenAlphaClear) {
    for (uint32_t y = 0; y < 512; y += 7) gs::WritePixel(PSMZ24, kZBlock, 8, 100, y, 0x123456);
    Packet clear;
    clear.Ad(gs::TEST_1, 0x30000).Ad(gs::PRIM, 6).Ad(gs::RGBAQ, 0x00332211).Ad(gs::XYOFFSET_1, 0);
    for (int i = 0; i < 16; ++i)
        clear.Ad(gs::XYZ2, Xyz(i * 32 * 16, 0, 0)).Ad(gs::XYZ2, Xyz((i + 1) * 32 * 16, 512 * 16, 0));
    clear.Ad(gs::XYOFFSET_1, kOff | uint64_t(kOff) << 32).Ad(gs::TEST_1, 0x5360D).Send();
    EXPECT_TRUE(RectIs("fixed-clear", PSMCT32, 0, 8, 0, 0, 512, 512, std::vector<uint32_t>(512 * 512, 0x00332211)));
    EXPECT_TRUE(RectIs("fixed-clear-z", PSMZ24, kZBlock, 8, 0, 0, 512, 512, std::vector<uint32_t>(512 * 512, 0)));

    // A picture with varied alpha; the alpha clear keeps RGB and writes alpha 0xFF.
    std::vector<uint32_t> expect(512 * 512);
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            uint32_t v = (x * 3 + y * 5) & 0xFFFFFF;
            gs::WritePixel(PSMCT32, 0, 8, x, y, v | ((x ^ y) & 0xFF) << 24);
            expect[y * 512 + x] = v | 0xFF000000u;
        }
    Packet alpha;
    alpha.Ad(gs::TEST_1, 0x30000).Ad(gs::ALPHA_1, 0x8000000065ull).Ad(gs::PRIM, 0x46)
        .Ad(gs::RGBAQ, 0xFF000000u).Ad(gs::XYOFFSET_1, 0);
    for (int i = 0; i < 16; ++i)
        alpha.Ad(gs::XYZ2, Xyz(i * 32 * 16, 0, 0)).Ad(gs::XYZ2, Xyz((i + 1) * 32 * 16, 512 * 16, 0));
    alpha.Send();
    EXPECT_TRUE(RectIs("fixed-alpha-clear", PSMCT32, 0, 8, 0, 0, 512, 512, expect));
}

TEST_F(GsFixedPass, CopyStretchesFourToFiveWithBilinearWeights) {
    // Vertical stripes, 3 texels of 240 then 2 of 0, over the top 256 lines of the picture.
    auto texel = [](int x) { return uint32_t(x % 5 < 3 ? 240 : 0); };
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x) gs::WritePixel(PSMCT32, 0, 8, x, y, texel(int(x)));
    Packet copy;
    copy.Ad(gs::TEST_1, 0x30000).Ad(gs::FRAME_1, 0xA0080).Ad(gs::TEX0_1, 0x6A8020000ull).Ad(gs::TEX1_1, 0x61)
        .Ad(gs::SCISSOR_1, Scissor(0, 639, 0, 255)).Ad(gs::PRIM, 0x116).Ad(gs::RGBAQ, 0x808080);
    TexturedStrips(copy, 640, 256, 8, 256 * 16 + 8, 8);
    copy.Send();
    std::vector<uint32_t> row(640);
    for (int px = 0; px < 640; ++px) {
        int strip = px / 40, local = px % 40;
        int u = strip * 32 * 16 + 8 + (local * 16 * 32 * 16) / (40 * 16) - 8; // sixteenths past the centre
        int x0 = u >> 4, f = u & 15;
        // Texel 512 of the 1,024-wide texture over a 512-wide buffer is the next page row's
        // first pixel: (0, y + 32), which holds texel 0's value.
        int right = int(texel(x0 + 1 == 512 ? 0 : x0 + 1));
        row[size_t(px)] = uint32_t((int(texel(x0)) * (16 - f) + right * f) * 16 >> 8);
    }
    std::vector<uint32_t> expect;
    for (int y = 0; y < 256; ++y) expect.insert(expect.end(), row.begin(), row.end());
    EXPECT_TRUE(RectIs("fixed-copy", PSMCT32, kDisplayBlock, kDisplayWidth, 0, 0, 640, 256, expect));
}

TEST_F(GsFixedPass, ShrinkAveragesLinePairs) {
    auto line = [](uint32_t y) { return uint32_t((y * 37) & 0xFF) | 0x80000000u; };
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x) gs::WritePixel(PSMCT32, 0, 8, x, y, line(y));
    Packet shrink;
    shrink.Ad(gs::TEST_1, 0x30000).Ad(gs::TEX0_1, 0x6A8020000ull).Ad(gs::TEX1_1, 0x61).Ad(gs::PRIM, 0x116)
        .Ad(gs::RGBAQ, 0x808080);
    TexturedStrips(shrink, 512, 256, 16, 513 * 16, 8);
    shrink.Send();
    std::vector<uint32_t> expect;
    for (uint32_t y = 0; y < 256; ++y) {
        uint32_t a = line(2 * y), b = line(2 * y + 1);
        // MODULATE by the vertex colour 0x80 keeps RGB; the vertex alpha 0 makes alpha 0.
        uint32_t v = ((a & 0xFF) + (b & 0xFF)) * 8 * 16 >> 8;
        expect.insert(expect.end(), 512, v);
    }
    EXPECT_TRUE(RectIs("fixed-shrink", PSMCT32, 0, 8, 0, 0, 512, 256, expect));
}

TEST_F(GsFixedPass, LightingScalesByTheFrameAlphaThroughTheClut) {
    // The lighting CLUT with parameters (0, 1, 1): entry i has alpha i & 127, stored with index
    // bits 3 and 4 swapped.
    constexpr uint32_t kLightingClut = 0x2A60;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t j = (i & 0xE7) | (i & 8) << 1 | (i & 16) >> 1;
        gs::WritePixel(PSMCT32, kLightingClut, 1, j & 15, j >> 4, (i & 127) << 24);
    }
    std::vector<uint32_t> expect(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint32_t k = (x * 4 + y) & 0xFF, c = 0xC8 - x;
            gs::WritePixel(PSMCT32, 0, 8, x, y, c | c << 8 | c << 16 | k << 24);
            uint32_t out = c * (k & 127) >> 7;
            expect[y * 64 + x] = out | out << 8 | out << 16 | (k & 127) << 24;
        }
    // Cv = Cd * As: a textured sprite reading the frame's alpha as PSMT8H through the CLUT.
    Packet()
        .Ad(gs::TEST_1, 0x30000).Ad(gs::ALPHA_1, Alpha(1, 2, 0, 2))
        .Ad(gs::TEX0_1, Tex0(0, 8, PSMT8H, 9, 9, true, 1, kLightingClut, PSMCT32, 0, 0, 1))
        .Ad(gs::PRIM, 0x156).Ad(gs::RGBAQ, 0x80808080)
        .Ad(gs::UV, Uv(8, 8)).Ad(gs::XYZ2, Xyz(kOff, kOff, 0))
        .Ad(gs::UV, Uv(64 * 16 + 8, 64 * 16 + 8)).Ad(gs::XYZ2, Xyz(kOff + 64 * 16, kOff + 64 * 16, 0))
        .Send();
    EXPECT_TRUE(RectIs("fixed-lighting", PSMCT32, 0, 8, 0, 0, 64, 64, expect));
}

} // namespace
