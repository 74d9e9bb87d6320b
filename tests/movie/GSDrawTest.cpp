// The movie display's drawing interface (what subtitles draw through): its register-list
// packets bit for bit, the packet space that no amount of drawing overflows, and a box drawn
// over the picture on screen.
#include "MovieFixture.h"

#include "mpic/PicEncoder.h"

using namespace movietest;

namespace {

class GSDrawTest : public MovieHardware {
protected:
    void SetUp() override {
        MovieHardware::SetUp();
        d = new GSDisp(GSDisp::MODE_PAL);
        d->setBuffer(0);
    }
    void TearDown() override { delete d; }
    // The quadwords appended since setBuffer.
    std::vector<std::array<uint64_t, 2>> Appended() const {
        std::vector<std::array<uint64_t, 2>> out;
        for (GSQword* q = d->pBufferBase; q < d->pBuffer; ++q) out.push_back({(*q)[0], (*q)[1]});
        return out;
    }
    GSDisp* d = nullptr;
};

CGSTexture Texture() {
    CGSTexture t{};
    t.tbp = 0x2800;
    t.tbw = 4;
    t.tpsm = 20; // 4-bit
    t.tw = 8;
    t.th = 8;
    t.cbp[0] = 0x2900;
    t.cbp[1] = 0x2904;
    t.cpsm = 0;
    t.csm = 0;
    return t;
}

// Each call's packet: a CNT tag over one register-list GIF loop (EOP), values in register order;
// coordinates pixel x 16, texels x 16 + 8.
TEST_F(GSDrawTest, PacketsOfEachDrawingCall) {
    CGSTexture t = Texture();
    SUBSPRITE s{10.0f, 20.5f, 26.0f, 36.0f, 1, 1, {0x10, 0x20, 0x30, 0x40}, 2.0f, 3.0f, 18.0f, 19.0f};
    const uint64_t tex0 = 0x2800ull | 4ull << 14 | 20ull << 20 | 8ull << 26 | 8ull << 30 | 1ull << 34 |
                          0x2904ull << 37 | 1ull << 61;
    const uint64_t colour = 0x40302010;
    d->drawSprite(&s, &t);
    d->drawSprite(&s, nullptr);
    d->setAlpha(true);
    d->setAlpha(false);
    SUBPOLY q{0, 0, 16, 0, 0, 16, 16, 16, 1, 0, {1, 2, 3, 4}, 0, 0, 15, 0, 0, 15, 15, 15};
    d->drawPoly(&q, &t);
    const std::vector<std::array<uint64_t, 2>> expect = {
        // Textured sprite: PRIM, TEX0_1, RGBAQ, UV, XYZ2, UV, XYZ2, NOP.
        {0x10000005, 0}, {0x8000000000008001ull | 1ull << 58, 0xF5353160},
        {0x156, tex0}, {colour, 40 | 56 << 16}, {160 | 328 << 16, 296 | 312 << 16}, {416 | 576 << 16, 0},
        // Untextured: a triangle strip PRIM 0x144, RGBAQ, four corners.
        {0x10000004, 0}, {0x6000000000008001ull | 1ull << 58, 0x555510},
        {0x144, colour}, {160 | 328 << 16, 416 | 328 << 16}, {160 | 576 << 16, 416 | 576 << 16},
        // Alpha on: TEX1 0x261, TEST alpha not 0, ALPHA (Cs - Cd) As + Cd; off: TEX1, TEST 0.
        {0x10000004, 0}, {0x1000000000008003ull, 0x0E}, {0x261, 0x14}, {0xF, 0x47}, {0x44, 0x42},
        {0x10000003, 0}, {0x1000000000008002ull, 0x0E}, {0x261, 0x14}, {0, 0x47},
        // Textured quadrilateral, palette 0: PRIM 0x154, TEX0, RGBAQ, UV/XYZ2 x 4, NOP.
        {0x10000007, 0}, {0xC000000000008001ull | 1ull << 58, 0xF53535353160ull},
        {0x154, (tex0 & ~(0x3FFFull << 37)) | 0x2900ull << 37}, {0x04030201, 8 | 8 << 16},
        {0, 248 | 8 << 16}, {256, 8 | 248 << 16}, {256 << 16, 248 | 248 << 16}, {256 | 256 << 16, 0},
    };
    const auto got = Appended();
    ASSERT_EQ(got.size(), expect.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i][0], expect[i][0]) << "quadword " << i;
        EXPECT_EQ(got[i][1], expect[i][1]) << "quadword " << i;
    }
}

// A texture upload: registers, the image, then each palette present; with neither, nothing.
TEST_F(GSDrawTest, TextureUploads) {
    CGSTexture none = Texture();
    d->uploadTexture(&none);
    EXPECT_TRUE(Appended().empty());

    CGSTexture t = Texture();
    t.pImage = static_cast<uint8_t*>(HeapAllocateZeroed(256 * 256 / 2, 16));
    t.aWidth = 256;
    t.aHeight = 256;
    t.tSize = 256 * 256 / 2 / 16;
    t.pPalette[1] = static_cast<uint32_t*>(HeapAllocateZeroed(64, 16));
    t.cbw = 1;
    t.cw = 8;
    t.ch = 2;
    d->uploadTexture(&t);
    const auto got = Appended();
    ASSERT_EQ(got.size(), 18u);
    EXPECT_EQ(got[2][0], 0x2800ull << 32 | 4ull << 48 | 20ull << 56); // BITBLTBUF to the page
    EXPECT_EQ(got[3][0], 256ull | 256ull << 32);                       // TRXREG
    EXPECT_EQ(got[6][1], 0x3Fu);                                        // TEXFLUSH
    EXPECT_EQ(got[7][0], 0x0800000000008000ull | 2048);                 // IMAGE of the page, EOP
    EXPECT_EQ(got[8][0], 0x30000000ull | 2048 | uint64_t(hw::ToGuest(t.pImage)) << 32);
    EXPECT_EQ(got[11][0], 0x2904ull << 32 | 1ull << 48);                // palette 1, 32-bit
    EXPECT_EQ(got[12][0], 8ull | 2ull << 32);
    EXPECT_EQ(got[17][0], 0x30000000ull | 4 | uint64_t(hw::ToGuest(t.pPalette[1])) << 32);
}

// Twelve lines of long subtitles would need far more than a buffer's 16,128 bytes: drawing
// stops at the end of the space, keeps room for the END tag, counts what it dropped, and the
// half's packets still end inside it.
TEST_F(GSDrawTest, PacketSpaceIsNeverOverrun) {
    CGSTexture t = Texture();
    SUBSPRITE s{0, 0, 8, 8, 1, 0, {255, 255, 255, 128}, 0, 0, 8, 8};
    SUBPOLY italic{0, 0, 8, 0, 0, 8, 8, 8, 1, 0, {255, 255, 255, 128}, 0, 0, 8, 0, 0, 8, 8, 8};
    GSQword* const end = d->pBufferBase + GSDisp::PACKET_SPACE_QW;
    const GSQword next = {(*end)[0], (*end)[1]}; // the other half's first quadword
    for (int line = 0; line < 12; ++line)
        for (int glyph = 0; glyph < 63; ++glyph) {
            if (line % 2) d->drawPoly(&italic, &t);
            else d->drawSprite(&s, &t);
        }
    d->terminateBuffer();
    EXPECT_LE(d->pBuffer, end);
    EXPECT_EQ((*(d->pBuffer - 1))[0], 0x70000000ull);
    EXPECT_EQ((*end)[0], next[0]);
    EXPECT_EQ((*end)[1], next[1]);
    // 1,007 quadwords usable: 63 upright glyphs (6 each), 63 italic ones (8 each), then 20
    // upright ones fit; the other 610 of the 756 are dropped.
    EXPECT_EQ(d->droppedPackets(), 610);
    EXPECT_EQ(d->pBuffer, d->pBufferBase + 63 * 6 + 63 * 8 + 20 * 6 + 1);
}

// A shaded box drawn into the packet space of the buffer being drawn shows over the picture.
TEST_F(GSDrawTest, BoxDrawnOverTheMoviePicture) {
    const Image src = Blocks(4, 3, {0x2040C0});
    const auto bytes = mpic::EncodePicture(src.rgba.data(), src.rgba.size(), 64, 48, mpic::PicDesc{});
    ASSERT_TRUE(d->init("MOVIES\\TEST.XAV", nullptr, 64, 48));
    auto* dec = new IPUDecoder(64, 48);
    sceIpuRGB32* mb = MacroblockBuffer();
    char* chunk = Guest(bytes);
    for (int shown = 0; shown < 2; ++shown) {
        d->setBuffer(d->drawid);
        d->setAlpha(false);
        SUBSPRITE box{200, 400, 440, 460, 0xFFFFFFFFu, 0, {250, 250, 20, 128}, 0, 0, 0, 0};
        d->drawSprite(&box, nullptr);
        d->terminateBuffer();
        ASSERT_TRUE(dec->input(chunk, int(bytes.size()), 1));
        ASSERT_TRUE(dec->decode(d, mb));
        d->display(false, 1);
    }
    const hw::gs::Picture screen = hw::gs::DisplayedPicture();
    auto at = [&](int x, int y) { return screen.rgba[size_t(y) * size_t(screen.width) + size_t(x)]; };
    const uint32_t inBox = at(320, 430), outside = at(320, 300);
    EXPECT_NEAR(int(inBox & 0xFF), 250, 3);
    EXPECT_NEAR(int(inBox >> 16 & 0xFF), 20, 3);
    EXPECT_NEAR(int(outside & 0xFF), 0x20, 6);
    EXPECT_NEAR(int(outside >> 16 & 0xFF), 0xC0, 6);
    delete dec;
}

} // namespace
