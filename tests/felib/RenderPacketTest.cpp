// The renderer's frame packet: what it sends to the graphics synthesizer for sprites, polygons,
// texture uploads, the movie picture and the display set-up, computed from the primitives' data.
#include "FelibFixture.h"

#include "rle/RleWriter.h"

namespace {

using namespace fetest;

class RenderPacket : public testing::Test {
protected:
    void SetUp() override {
        HeapInit();
        feSentLogReset();
        alphaShift = 0;
        fadeShift = 1;
        pLastUpload = nullptr;
        compressionBuffer = pCompressionBuffer = nullptr;
        felibScreenXOffset = felibScreenYOffset = 0;
        render = new CRender;
        DISPLAY_SETTINGS s = {640, 512, 1, 0};
        ASSERT_TRUE(render->OpenDisplay(&s));
    }
    void TearDown() override { delete render; }

    std::vector<GsWrite> Frame(const std::function<void()>& draw) {
        render->BeginScene();
        draw();
        render->EndScene();
        const u8* p = render->PacketData();
        return ReadChain(std::vector<uint8_t>(p, p + render->PacketSize()));
    }

    // An 8-bit 100 x 50 texture with its own pixels and palette in main memory.
    u32 Texture8(int w = 100, int h = 50) {
        u32 n = render->CreateTexture(w, h, 8);
        CTexture* t = render->GetTexture(n);
        t->m_pImage = static_cast<u8*>(HeapAllocate(t->PlainBytes(), 16));
        std::memset(t->m_pImage, 3, t->PlainBytes());
        std::vector<uint8_t> pal(1024, 200);
        render->AddTexturePalette(n, 0, pal.data(), 256);
        render->LoadTexture(*t);
        return n;
    }

    static FE_SPRITE Sprite(u32 tex, float x0, float y0, float x1, float y1, FE_RGBA c = {128, 64, 32, 128}) {
        FE_SPRITE s{};
        s.x0 = x0, s.y = y0, s.x1 = x1, s.yy = y1;
        s.z = 3.0f;
        s.texID = tex;
        s.colour = c;
        s.u0 = 0, s.v0 = 49, s.u1 = 99, s.v1 = 0;
        return s;
    }

    static uint64_t Xyz(float x, float y, uint32_t z) {
        uint32_t ix = uint32_t(int((x + 1728.0f) * 16.0f)), iy = uint32_t(int((1920.0f + y * 0.5f) * 16.0f));
        return ix | (uint64_t(iy) << 16) | (uint64_t(z) << 32);
    }
    CRender* render = nullptr;
};

TEST_F(RenderPacket, OpenDisplaySetsTheBlendAndThePicturePosition) {
    const auto& rec = feSentLog();
    EXPECT_TRUE(hw::IsPalMode()) << "video mode 0 is PAL";
    ASSERT_FALSE(rec.packets.empty());
    auto first = ReadChain(rec.packets.front());
    ASSERT_EQ(Only(first, GS_TEX1_1).size(), 1u);
    EXPECT_EQ(Only(first, GS_TEX1_1)[0].value, 0x261u);
    EXPECT_EQ(Only(first, GS_ALPHA_1)[0].value, 0x88u | (128ull << 32));
    EXPECT_EQ(CRender::vrampos, 10240);
    // The display position moves with the offset, DX in 12 bits and DY in 11.
    render->ScreenAdjust(-12, 7);
    EXPECT_EQ(render->DBuff()->disp[0].display.DX, uint64_t(felibScreenXPos - 12) & 0xFFF);
    EXPECT_EQ(render->DBuff()->disp[1].display.DY, uint64_t(felibScreenYPos + 7) & 0x7FF);
    // The swap puts the moved position into the display register.
    render->BeginScene();
    render->EndScene();
    render->Present(0, 0, 640, 512);
    EXPECT_EQ(feDisplayDX(hw::Read64(hw::GS_DISPLAY1)), uint64_t(felibScreenXPos - 12) & 0xFFF);
    EXPECT_EQ(feDisplayDY(hw::Read64(hw::GS_DISPLAY2)), uint64_t(felibScreenYPos + 7) & 0x7FF);
    int x = 0, y = 0;
    render->GetScreenAdjust(&x, &y);
    EXPECT_EQ(x, -12);
    EXPECT_EQ(y, 7);
}

TEST_F(RenderPacket, TexturedSpriteWritesItsGeometryAndTexture) {
    u32 n = Texture8();
    CTexture* t = render->GetTexture(n);
    FE_SPRITE s = Sprite(n, 10, 20, 110, 70);
    auto w = Frame([&] { render->DrawSprite(&s); });
    ASSERT_EQ(Only(w, GS_PRIM).size(), 1u);
    EXPECT_EQ(Only(w, GS_PRIM)[0].value, 0x156u);
    uint64_t tex0 = Only(w, GS_TEX0_1)[0].value;
    EXPECT_EQ(tex0 & 0x3FFF, 10240u);
    EXPECT_EQ((tex0 >> 14) & 0x3F, 2u);
    EXPECT_EQ((tex0 >> 20) & 0x3F, 19u);
    EXPECT_EQ((tex0 >> 26) & 0xF, 7u);
    EXPECT_EQ((tex0 >> 30) & 0xF, 6u);
    EXPECT_EQ((tex0 >> 37) & 0x3FFF, 10240u + t->m_uVramBlocks);
    EXPECT_EQ((tex0 >> 61) & 7, 1u);
    EXPECT_EQ(Only(w, GS_RGBAQ)[0].value & 0xFFFFFFFF, 128u | (64u << 8) | (32u << 16) | (128u << 24));
    auto uv = Only(w, GS_UV);
    ASSERT_EQ(uv.size(), 2u);
    EXPECT_EQ(uv[0].value, (0u * 16 + 8) | uint64_t(49 * 16 + 8) << 16);
    EXPECT_EQ(uv[1].value, (99u * 16 + 9) | uint64_t(0 * 16 + 9) << 16);
    auto xyz = Only(w, GS_XYZ2);
    ASSERT_EQ(xyz.size(), 2u);
    EXPECT_EQ(xyz[0].value, Xyz(10, 20, 3));
    EXPECT_EQ(xyz[1].value, Xyz(110, 70, 3));
    // The image and its palette went to video memory first.
    auto images = Only(w, 0x100);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].value, hw::ToGuest(t->m_pImage));
    EXPECT_EQ(images[0].qwc, 512u);
    EXPECT_EQ(images[1].qwc, 64u);
    auto blit = Only(w, hw::gs::BITBLTBUF);
    EXPECT_EQ((blit[0].value >> 32) & 0x3FFF, 10240u);
    EXPECT_EQ((blit[1].value >> 32) & 0x3FFF, 10240u + t->m_uVramBlocks);
}

TEST_F(RenderPacket, UntexturedFadedAndHiddenSprites) {
    u32 n = Texture8();
    FE_SPRITE none = Sprite(0xFFFF, 0, 0, 8, 8, {200, 100, 50, 90});
    auto w = Frame([&] { render->DrawSprite(&none); });
    EXPECT_EQ(Only(w, GS_PRIM)[0].value, 0x44u);
    EXPECT_EQ(Only(w, GS_XYZ2).size(), 4u);
    EXPECT_EQ(Only(w, GS_RGBAQ)[0].value & 0xFFFFFFFF, 200u | (100u << 8) | (50u << 16) | (90u << 24));

    // Controller removed: textured sprites at a quarter, polygons unchanged.
    fadeShift = 4;
    FE_SPRITE s = Sprite(n, 0, 0, 8, 8, {128, 64, 32, 128});
    POLY q{};
    q.texID = n;
    q.colour = {128, 64, 32, 128};
    w = Frame([&] {
        render->DrawSprite(&s);
        render->DrawPoly(&q);
    });
    auto rgba = Only(w, GS_RGBAQ);
    ASSERT_EQ(rgba.size(), 2u);
    EXPECT_EQ(rgba[0].value & 0xFFFFFF, 32u | (16u << 8) | (8u << 16));
    EXPECT_EQ(rgba[1].value & 0xFFFFFF, 128u | (64u << 8) | (32u << 16));
    EXPECT_EQ(Only(w, GS_PRIM)[1].value, 0x154u);
    fadeShift = 1;

    // A fade value that reaches the alpha hides the sprite; the rest of the alpha survives.
    alphaShift = 128;
    w = Frame([&] { render->DrawSprite(&s); });
    EXPECT_TRUE(Only(w, GS_PRIM).empty());
    alphaShift = 100;
    w = Frame([&] { render->DrawSprite(&s); });
    EXPECT_EQ((Only(w, GS_RGBAQ)[0].value >> 24) & 0xFF, 28u);
}

TEST_F(RenderPacket, SameTextureUploadsOnceDifferentOnesAgain) {
    u32 a = Texture8(), b = Texture8(64, 64);
    FE_SPRITE sa = Sprite(a, 0, 0, 10, 10), sb = Sprite(b, 0, 0, 10, 10);
    auto w = Frame([&] {
        render->DrawSprite(&sa);
        render->DrawSprite(&sa);
        render->DrawSprite(&sb);
        render->DrawSprite(&sa);
    });
    EXPECT_EQ(Only(w, GS_PRIM).size(), 4u);
    EXPECT_EQ(Only(w, 0x100).size(), 6u) << "three uploads of image and palette";
    EXPECT_EQ(Only(w, GS_TEXFLUSH).size(), 3u);
}

TEST_F(RenderPacket, CodedTexturesDecodeIntoTheRing) {
    ASSERT_TRUE(AllocateDecompressionBuffer());
    u32 n = render->CreateTexture(64, 64, 32);
    CTexture* t = render->GetTexture(n);
    std::vector<uint8_t> plain(t->PlainBytes());
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i / 64);
    auto coded = kvrle::EncodeRGBA(plain.data(), plain.size());
    t->m_pImage = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(coded.size()), 16));
    std::memcpy(t->m_pImage, coded.data(), coded.size());
    t->m_uCodedSize = static_cast<u32>(coded.size());
    render->LoadTexture(*t);
    FE_SPRITE s = Sprite(n, 0, 0, 64, 64);
    auto w = Frame([&] { render->DrawSprite(&s); });
    ASSERT_EQ(t->m_pDecoded, compressionBuffer);
    EXPECT_EQ(std::memcmp(t->m_pDecoded, plain.data(), plain.size()), 0);
    EXPECT_EQ(Only(w, 0x100)[0].value, hw::ToGuest(compressionBuffer));
    EXPECT_EQ(pCompressionBuffer, compressionBuffer + plain.size());

    // Near the end of the ring the next image starts over, and the copy it overwrites is forgotten.
    pLastUpload = nullptr;
    u32 m = render->CreateTexture(64, 64, 32);
    CTexture* u = render->GetTexture(m);
    u->m_pImage = t->m_pImage;
    u->m_uCodedSize = t->m_uCodedSize;
    render->LoadTexture(*u);
    pCompressionBuffer = compressionBuffer + FE_DECOMPRESSION_BUFFER_SIZE - 100;
    FE_SPRITE su = Sprite(m, 0, 0, 64, 64);
    Frame([&] { render->DrawSprite(&su); });
    EXPECT_EQ(u->m_pDecoded, compressionBuffer);
    EXPECT_EQ(t->m_pDecoded, nullptr);

    // A coded image whose total is wrong is not uploaded; the sprite draws untextured.
    pLastUpload = nullptr;
    u->m_pDecoded = nullptr;
    u->m_uCodedSize = t->m_uCodedSize - 3;
    testing::internal::CaptureStdout();
    w = Frame([&] { render->DrawSprite(&su); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[FELIB] UploadTexture : Decompression Error , aborting \n");
    EXPECT_TRUE(Only(w, 0x100).empty());
    EXPECT_EQ(Only(w, GS_PRIM)[0].value, 0x44u);

    // A failed decode may have written anywhere in its image's room, the four planes being
    // interleaved: an image with more pixels than its texture fills the room through its first
    // plane and stops there, having counted a quarter of it. A copy in the rest of the room is
    // forgotten too, so it is decoded again rather than drawn damaged.
    pLastUpload = nullptr;
    t->m_pDecoded = nullptr;
    pCompressionBuffer = compressionBuffer + plain.size() / 2;
    Frame([&] { render->DrawSprite(&s); });
    ASSERT_EQ(t->m_pDecoded, compressionBuffer + plain.size() / 2);
    plain.resize(plain.size() + 256, 9);
    const auto longer = kvrle::EncodeRGBA(plain.data(), plain.size());
    u->m_pImage = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(longer.size()), 16));
    std::memcpy(u->m_pImage, longer.data(), longer.size());
    u->m_uCodedSize = static_cast<u32>(longer.size());
    pLastUpload = nullptr;
    pCompressionBuffer = compressionBuffer + FE_DECOMPRESSION_BUFFER_SIZE - 100;
    testing::internal::CaptureStdout();
    w = Frame([&] { render->DrawSprite(&su); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[FELIB] UploadTexture : Decompression Error , aborting \n");
    EXPECT_TRUE(Only(w, 0x100).empty());
    EXPECT_EQ(t->m_pDecoded, nullptr);
}

TEST_F(RenderPacket, MovieSpriteReadsTheMoviePicture) {
    auto w = Frame([&] { render->ShowMovie(true, 0, 0, 0, 0); });
    uint64_t tex0 = Only(w, GS_TEX0_1)[0].value;
    EXPECT_EQ(tex0 & 0x3FFF, 11904u);
    EXPECT_EQ((tex0 >> 14) & 0x3F, 10u);
    EXPECT_EQ((tex0 >> 26) & 0xF, 10u);
    EXPECT_EQ((tex0 >> 30) & 0xF, 9u);
    auto xyz = Only(w, GS_XYZ2);
    EXPECT_EQ(xyz[0].value, Xyz(0, 32, 0));
    EXPECT_EQ(xyz[1].value, Xyz(640, 480, 0));
    EXPECT_EQ(Only(w, GS_UV)[1].value, (639u * 16 + 9) | uint64_t(447 * 16 + 9) << 16);
}

TEST_F(RenderPacket, PresentSendsTheFramePacket) {
    size_t before = feSentLog().packets.size();
    int swaps = feSentLog().swaps;
    FE_SPRITE s = Sprite(0xFFFF, 0, 0, 5, 5);
    render->BeginScene();
    render->DrawSprite(&s);
    render->EndScene();
    render->Present(0, 0, 640, 512);
    EXPECT_EQ(feSentLog().swaps, swaps + 1);
    ASSERT_EQ(feSentLog().packets.size(), std::min<size_t>(before + 1, 8));
    EXPECT_EQ(Only(ReadChain(feSentLog().packets.back()), GS_PRIM).size(), 1u);
}

using RenderPacketDeathTest = RenderPacket;
TEST_F(RenderPacketDeathTest, OverfullFrameStopsTheProgram) {
    FE_SPRITE s = Sprite(0xFFFF, 0, 0, 5, 5);
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the message goes to the console
            render->BeginScene();
            for (int i = 0; i < 1000; ++i) render->DrawSprite(&s);
            render->EndScene();
        },
        "WARNING: Exceeded VIF packet size!");
}

} // namespace

namespace {
// A 4-bit 128 x 32 image covers twelve blocks of its page, not the eight its record counts: its
// palette must land behind all of them, or the upload overwrites the image's own texels.
TEST_F(RenderPacket, FourBitImageSurvivesItsPaletteInVideoMemory) {
    u32 n = render->CreateTexture(128, 32, 4);
    CTexture* t = render->GetTexture(n);
    t->m_pImage = static_cast<u8*>(HeapAllocate(t->PlainBytes(), 16));
    auto texel = [](unsigned x, unsigned y) { return (x * 3 + y * 5 + 1) & 15u; };
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 128; x += 2) t->m_pImage[y * 64 + x / 2] = u8(texel(x, y) | texel(x + 1, y) << 4);
    std::vector<uint8_t> pal(64, 0xEE);
    render->AddTexturePalette(n, 0, pal.data(), 16);
    render->LoadTexture(*t);
    FE_SPRITE s = Sprite(n, 0, 0, 128, 32);
    render->BeginScene();
    render->DrawSprite(&s);
    render->EndScene();
    render->Present(0, 0, 640, 512);
    unsigned bad = 0;
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 128; ++x) bad += hw::gs::ReadPixel(0x14, t->m_uTbp, t->m_uTbw, x, y) != texel(x, y);
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(hw::gs::ReadPixel(0, t->m_uCbp[0], 1, 0, 0), 0x77EEEEEEu) << "the palette is there too, alpha halved";
}
} // namespace
