// Texturing: texel centres, bilinear weights, CLUT layouts, indexed textures uploaded as 32-bit
// data, the frame's alpha read as 8-bit texels, TEXA, texture functions and mipmap selection.
#include "GsTestUtil.h"

#include <cmath>
#include <cstring>
#include <map>

using namespace gstest;
namespace gs = hw::gs;

namespace {

constexpr uint32_t kTextureTexBlock = 0x2A80;
constexpr uint32_t kTextureClutBlock = 0x3F00;

class GsTexture : public ::testing::Test {
protected:
    void SetUp() override { ResetAndSetUp(); }
};

void TexturedSprite(int x0, int y0, int x1, int y1, uint32_t u0, uint32_t v0, uint32_t u1, uint32_t v1,
                    uint64_t rgba = Rgba(0x80, 0x80, 0x80, 0x80)) {
    Packet()
        .Ad(gs::PRIM, 6 | 0x10 | 0x100)
        .Ad(gs::RGBAQ, rgba)
        .Ad(gs::UV, Uv(u0, v0)).Ad(gs::XYZ2, Xyz(x0 * 16, y0 * 16, 0))
        .Ad(gs::UV, Uv(u1, v1)).Ad(gs::XYZ2, Xyz(x1 * 16, y1 * 16, 0))
        .Send();
}

// An 8 x 8 texture of red 1 whose mip level 1, 4 x 4, is red 2.
void SetUpTwoMipLevels() {
    const uint32_t level1 = kTextureTexBlock + 0x40;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) gs::WritePixel(PSMCT32, kTextureTexBlock, 1, x, y, 0x80000001u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) gs::WritePixel(PSMCT32, level1, 1, x, y, 0x80000002u);
    Packet().Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 1, PSMCT32, 3, 3, true, 1))
        .Ad(gs::MIPTBP1_1, uint64_t(level1) | uint64_t(1) << 14).Send();
}

uint32_t TexelValue(uint32_t x, uint32_t y) { return 0x80000000u | (x * 30) | (y * 30) << 8; }

uint32_t Bilinear(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int fu, int fv) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        int top = int((a >> sh) & 255) * (16 - fu) + int((b >> sh) & 255) * fu;
        int bottom = int((c >> sh) & 255) * (16 - fu) + int((d >> sh) & 255) * fu;
        out |= uint32_t((top * (16 - fv) + bottom * fv) >> 8) << sh;
    }
    return out;
}

TEST_F(GsTexture, TexelCentresLandOnTexelsNearestAndBilinear) {
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) gs::WritePixel(PSMCT32, kTextureTexBlock, 1, x, y, TexelValue(x, y));
    std::vector<uint32_t> exact(64);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) exact[y * 8 + x] = TexelValue(x, y);
    for (uint64_t tex1 : {uint64_t(0), uint64_t(0x60)}) { // nearest; bilinear (MMAG and MMIN linear)
        Packet().Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 1, PSMCT32, 3, 3, true, 1)).Ad(gs::TEX1_1, tex1).Send();
        TexturedSprite(100, 100, 108, 108, 8, 8, 8 * 16 + 8, 8 * 16 + 8);
        EXPECT_TRUE(RectIs(tex1 ? "centres-bilinear" : "centres-nearest", PSMCT32, 0, 8, 100, 100, 8, 8, exact));
    }
    // Without the half-texel offset, bilinear sampling falls half-way between texels.
    TexturedSprite(200, 100, 208, 108, 0, 0, 8 * 16, 8 * 16);
    std::vector<uint32_t> half(64);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            uint32_t xm = (x + 7) & 7, ym = (y + 7) & 7; // repeat wrapping
            half[y * 8 + x] = Bilinear(TexelValue(xm, ym), TexelValue(x, ym), TexelValue(xm, y), TexelValue(x, y), 8, 8);
        }
    EXPECT_TRUE(RectIs("half-texel", PSMCT32, 0, 8, 200, 100, 8, 8, half));
}

TEST_F(GsTexture, StretchedStripesGetFourBitBilinearWeights) {
    // 16 stripes (0 / 200) stretched to 20 pixels: a 5:4 copy.
    for (uint32_t x = 0; x < 16; ++x) gs::WritePixel(PSMCT32, kTextureTexBlock, 1, x, 0, (x & 1) ? 200 : 0);
    Packet().Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 1, PSMCT32, 4, 0, true, 1)).Ad(gs::TEX1_1, 0x60)
        .Ad(gs::CLAMP_1, 1 | 1 << 2).Send();
    TexturedSprite(0, 0, 20, 1, 8, 8, 16 * 16 + 8, 8);
    std::vector<uint32_t> expect(20);
    for (int px = 0; px < 20; ++px) {
        int u = 8 + px * 16 * 256 / 320 - 8; // position in sixteenths, less the texel centre
        int x0 = u >> 4, f = u & 15;
        int c0 = (x0 & 1) ? 200 : 0, c1 = (std::min(x0 + 1, 15) & 1) ? 200 : 0;
        expect[px] = uint32_t(((c0 * (16 - f) + c1 * f) * 16) >> 8);
    }
    EXPECT_TRUE(RectIs("stripes", PSMCT32, 0, 8, 0, 0, 20, 1, expect));
}

// Places an indexed texture's bytes as the 32-bit words that carry them, using the layout
// library, and uploads those words as a 32-bit image (the renderer's half-size upload).
void UploadIndexedAs32(uint32_t psm, uint32_t w, uint32_t h, uint32_t tbw, uint32_t uploadW, uint32_t uploadH,
                       uint32_t (*index)(uint32_t, uint32_t)) {
    std::map<uint32_t, uint8_t> bytes; // byte address -> value
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t a = PixelAddress(psm, x, y, kTextureTexBlock, tbw);
            if (psm == PSMT4) {
                uint8_t& b = bytes[a >> 1];
                b = uint8_t((a & 1) ? (b & 0x0F) | (index(x, y) << 4) : (b & 0xF0) | index(x, y));
            } else {
                bytes[a] = uint8_t(index(x, y));
            }
        }
    std::vector<uint8_t> image;
    for (uint32_t y = 0; y < uploadH; ++y)
        for (uint32_t x = 0; x < uploadW; ++x) {
            uint32_t a = PixelAddress(PSMCT32, x, y, kTextureTexBlock, 1);
            for (uint32_t b = 0; b < 4; ++b) image.push_back(bytes.count(a + b) ? bytes[a + b] : 0);
        }
    Packet()
        .Ad(gs::BITBLTBUF, uint64_t(kTextureTexBlock) << 32 | uint64_t(1) << 48 | uint64_t(PSMCT32) << 56)
        .Ad(gs::TRXPOS, 0)
        .Ad(gs::TRXREG, uploadW | uint64_t(uploadH) << 32)
        .Ad(gs::TRXDIR, 0)
        .Send();
    std::vector<uint64_t> q = {GifTag(uint32_t(image.size() / 16), true, 2, 0, 0), 0};
    hw::gif::Send(3, q.data(), 1);
    hw::gif::Send(3, image.data(), image.size() / 16);
}

// A 32-bit CLUT whose entry i is red i: stored in the CSM1 layout with index bits 3 and 4 swapped.
void WriteRedClut32(uint32_t entries) {
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t j = entries == 256 ? ((i & ~0x18u) | ((i & 8) << 1) | ((i & 16) >> 1)) : i;
        uint32_t x = entries == 256 ? j & 15 : j & 7, y = entries == 256 ? j >> 4 : j >> 3;
        gs::WritePixel(PSMCT32, kTextureClutBlock, 1, x, y, 0x80000000u | i);
    }
}

uint32_t Index8(uint32_t x, uint32_t y) { return (x * 7 + y * 13) & 255; }
uint32_t Index4(uint32_t x, uint32_t y) { return (x + 3 * y) & 15; }

TEST_F(GsTexture, EightBitTextureUploadedAs32BitDataThroughTheSwappedClut) {
    UploadIndexedAs32(PSMT8, 64, 32, 2, 32, 16, &Index8);
    WriteRedClut32(256);
    Packet().Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 2, PSMT8, 6, 5, true, 1, kTextureClutBlock, PSMCT32, 0, 0, 1)).Send();
    TexturedSprite(0, 0, 64, 32, 0, 0, 64 * 16, 32 * 16);
    std::vector<uint32_t> expect(64 * 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) expect[y * 64 + x] = 0x80000000u | Index8(x, y);
    EXPECT_TRUE(RectIs("t8", PSMCT32, 0, 8, 0, 0, 64, 32, expect));
}

TEST_F(GsTexture, FourBitTextureUploadedAs32BitDataWithClutOffsets) {
    UploadIndexedAs32(PSMT4, 64, 32, 2, 16, 16, &Index4);
    // A 16-bit CLUT of 16 entries (8 x 2) at offset CSA 3: entry i has blue i.
    for (uint32_t i = 0; i < 16; ++i) gs::WritePixel(PSMCT16, kTextureClutBlock, 1, i & 7, i >> 3, (i << 10) | 0x8000);
    Packet().Ad(gs::TEXA, 0x40 | uint64_t(0x7F) << 32)
        .Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 2, PSMT4, 6, 5, true, 1, kTextureClutBlock, PSMCT16, 0, 3, 1)).Send();
    TexturedSprite(0, 0, 64, 32, 0, 0, 64 * 16, 32 * 16);
    std::vector<uint32_t> expect(64 * 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) expect[y * 64 + x] = 0x7F000000u | (Index4(x, y) << 3) << 16;
    EXPECT_TRUE(RectIs("t4", PSMCT32, 0, 8, 0, 0, 64, 32, expect));
    // CLD 0 keeps the loaded CLUT; another CSA reads entries never loaded (zero: RGB 0, TA0 alpha).
    Packet().Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 2, PSMT4, 6, 5, true, 1, kTextureClutBlock, PSMCT16, 0, 4, 0)).Send();
    TexturedSprite(0, 40, 1, 41, 0, 0, 16, 16);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 40), 0x40000000u);
}

TEST_F(GsTexture, Csm2ClutIsARowOfItsBufferFromTexclutsOffset) {
    UploadIndexedAs32(PSMT8, 64, 32, 2, 32, 16, &Index8);
    // 256 16-bit colours along row 70 (in the second row of 64-high pages) of a buffer 256 wide
    // from x = 48, across four of its 64-wide pages, the last past its width: entry i has blue
    // i & 31 and green i >> 5. The rows around it hold other colours.
    const uint32_t cbw = 4, cu = 3, cv = 70;
    for (uint32_t y = cv - 1; y <= cv + 1; ++y)
        for (uint32_t x = 0; x < 320; ++x) gs::WritePixel(PSMCT16, kTextureClutBlock, cbw, x, y, 0x801Fu);
    for (uint32_t i = 0; i < 256; ++i)
        gs::WritePixel(PSMCT16, kTextureClutBlock, cbw, cu * 16 + i, cv, 0x8000u | (i & 31) << 10 | (i >> 5) << 5);
    Packet().Ad(gs::TEXA, uint64_t(0x7F) << 32).Ad(gs::TEXCLUT, cbw | uint64_t(cu) << 6 | uint64_t(cv) << 12)
        .Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 2, PSMT8, 6, 5, true, 1, kTextureClutBlock, PSMCT16, 1, 0, 1)).Send();
    TexturedSprite(0, 0, 64, 32, 0, 0, 64 * 16, 32 * 16);
    std::vector<uint32_t> expect(64 * 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t i = Index8(x, y);
            expect[y * 64 + x] = 0x7F000000u | ((i & 31) << 3) << 16 | ((i >> 5) << 3) << 8;
        }
    EXPECT_TRUE(RectIs("csm2", PSMCT32, 0, 8, 0, 0, 64, 32, expect));
}

TEST_F(GsTexture, FrameAlphaReadAsEightBitHighTexels) {
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) gs::WritePixel(PSMCT32, 0, 8, x, y, ((x + y * 16) << 24) | 0x123456);
    WriteRedClut32(256);
    Packet()
        .Ad(gs::FRAME_1, Frame(0x2000 / 32, 8, PSMCT32))
        .Ad(gs::TEX0_1, Tex0(0, 8, PSMT8H, 4, 4, true, 1, kTextureClutBlock, PSMCT32, 0, 0, 1)).Send();
    TexturedSprite(0, 0, 16, 16, 0, 0, 16 * 16, 16 * 16);
    std::vector<uint32_t> expect(256);
    for (uint32_t i = 0; i < 256; ++i) expect[i] = 0x80000000u | i;
    EXPECT_TRUE(RectIs("t8h", PSMCT32, 0x2000, 8, 0, 0, 16, 16, expect));
}

TEST_F(GsTexture, TexaAndTextureFunctions) {
    gs::WritePixel(PSMCT32, kTextureTexBlock, 1, 0, 0, 0xAA000000u); // RGB 0
    gs::WritePixel(PSMCT32, kTextureTexBlock, 1, 1, 0, 0xAA646464u);
    Packet().Ad(gs::TEXA, 0x30 | 1u << 15).Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 1, PSMCT24, 1, 0, true, 1)).Send();
    TexturedSprite(0, 0, 2, 1, 0, 0, 32, 16);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0), 0x00000000u); // AEM: black is transparent
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 1, 0), 0x30646464u);

    struct Case { uint32_t tfx; bool tcc; uint32_t expect; };
    // Fragment (128, 64, 255, 0x40) with texel (100, 100, 100, 0x60).
    const Case cases[] = {
        {0, true, 100 | 50u << 8 | 199u << 16 | 0x30u << 24},
        {0, false, 100 | 50u << 8 | 199u << 16 | 0x40u << 24},
        {1, true, 0x60646464u},
        {1, false, 0x40646464u},
        {2, true, (100 + 0x40) | (50 + 0x40) << 8 | 255u << 16 | (0x60 + 0x40u) << 24},
        {3, true, (100 + 0x40) | (50 + 0x40) << 8 | 255u << 16 | 0x60u << 24},
    };
    gs::WritePixel(PSMCT32, kTextureTexBlock, 1, 0, 0, 0x60646464u);
    for (const auto& c : cases) {
        Packet().Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 1, PSMCT32, 0, 0, c.tcc, c.tfx)).Send();
        TexturedSprite(10, 10, 11, 11, 0, 0, 16, 16, Rgba(128, 64, 255, 0x40));
        EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 10, 10), c.expect) << "tfx " << c.tfx << " tcc " << c.tcc;
    }
}

TEST_F(GsTexture, FixedLodSelectsTheMipLevel) {
    SetUpTwoMipLevels();
    struct Case { int k16; uint32_t mmin; uint32_t expect; };
    const Case cases[] = {{0, 2, 1}, {16, 2, 2}, {6, 2, 1}, {10, 2, 2}, {16, 0, 1}};
    for (const auto& c : cases) {
        uint64_t tex1 = 1 | 1u << 2 | uint64_t(c.mmin) << 6 | uint64_t(uint32_t(c.k16) & 0xFFF) << 32;
        Packet().Ad(gs::TEX1_1, tex1).Send();
        TexturedSprite(0, 0, 4, 4, 0, 0, 128, 128);
        EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 2, 2), 0x80000000u | c.expect) << "K " << c.k16 << " mmin " << c.mmin;
    }
}

TEST_F(GsTexture, AQOfAlmostNothingTakesTheLastMipLevelAndANanQTheFirst) {
    // 1 / Q overflows to infinity: the LOD is past every level, so the last one is drawn.
    SetUpTwoMipLevels();
    struct Case { float q; uint32_t mmin; uint32_t expect; };
    const Case cases[] = {{1e-40f, 2, 2}, {1e-40f, 3, 2}, {1e-40f, 5, 2}, {std::nanf(""), 2, 1}, {1.0f, 2, 1}};
    for (const auto& c : cases) {
        Packet().Ad(gs::TEX1_1, uint64_t(1) << 2 | uint64_t(c.mmin) << 6).Send();
        uint32_t qb;
        std::memcpy(&qb, &c.q, 4);
        Packet().Ad(gs::PRIM, 6 | 0x10)
            .Ad(gs::ST, 0).Ad(gs::RGBAQ, 0x80808080u | uint64_t(qb) << 32).Ad(gs::XYZ2, Xyz(0, 0, 0))
            .Ad(gs::ST, 0).Ad(gs::RGBAQ, 0x80808080u | uint64_t(qb) << 32).Ad(gs::XYZ2, Xyz(4 * 16, 4 * 16, 0))
            .Send();
        EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 2, 2), 0x80000000u | c.expect) << "q " << c.q << " mmin " << c.mmin;
    }
}

TEST_F(GsTexture, PerspectiveTexturingThroughStq) {
    for (uint32_t x = 0; x < 8; ++x) gs::WritePixel(PSMCT32, kTextureTexBlock, 1, x, 0, 0x80000000u | x);
    Packet().Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 1, PSMCT32, 3, 0, true, 1)).Send();
    // S/Q = 0.5 / 1.0 at the left and right of a sprite with Q = 2: texels 0..3 over 8 pixels.
    auto st = [](float s, float t) {
        uint32_t a, b;
        std::memcpy(&a, &s, 4);
        std::memcpy(&b, &t, 4);
        return uint64_t(a) | uint64_t(b) << 32;
    };
    auto rgbaq = [](float q) {
        uint32_t b;
        std::memcpy(&b, &q, 4);
        return 0x80808080u | uint64_t(b) << 32;
    };
    Packet().Ad(gs::PRIM, 6 | 0x10)
        .Ad(gs::ST, st(0.0f, 0.0f)).Ad(gs::RGBAQ, rgbaq(2.0f)).Ad(gs::XYZ2, Xyz(0, 0, 0))
        .Ad(gs::ST, st(1.0f, 0.0f)).Ad(gs::RGBAQ, rgbaq(2.0f)).Ad(gs::XYZ2, Xyz(8 * 16, 16, 0)).Send();
    std::vector<uint32_t> expect(8);
    for (uint32_t x = 0; x < 8; ++x) expect[x] = 0x80000000u | (x / 2);
    EXPECT_TRUE(RectIs("stq", PSMCT32, 0, 8, 0, 0, 8, 1, expect));
}

TEST_F(GsTexture, ClutLoadControl) {
    // A 4-bit texel of index 1; CLUT entry 1 is red 10 at first, then memory changes to red 20.
    gs::WritePixel(PSMT4, kTextureTexBlock, 2, 0, 0, 1);
    auto draw = [](uint32_t cld, uint32_t cbp) {
        Packet().Ad(gs::TEX0_1, Tex0(kTextureTexBlock, 2, PSMT4, 0, 0, true, 1, cbp, PSMCT32, 0, 0, cld)).Send();
        TexturedSprite(0, 0, 1, 1, 0, 0, 16, 16);
        return gs::ReadPixel(PSMCT32, 0, 8, 0, 0) & 0xFF;
    };
    struct Step { uint32_t cld, cbp, memory, expect; };
    const Step steps[] = {
        {1, kTextureClutBlock, 10, 10}, // load
        {0, kTextureClutBlock, 20, 10}, // keep
        {2, kTextureClutBlock, 20, 20}, // load, CBP0 = CBP
        {4, kTextureClutBlock, 30, 20}, // CBP0 is the same: no load
        {4, kTextureClutBlock + 4, 40, 40}, // another CBP: load (entry 1 of the other CLUT holds 40)
        {3, kTextureClutBlock, 50, 50}, // load, CBP1 = CBP
        {5, kTextureClutBlock, 60, 50}, // CBP1 the same: no load
    };
    for (const auto& st : steps) {
        gs::WritePixel(PSMCT32, st.cbp, 1, 1, 0, 0x80000000u | st.memory);
        EXPECT_EQ(draw(st.cld, st.cbp), st.expect) << "cld " << st.cld;
    }
}

} // namespace
