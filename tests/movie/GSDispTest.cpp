// The movie display on the host GS: video-memory layout by video standard, the letterbox, the
// sizes it refuses, its packets bit for bit, and a decoded picture reaching the screen.
#include "MovieFixture.h"

#include "backend/Png.h"
#include "hw/gslayout.h"

#include <cstdlib>
#include "mpic/PicEncoder.h"

using namespace movietest;

namespace {

class GSDispTest : public MovieHardware {};

// PAL's 512-line buffers put the second buffer, the font and the picture area further up
// than NTSC's 448-line ones.
TEST_F(GSDispTest, VideoMemoryLayoutFollowsTheVideoStandard) {
    struct Case {
        int mode, maxHeight;
        unsigned secondPage, fontbp, dbp;
    };
    const Case cases[] = {{GSDisp::MODE_PAL, 512, 160, 10240, 10752}, {GSDisp::MODE_NTSC, 448, 140, 8960, 9472}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto* d = new GSDisp(c.mode);
        EXPECT_EQ(d->MAX_HEIGHT, c.maxHeight);
        EXPECT_EQ(d->db.disp[0].dispfb.FBP, c.secondPage);
        EXPECT_EQ(d->db.draw1.frame1.FBP, c.secondPage);
        EXPECT_EQ(d->db.disp[1].dispfb.FBP, 0u);
        EXPECT_EQ(d->fontbp, c.fontbp);
        EXPECT_EQ(d->dbp, c.dbp);
        EXPECT_EQ(d->video_height, unsigned(c.maxHeight));
        delete d;
    }
}

// Shown height = height x 448 / min(3 x width / 4, 448), + 64 on PAL; centred. A picture
// narrower than 4:3 would reach past the display: it fills the height instead.
TEST(GSDispLetterbox, ShownHeightAndTop) {
    struct Case {
        int maxHeight, width, height, shown, top;
    };
    const Case cases[] = {
        {512, 640, 448, 512, 0}, {448, 640, 448, 448, 0},   {512, 640, 352, 416, 48},
        {448, 640, 352, 352, 48}, {512, 320, 240, 512, 0},  {512, 640, 256, 320, 96},
        {512, 64, 64, 512, 0},    {448, 16, 448, 448, 0},
        // Too narrow for any 4:3 width (three quarters of it is 0): the height, not a division by 0.
        {512, 1, 32, 512, 0},     {448, 1, 448, 448, 0},    {512, 0, 16, 512, 0},    {512, 2, 16, 512, 0},
    };
    for (const Case& c : cases) {
        int shown = -1, top = -1;
        GSDisp::letterbox(c.maxHeight, c.width, c.height, &shown, &top);
        EXPECT_EQ(shown, c.shown) << c.width << "x" << c.height << " on " << c.maxHeight;
        EXPECT_EQ(top, c.top) << c.width << "x" << c.height << " on " << c.maxHeight;
    }
}

// Pictures the picture area cannot hold are refused and leave the display as it was.
TEST_F(GSDispTest, InitRefusesPicturesThatDoNotFit) {
    struct Case {
        int mode, width, height;
        bool ok;
    };
    const Case cases[] = {
        {GSDisp::MODE_PAL, 640, 512, true},  {GSDisp::MODE_PAL, 16, 16, true},   {GSDisp::MODE_PAL, 15, 448, false},
        {GSDisp::MODE_PAL, 1, 448, false},   {GSDisp::MODE_PAL, 641, 448, false}, {GSDisp::MODE_PAL, 640, 513, false},
        {GSDisp::MODE_NTSC, 640, 449, false}, {GSDisp::MODE_NTSC, 640, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto* d = new GSDisp(c.mode);
        EXPECT_EQ(d->init("MOVIES\\TEST.XAV", nullptr, c.width, c.height), c.ok);
        EXPECT_EQ(d->video_width, c.ok ? unsigned(c.width) : 640u);
        delete d;
    }
}

// The macroblock upload chain: CNT (GIF A+D: BITBLTBUF to the picture area, 640 wide, 32-bit;
// TRXREG 16 x 16), CNT (GIF A+D: TRXPOS at 16x, 16y; TRXDIR host to local; IMAGE tag of 64
// quadwords, EOP
// only on the last), REF of the macroblock, END. The macroblock lands where it should.
TEST_F(GSDispTest, MacroblockUploadChain) {
    auto* d = new GSDisp(GSDisp::MODE_PAL);
    sceIpuRGB32* mb = MacroblockBuffer();
    for (int i = 0; i < 256; ++i) {
        mb->c[i * 4 + 0] = uint8_t(i);
        mb->c[i * 4 + 1] = uint8_t(255 - i);
        mb->c[i * 4 + 2] = 0x55;
        mb->c[i * 4 + 3] = 0x80;
    }
    const uint64_t ref = 0x30000040ull | uint64_t(hw::ToGuest(mb)) << 32;
    for (int last = 0; last < 2; ++last) {
        d->send_mb(mb, 2, 3, last);
        const uint64_t expect[11][2] = {
            {0x0000000010000003ull, 0},    {0x1000000000000002ull, 0x0E},
            {0x000A2A0000000000ull, 0x50}, {0x0000001000000010ull, 0x52},
            {0x0000000010000004ull, 0},    {0x1000000000000002ull, 0x0E},
            {0x0030002000000000ull, 0x51}, {0, 0x53},
            {0x0800000000000040ull | (last ? 0x8000ull : 0), 0},
            {ref, 0},                      {0x0000000070000000ull, 0},
        };
        for (int q = 0; q < 11; ++q) {
            EXPECT_EQ(d->mb_tag[q][0], expect[q][0]) << "quadword " << q;
            EXPECT_EQ(d->mb_tag[q][1], expect[q][1]) << "quadword " << q;
        }
    }
    for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 16; x += 5)
            EXPECT_EQ(hw::gs::ReadPixel(gslayout::PSMCT32, d->dbp, 10, 32 + unsigned(x), 48 + unsigned(y)),
                      0x80550000u | uint32_t(255 - (y * 16 + x)) << 8 | uint32_t(y * 16 + x));
    delete d;
}

// The picture chain of a 640 x 352 movie on PAL: 15 quadwords of A+D behind a CNT tag, the
// sprite from (0, 48) to (640, 464) sampling texel centres of the 640 x 352 picture, then END,
// which is where the buffer's subtitle packets begin.
TEST_F(GSDispTest, PictureChainForALetterboxedMovie) {
    auto* d = new GSDisp(GSDisp::MODE_PAL);
    ASSERT_TRUE(d->init("MOVIES\\TEST.XAV", nullptr, 640, 352));
    const uint64_t tex0 = 0x2A00ull | 10ull << 14 | 10ull << 26 | 10ull << 30 | 1ull << 34 | 1ull << 35;
    const uint64_t expect[17][2] = {
        {0x000000001000000Full, 0},
        {0x100000000000800Eull, 0x0E},
        {0, 0x18},                            // XYOFFSET_1
        {0x0000000100000180ull, 0x4E},        // ZBUF_1 page 0x180, writes masked
        {1, 0x1A},                            // PRMODECONT
        {0, 0x3F},                            // TEXFLUSH
        {0x30002, 0x47},                      // TEST_1
        {0, 0x08},                            // CLAMP_1
        {tex0, 0x06},                         // TEX0_1
        {0x61, 0x14},                         // TEX1_1
        {0x20, 0x42},                         // ALPHA_1
        {0x116, 0x00},                        // PRIM
        {8 | 8 << 16, 0x03},                  // UV (0.5, 0.5)
        {0ull | (48ull * 16) << 16, 0x05},    // XYZ2 (0, 48)
        {(640ull * 16 - 8) | (352ull * 16 - 8) << 16, 0x03},
        {(640ull * 16) | (464ull * 16) << 16, 0x05},
        {0x0000000070000000ull, 0},           // END
    };
    EXPECT_EQ(d->pBuf[0], d->draw_tags[0] + 16);
    EXPECT_EQ(d->pBuf[1], d->draw_tags[1] + 16);
    for (int half = 0; half < 2; ++half)
        for (int q = 0; q < 17; ++q) {
            EXPECT_EQ(d->draw_tags[half][q][0], expect[q][0]) << "half " << half << " quadword " << q;
            EXPECT_EQ(d->draw_tags[half][q][1], expect[q][1]) << "half " << half << " quadword " << q;
        }
    delete d;
}

// A 64 x 48 movie of twelve coloured blocks, decoded and shown twice on PAL: it fills the
// 640 x 512 screen (4:3 with PAL's 64 extra lines), each block's centre in its source colour;
// the uploads take no virtual time, the drawing buffer alternates and each picture waits one
// vertical blank.
TEST_F(GSDispTest, DecodedPictureFillsTheScreen) {
    std::vector<uint32_t> colours;
    for (int i = 0; i < 12; ++i) colours.push_back(0x183050u + uint32_t(i) * 0x130B07u * 3 % 0xB0B0B0u);
    const Image src = Blocks(4, 3, colours);
    const auto bytes = mpic::EncodePicture(src.rgba.data(), src.rgba.size(), 64, 48, mpic::PicDesc{});
    auto* d = new GSDisp(GSDisp::MODE_PAL);
    ASSERT_TRUE(d->init("MOVIES\\TEST.XAV", nullptr, 64, 48));
    auto* dec = new IPUDecoder(64, 48);
    sceIpuRGB32* mb = MacroblockBuffer();
    char* chunk = Guest(bytes);
    for (int shown = 0; shown < 2; ++shown) {
        ASSERT_TRUE(dec->input(chunk, int(bytes.size()), 1));
        const uint64_t before = hw::VBlankCount();
        ASSERT_TRUE(dec->decode(d, mb));
        EXPECT_EQ(hw::VBlankCount(), before) << "uploading the macroblocks took virtual time";
        const int drawid = d->drawid;
        const uint64_t blanks = hw::VBlankCount();
        d->display(true, 1);
        EXPECT_EQ(d->drawid, 1 - drawid);
        EXPECT_EQ(hw::VBlankCount(), blanks + 1);
    }
    EXPECT_EQ(d->iFrame, 2);
    const hw::gs::Picture screen = hw::gs::DisplayedPicture();
    if (const char* dump = std::getenv("KV_MOVIE_DUMP")) backend::WritePng(dump, screen.width, screen.height, screen.rgba);
    for (int i = 0; i < 12; ++i) {
        const int x = (i % 4) * 160 + 80, y = (i / 4) * 512 / 3 + 256 / 3;
        const uint32_t px = screen.rgba[size_t(y) * size_t(screen.width) + size_t(x)];
        SCOPED_TRACE("block " + std::to_string(i));
        EXPECT_NEAR(int(px & 0xFF), int(colours[size_t(i)] >> 16 & 0xFF), 6);
        EXPECT_NEAR(int(px >> 8 & 0xFF), int(colours[size_t(i)] >> 8 & 0xFF), 6);
        EXPECT_NEAR(int(px >> 16 & 0xFF), int(colours[size_t(i)] & 0xFF), 6);
    }
    delete dec;
    delete d;
}

} // namespace

#include "System/FileName.h"

namespace {

// A movie's subtitle file: the disc prefix dropped, upper-cased, cut at ".XAV", ".SBN" added;
// music streams have none, and a name too long for the record finds none.
TEST(GSDispSubtitles, SubtitleFileOfAStream) {
    SetFilePrefix("cdrom0:\\");
    struct Case {
        const char* stream;
        const char* sbn; // null: none
    };
    const std::string longName = "cdrom0:\\MOVIES\\" + std::string(60, 'A') + ".XAV;1";
    const Case cases[] = {
        {"cdrom0:\\movies\\intro.xav;1", "MOVIES\\INTRO.SBN"},
        {"cdrom0:\\MOVIES\\LICENSE.XAV;1", "MOVIES\\LICENSE.SBN"},
        {"MOVIES\\OUTRO.XAV", "MOVIES\\OUTRO.SBN"},
        {"cdrom0:\\movies\\flybys\\flyby03.xav;1", "MOVIES\\FLYBYS\\FLYBY03.SBN"},
        {"cdrom0:\\AUDIO\\LONDON.XAV;1", nullptr},
        {"cdrom0:\\audio\\london.xav;1", nullptr},
        {longName.c_str(), nullptr},
    };
    for (const Case& c : cases) {
        char out[64] = "unchanged";
        EXPECT_EQ(GSDisp::subtitleName(c.stream, out, sizeof out), c.sbn != nullptr) << c.stream;
        if (c.sbn) {
            EXPECT_STREQ(out, c.sbn);
        }
    }
}

} // namespace
