// Host-to-local uploads through DMA channel 2 chains, local-to-host read-back through channel 1,
// the displayed picture, and run-to-run determinism.
#include "GsTestUtil.h"

#include "hw/registers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace gstest;
namespace gs = hw::gs;

namespace {

// A quadword buffer in main memory for chains and packets.
struct Chain {
    uint8_t* base;
    uint32_t guest;
    size_t used = 0;
    explicit Chain(uint32_t bytes) {
        base = static_cast<uint8_t*>(hw::StaticAlloc(bytes, 16, "gs test chain"));
        guest = hw::ToGuest(base);
    }
    uint32_t Here() const { return guest + uint32_t(used); }
    uint32_t Add(const void* data, size_t bytes) {
        uint32_t at = Here();
        std::memcpy(base + used, data, bytes);
        used += (bytes + 15) & ~size_t(15);
        return at;
    }
    uint32_t Tag(uint32_t id, uint32_t qwc, uint32_t addr, uint32_t code0 = 0, uint32_t code1 = 0) {
        uint32_t t[4] = {qwc | id << 28, addr, code0, code1};
        return Add(t, 16);
    }
};

class GsTransfer : public ::testing::Test {
protected:
    void SetUp() override { ResetAndSetUp(); }
};

TEST_F(GsTransfer, ChainOnChannel2UploadsAnImageAndStopsAtEnd) {
    Chain c(4096);
    std::vector<uint32_t> pixels(16 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 0x01020304u);
    uint32_t pix = c.Add(pixels.data(), pixels.size() * 4);
    auto setup = Packet()
                     .Ad(gs::BITBLTBUF, uint64_t(0x2A80) << 32 | uint64_t(1) << 48 | uint64_t(PSMCT32) << 56)
                     .Ad(gs::TRXPOS, uint64_t(3) << 32 | uint64_t(5) << 48)
                     .Ad(gs::TRXREG, 16 | uint64_t(4) << 32)
                     .Ad(gs::TRXDIR, 0)
                     .Build();
    uint64_t imageTag[2] = {GifTag(16, true, 2, 0), 0};
    uint32_t start = c.Here();
    c.Tag(1, uint32_t(setup.size() / 2 + 1), 0); // CNT: the packet and the IMAGE tag follow
    c.Add(setup.data(), setup.size() * 8);
    c.Add(imageTag, 16);
    c.Tag(3, 16, pix);     // REF: the pixels
    uint32_t end = c.Tag(7, 0, 0x1234); // END
    hw::Write32(hw::D2_QWC, 0);
    hw::Write32(hw::D2_TADR, start);
    hw::Write32(hw::D2_CHCR, 0x105);
    EXPECT_TRUE(hw::dmac::ChannelRunning(2)); // runs in the hardware step, not at the write
    RunHardware();
    EXPECT_FALSE(hw::dmac::ChannelRunning(2));
    EXPECT_EQ(hw::Read32(hw::D2_TADR), end);
    EXPECT_TRUE(hw::Read32(hw::D_STAT) & 4);
    hw::Write32(hw::D_STAT, 4);
    EXPECT_FALSE(hw::Read32(hw::D_STAT) & 4);
    EXPECT_TRUE(RectIs("upload", PSMCT32, 0x2A80, 1, 3, 5, 16, 4, pixels));
}

TEST_F(GsTransfer, CallRetRefeAndTheStopAddress) {
    Chain c(4096);
    auto a = Packet().Ad(gs::RGBAQ, Rgba(1, 2, 3, 4)).Build();
    auto b = Packet().Ad(gs::PRIM, 6).Ad(gs::XYZ2, Xyz(0, 0, 0)).Ad(gs::XYZ2, Xyz(16, 16, 0)).Build();
    uint32_t bData = c.Add(b.data(), b.size() * 8);
    // Callee: RET with the colour packet.
    uint32_t callee = c.Tag(6, uint32_t(a.size() / 2), 0);
    c.Add(a.data(), a.size() * 8);
    uint32_t start = c.Tag(5, 0, callee);       // CALL
    uint32_t refe = c.Tag(0, uint32_t(b.size() / 2), bData); // REFE: the sprite, then stop
    hw::Write32(hw::D2_TADR, start);
    hw::Write32(hw::D2_CHCR, 0x105);
    RunHardware();
    EXPECT_FALSE(hw::dmac::ChannelRunning(2));
    EXPECT_EQ(hw::Read32(hw::D2_TADR), refe + 16); // one quadword past the REFE tag
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0), 0x04030201u);

    // A tag outside main memory stops the channel with an error instead of crashing.
    hw::Write32(hw::D2_TADR, 0xFFFFFF0);
    hw::Write32(hw::D2_CHCR, 0x105);
    RunHardware();
    EXPECT_FALSE(hw::dmac::ChannelRunning(2));
    EXPECT_FALSE(hw::dmac::ChannelError(2).empty());
}

TEST_F(GsTransfer, ReadBackThroughChannel1GivesTheDisplayBufferBytes) {
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 640; ++x) gs::WritePixel(PSMCT32, kDisplayBlock, kDisplayWidth, x, y, x * 7 + y * 0x10000);
    Packet()
        .Ad(gs::BITBLTBUF, uint64_t(kDisplayBlock) | uint64_t(kDisplayWidth) << 16 | uint64_t(PSMCT32) << 24)
        .Ad(gs::TRXPOS, 0)
        .Ad(gs::TRXREG, 640 | uint64_t(4) << 32)
        .Ad(gs::TRXDIR, 1)
        .Send();
    hw::Write32(hw::GS_BUSDIR, 1);
    Chain c(640 * 4 * 4);
    hw::Write32(hw::D1_MADR, c.guest);
    hw::Write32(hw::D1_QWC, 640 * 4 * 4 / 16);
    hw::Write32(hw::D1_CHCR, 0x100); // normal mode, to memory
    RunHardware();
    EXPECT_FALSE(hw::dmac::ChannelRunning(1));
    const uint32_t* got = reinterpret_cast<const uint32_t*>(c.base);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 640; ++x) ASSERT_EQ(got[y * 640 + x], x * 7 + y * 0x10000) << x << "," << y;
}

TEST_F(GsTransfer, PackedFormatsOfHostToLocalTransfers) {
    struct Case { uint32_t psm; std::vector<uint8_t> bytes; std::vector<uint32_t> pixels; };
    const Case cases[] = {
        {PSMCT24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
        {PSMCT16, {0x34, 0x12, 0x78, 0x56, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}, {0x1234, 0x5678, 1, 2}},
        {PSMT4, {0x21, 0x43, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        Packet()
            .Ad(gs::BITBLTBUF, uint64_t(0x2A80) << 32 | uint64_t(2) << 48 | uint64_t(c.psm) << 56)
            .Ad(gs::TRXPOS, 0)
            .Ad(gs::TRXREG, 4 | uint64_t(1) << 32)
            .Ad(gs::TRXDIR, 0)
            .Send();
        uint64_t tag[2] = {GifTag(1, true, 2, 0), 0};
        hw::gif::Send(3, tag, 1);
        hw::gif::Send(3, c.bytes.data(), 1);
        EXPECT_EQ(ReadRect(c.psm, 0x2A80, 2, 0, 0, 4, 1), c.pixels) << "psm " << c.psm;
    }
}

TEST_F(GsTransfer, ThirtyTwoBitRowsLandWhereverTheRectangleStartsAndHoweverTheDataIsCut) {
    // Rows go two at a time where whole ones are in hand, the second beside the first in its
    // column units when it is odd; starts off a multiple of 8, odd first rows, rectangles that
    // wrap at 2048 and data cut at every quadword must land each pixel all the same.
    struct Case { uint32_t psm, x, y, w, h; };
    const Case cases[] = {{PSMCT32, 0, 0, 64, 4},   {PSMCT32, 3, 1, 36, 5},       {PSMCT32, 13, 2, 20, 7},
                          {PSMZ32, 8, 6, 24, 6},    {PSMCT32, 2040, 2046, 16, 4}};
    const uint32_t bp = 0x2A80, bw = 2;
    for (const Case& c : cases)
        for (bool cut : {false, true}) {
            SCOPED_TRACE(testing::Message() << "psm " << c.psm << " at " << c.x << "," << c.y << " " << c.w << "x" << c.h
                                            << (cut ? " cut" : " whole"));
            const uint32_t n = c.w * c.h;
            std::vector<uint32_t> pixels(n);
            for (uint32_t i = 0; i < n; ++i) pixels[i] = 0x9E3779B9u * (i + 1) ^ c.x;
            Packet()
                .Ad(gs::BITBLTBUF, uint64_t(bp) << 32 | uint64_t(bw) << 48 | uint64_t(c.psm) << 56)
                .Ad(gs::TRXPOS, uint64_t(c.x) << 32 | uint64_t(c.y) << 48)
                .Ad(gs::TRXREG, c.w | uint64_t(c.h) << 32)
                .Ad(gs::TRXDIR, 0)
                .Send();
            const uint64_t tag[2] = {GifTag(n / 4, true, 2, 0), 0};
            hw::gif::Send(3, tag, 1);
            if (cut)
                for (uint32_t q = 0; q < n / 4; ++q) hw::gif::Send(3, pixels.data() + 4 * q, 1);
            else
                hw::gif::Send(3, pixels.data(), n / 4);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t x = (c.x + i % c.w) & 2047, y = (c.y + i / c.w) & 2047;
                ASSERT_EQ(gs::ReadPixel(c.psm, bp, bw, x, y), pixels[i]) << "pixel " << x << "," << y;
            }
        }
}

TEST_F(GsTransfer, IndexedPixelsLandWhereverTheRectangleStartsAndHoweverTheDataIsCut) {
    // 8- and 4-bit rows go a band of whole blocks at a time where the rectangle lies on blocks and
    // a band's data is in hand, else pixel by pixel: rectangles on blocks across pages and page
    // rows of wide buffers, one starting on a block's column but not its row, others off blocks,
    // and the data sent whole, a quadword at a time, and cut mid-row so that bands resume after
    // rows written pixel by pixel.
    struct Case { uint32_t psm, bw, x, y, w, h; };
    const Case cases[] = {{PSMT4, 2, 0, 0, 64, 32},  {PSMT4, 4, 96, 112, 128, 48}, {PSMT4, 2, 32, 8, 64, 32},
                          {PSMT4, 2, 8, 3, 40, 20},  {PSMT8, 2, 0, 0, 32, 32},     {PSMT8, 4, 112, 48, 64, 48},
                          {PSMT8, 2, 5, 2, 20, 12}};
    const uint32_t bp = 0x2A80;
    enum Cut { kWhole, kQuadwords, kMidRow };
    for (const Case& c : cases)
        for (Cut cut : {kWhole, kQuadwords, kMidRow}) {
            SCOPED_TRACE(testing::Message() << "psm " << c.psm << " at " << c.x << "," << c.y << " " << c.w << "x" << c.h
                                            << " cut " << int(cut));
            const bool four = c.psm == PSMT4;
            const uint32_t n = c.w * c.h, mask = four ? 15 : 255;
            std::vector<uint32_t> pixels(n);
            std::vector<uint8_t> bytes(four ? n / 2 : n);
            for (uint32_t i = 0; i < n; ++i) {
                pixels[i] = ((0x9E3779B9u * (i + 1)) >> 13 ^ c.x) & mask;
                if (four) bytes[i / 2] |= uint8_t(pixels[i] << (i & 1) * 4);
                else bytes[i] = uint8_t(pixels[i]);
            }
            Packet()
                .Ad(gs::BITBLTBUF, uint64_t(bp) << 32 | uint64_t(c.bw) << 48 | uint64_t(c.psm) << 56)
                .Ad(gs::TRXPOS, uint64_t(c.x) << 32 | uint64_t(c.y) << 48)
                .Ad(gs::TRXREG, c.w | uint64_t(c.h) << 32)
                .Ad(gs::TRXDIR, 0)
                .Send();
            const uint32_t quadwords = uint32_t(bytes.size() / 16);
            const uint64_t tag[2] = {GifTag(quadwords, true, 2, 0), 0};
            hw::gif::Send(3, tag, 1);
            if (cut == kQuadwords) {
                for (uint32_t q = 0; q < quadwords; ++q) hw::gif::Send(3, bytes.data() + 16 * q, 1);
            } else {
                const uint32_t first = cut == kMidRow ? quadwords / 3 | 1 : quadwords;
                hw::gif::Send(3, bytes.data(), first);
                if (first < quadwords) hw::gif::Send(3, bytes.data() + 16 * first, quadwords - first);
            }
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t x = c.x + i % c.w, y = c.y + i / c.w;
                ASSERT_EQ(gs::ReadPixel(c.psm, bp, c.bw, x, y), pixels[i]) << "pixel " << x << "," << y;
            }
        }
}

TEST_F(GsTransfer, DisplayedPictureDoublesTheFieldBuffer) {
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 640; ++x) gs::WritePixel(PSMCT32, kDisplayBlock, kDisplayWidth, x, y, (y & 0xFF) | (x & 0xFF) << 8);
    hw::Write64(hw::GS_PMODE, 0xFF21);  // circuit 1, fixed alpha 0xFF
    hw::Write64(hw::GS_SMODE2, 3);      // interlaced, field mode
    hw::Write64(hw::GS_DISPFB1, uint64_t(kDisplayBlock / 32) | uint64_t(kDisplayWidth) << 9);
    hw::Write64(hw::GS_DISPLAY1, uint64_t(2559) << 32 | uint64_t(3) << 23 | uint64_t(511) << 44);
    gs::Picture p = gs::DisplayedPicture();
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 512);
    for (int y : {0, 1, 2, 3, 300, 511})
        for (int x : {0, 1, 255, 639})
            EXPECT_EQ(p.rgba[size_t(y) * 640 + x], 0xFF000000u | uint32_t((y / 2) & 0xFF) | uint32_t(x & 0xFF) << 8)
                << x << "," << y;
    hw::Write64(hw::GS_PMODE, 0);
    EXPECT_EQ(gs::DisplayedPicture().rgba[1000], 0xFF000000u); // no circuit: black
}

TEST_F(GsTransfer, TwoRunsOfTheSamePacketsGiveIdenticalPixels) {
    auto run = [] {
        ResetAndSetUp();
        Packet().Ad(gs::ALPHA_1, 0x44).Send();
        for (int i = 0; i < 40; ++i) {
            Packet()
                .Ad(gs::PRIM, 3 | 8 | 0x40)
                .Ad(gs::RGBAQ, Rgba(i * 5, 255 - i * 3, i * 11 & 255, 0x40 + i))
                .Ad(gs::XYZ2, Xyz((i * 37) % 400 * 16 + 3, (i * 53) % 300 * 16 + 7, 0))
                .Ad(gs::RGBAQ, Rgba(i * 2, i, 9, 0x70))
                .Ad(gs::XYZ2, Xyz((i * 37) % 400 * 16 + 1500, (i * 53) % 300 * 16 + 200, 0))
                .Ad(gs::XYZ2, Xyz((i * 37) % 400 * 16 + 400, (i * 53) % 300 * 16 + 1900, 0))
                .Send();
        }
        return ReadRect(PSMCT32, 0, 8, 0, 0, 512, 512);
    };
    auto first = run();
    EXPECT_EQ(run(), first);
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](uint32_t v) { return v != 0; }), 1000);
}

} // namespace

namespace {

// A NEXT tag that points at itself keeps channel 2 busy for ever; the hardware step yields so
// that time still moves, and stopping the channel ends it.
TEST_F(GsTransfer, AChainThatLoopsForeverDoesNotStopTime) {
    Chain c(64);
    uint32_t self = c.Here();
    c.Tag(2, 0, self);
    hw::Write32(hw::D2_TADR, self);
    hw::Write32(hw::D2_CHCR, 0x105);
    uint64_t before = hw::VBlankCount();
    hw::Idle();
    EXPECT_EQ(hw::VBlankCount(), before + 1);
    EXPECT_TRUE(hw::dmac::ChannelRunning(2));
    hw::Write32(hw::D2_CHCR, 0);
    hw::Idle();
    EXPECT_FALSE(hw::dmac::ChannelRunning(2));
}

} // namespace

namespace {

// GIF modes: PACKED with PRE and the ADC bit, REGLIST with an odd register count, and tags that
// carry nothing.
TEST_F(GsTransfer, GifPackedAndReglistModes) {
    auto qw = [](uint64_t lo, uint64_t hi) { return std::array<uint64_t, 2>{lo, hi}; };
    std::vector<std::array<uint64_t, 2>> p;
    p.push_back(qw(GifTag(0, false, 0, 1), 0xF));                      // nothing behind it
    // PACKED, PRE with a sprite, registers RGBAQ, XYZ2.
    p.push_back(qw(GifTag(2, false, 0, 2, true, 6), 0x51));
    p.push_back(qw(uint64_t(7) | uint64_t(8) << 32, uint64_t(9) | uint64_t(0x80) << 32));
    p.push_back(qw(uint64_t(16 * 16) | uint64_t(0) << 32, 0));          // XYZ2 (16, 0)
    p.push_back(qw(uint64_t(7) | uint64_t(8) << 32, uint64_t(9) | uint64_t(0x80) << 32));
    p.push_back(qw(uint64_t(18 * 16) | uint64_t(2 * 16) << 32, 0));     // XYZ2 (18, 2): kicks
    // The same corner sent with ADC (bit 111) does not kick.
    p.push_back(qw(GifTag(2, false, 0, 1), 0x5));
    p.push_back(qw(uint64_t(30 * 16), 0));
    p.push_back(qw(uint64_t(32 * 16) | uint64_t(2 * 16) << 32, uint64_t(1) << 47));
    // REGLIST: PRIM, XYZ2, XYZ2 (three registers, one loop): the last quadword's upper half pads.
    // Writing PRIM empties the vertex queue, so the vertex sent with ADC is forgotten.
    p.push_back(qw(GifTag(1, true, 1, 3), 0x550));
    p.push_back(qw(6, Xyz(0, 4 * 16, 0)));
    p.push_back(qw(Xyz(32 * 16, 6 * 16, 0), 0xDEADBEEF));
    hw::gif::Send(3, p.data(), p.size());
    Sprite(40, 0, 41, 1, Rgba(5, 0, 0, 0)); // the path is at a tag again after the padding
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 16, 0), 0x80090807u);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 17, 1), 0x80090807u);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 30, 0), 0u);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 4), 0x80090807u);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 31, 5), 0x80090807u);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 6), 0u);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 40, 0), 5u);
}

} // namespace

namespace {

// The renderer's odd-field display: circuit 1 over circuit 2 one line lower, fixed alpha 0x80.
TEST_F(GsTransfer, OddFieldBlendsTheBufferWithItselfOneLineLower) {
    for (uint32_t y = 0; y < 257; ++y)
        for (uint32_t x = 0; x < 640; ++x) gs::WritePixel(PSMCT32, kDisplayBlock, kDisplayWidth, x, y, y & 1 ? 200 : 0);
    uint64_t display = uint64_t(748) | uint64_t(50) << 12 | uint64_t(3) << 23 | uint64_t(2559) << 32 | uint64_t(510) << 44;
    hw::Write64(hw::GS_PMODE, 0x8067);
    hw::Write64(hw::GS_SMODE2, 3);
    hw::Write64(hw::GS_DISPFB1, 0x1480);
    hw::Write64(hw::GS_DISPFB2, 0x80000001480ull);
    hw::Write64(hw::GS_DISPLAY1, display);
    hw::Write64(hw::GS_DISPLAY2, display);
    gs::Picture p = gs::DisplayedPicture();
    for (int y : {0, 1, 2, 3, 509, 510}) {
        uint32_t top = (y / 2) & 1 ? 200 : 0, under = (y / 2 + 1) & 1 ? 200 : 0;
        uint32_t r = (top * 0x80 + under * (255 - 0x80)) / 255;
        EXPECT_EQ(p.rgba[size_t(y) * 640 + 7], 0xFF000000u | r) << "line " << y;
    }
    // DH 510 is 511 lines: the odd field's 256th, which would read buffer row 256 (past the
    // copy), is below the picture, black in every column.
    for (int x : {0, 7, 639}) EXPECT_EQ(p.rgba[size_t(511) * 640 + size_t(x)], 0xFF000000u) << "column " << x;
    // The even field shows circuit 2 alone.
    hw::Write64(hw::GS_PMODE, 0x66);
    hw::Write64(hw::GS_DISPFB2, 0x1480);
    p = gs::DisplayedPicture();
    EXPECT_EQ(p.rgba[size_t(2) * 640], 0xFF0000C8u);
    EXPECT_EQ(p.rgba[0], 0xFF000000u);
}

} // namespace

namespace {

// A circuit's pixel as the display reads it: 16-bit colour widened, 24-bit colour opaque.
uint32_t CircuitColour(uint64_t dispfb, uint32_t x, uint32_t y) {
    const uint32_t fbp = uint32_t(dispfb & 0x1FF) * 32, fbw = uint32_t(dispfb >> 9 & 0x3F), psm = uint32_t(dispfb >> 15 & 0x1F);
    const uint32_t dbx = uint32_t(dispfb >> 32 & 0x7FF), dby = uint32_t(dispfb >> 43 & 0x7FF);
    const uint32_t v = gs::ReadPixel(psm, fbp, fbw, (x + dbx) & 2047, (y + dby) & 2047);
    if (psm == PSMCT16 || psm == PSMCT16S)
        return (v & 0x1F) << 3 | (v >> 5 & 0x1F) << 11 | (v >> 10 & 0x1F) << 19 | (v & 0x8000 ? 0x80000000u : 0);
    return psm == PSMCT24 ? v | 0x80000000u : v;
}

// "" when the pictures agree, else where they first differ.
std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    const size_t at = size_t(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
    if (at == want.size()) return "";
    char text[96];
    std::snprintf(text, sizeof text, "pixel %zu,%zu is %08X, expected %08X", at % 640, at / 640, got[at], want[at]);
    return text;
}

// The picture pixel by pixel from the registers' meaning: circuit 1 over circuit 2 (or the
// background), merged by the fixed alpha or circuit 1's own (doubled, at most 255).
std::vector<uint32_t> ReferencePicture(uint64_t pmode, uint64_t smode2, const uint64_t dispfb[2], const uint64_t display[2],
                                       uint32_t bg) {
    std::vector<uint32_t> out(size_t(gs::kPictureWidth) * gs::kPictureHeight);
    const bool en[2] = {(pmode & 1) != 0, (pmode & 2) != 0}, field = (smode2 & 3) == 3, mmod = (pmode & 0x20) != 0;
    int w[2], h[2];
    for (int c = 0; c < 2; ++c) {
        w[c] = int((display[c] >> 32 & 0xFFF) + 1) / int((display[c] >> 23 & 0xF) + 1);
        h[c] = int((display[c] >> 44 & 0x7FF) + 1);
    }
    for (int y = 0; y < gs::kPictureHeight; ++y)
        for (int x = 0; x < gs::kPictureWidth; ++x) {
            const uint32_t sy = field ? uint32_t(y / 2) : uint32_t(y);
            const bool in[2] = {en[0] && x < w[0] && y < h[0], en[1] && x < w[1] && y < h[1]};
            const uint32_t under = in[1] ? CircuitColour(dispfb[1], uint32_t(x), sy) : bg;
            // Outside both circuits the picture is black; outside circuit 2 alone, circuit 1 merges
            // with the background.
            uint32_t colour = in[1] ? under : 0;
            if (in[0]) {
                const uint32_t top = CircuitColour(dispfb[0], uint32_t(x), sy);
                const uint32_t a = mmod ? uint32_t(pmode >> 8 & 0xFF) : std::min<uint32_t>(255, (top >> 24) * 2);
                colour = 0;
                for (int sh = 0; sh < 24; sh += 8)
                    colour |= (((top >> sh) & 255) * a + ((under >> sh) & 255) * (255 - a)) / 255 << sh;
            }
            out[size_t(y) * gs::kPictureWidth + x] = (colour & 0xFFFFFF) | 0xFF000000u;
        }
    return out;
}

// Every picture pixel, for circuits alone and merged, in 32-, 24- and 16-bit buffers, offset,
// narrower than the picture and line-doubled; a buffer setting seen again after others took the
// display gives its own picture again.
TEST_F(GsTransfer, TheDisplayedPictureIsEachCircuitsBufferMergedAsThePictureRegistersSay) {
    constexpr uint32_t kSecondBlock = 0x2000;
    for (uint32_t y = 0; y < 520; ++y)
        for (uint32_t x = 0; x < 660; ++x) {
            const uint32_t h = (x * 2654435761u) ^ (y * 40503u + 0x9E3779B9u);
            gs::WritePixel(PSMCT32, kDisplayBlock, kDisplayWidth + 1, x, y, h);
            gs::WritePixel(PSMCT16, kSecondBlock, kDisplayWidth + 1, x, y, h >> 7);
        }
    const auto fb = [](uint32_t block, uint32_t psm, uint32_t dbx, uint32_t dby) {
        return uint64_t(block / 32) | uint64_t(kDisplayWidth + 1) << 9 | uint64_t(psm) << 15 | uint64_t(dbx) << 32 |
               uint64_t(dby) << 43;
    };
    const auto disp = [](uint32_t dw, uint32_t magh, uint32_t dh) {
        return uint64_t(magh) << 23 | uint64_t(dw) << 32 | uint64_t(dh) << 44;
    };
    struct Case {
        const char* what;
        uint64_t pmode, smode2, dispfb[2], display[2];
        uint32_t bg;
    };
    const uint64_t whole = disp(2559, 3, 511), fieldHalf = disp(2559, 3, 254), narrow = disp(1279, 3, 400);
    const Case cases[] = {
        {"circuit 1 alone, fixed alpha 255", 0xFF21, 0, {fb(kDisplayBlock, PSMCT32, 0, 0), 0}, {whole, whole}, 0x102030},
        {"circuit 2 alone, offset", 0x66, 3, {0, fb(kDisplayBlock, PSMCT32, 3, 5)}, {whole, fieldHalf}, 0},
        {"both, fixed alpha 0x80, field mode", 0x8067, 3,
         {fb(kDisplayBlock, PSMCT32, 0, 0), fb(kDisplayBlock, PSMCT32, 0, 1)}, {fieldHalf, fieldHalf}, 0},
        {"both, circuit 1's own alpha over a 16-bit buffer", 0x03, 0,
         {fb(kDisplayBlock, PSMCT32, 1, 0), fb(kSecondBlock, PSMCT16, 0, 2)}, {whole, whole}, 0},
        {"24-bit circuit 1, narrow, over the background", 0x4021, 0, {fb(kDisplayBlock, PSMCT24, 0, 0), 0},
         {narrow, whole}, 0x405060},
        {"both narrow and whole, fixed alpha 0x30", 0x3023, 0,
         {fb(kDisplayBlock, PSMCT32, 0, 0), fb(kSecondBlock, PSMCT16, 4, 4)}, {narrow, whole}, 0},
        {"nothing enabled", 0, 0, {0, 0}, {whole, whole}, 0x405060},
        // The merge's edges: alpha 255 and 0 show one circuit, 1 and 254 merge.
        {"both, fixed alpha 0xFF", 0xFF27, 0, {fb(kDisplayBlock, PSMCT32, 0, 0), fb(kDisplayBlock, PSMCT24, 7, 3)},
         {whole, whole}, 0},
        {"both, fixed alpha 0", 0x0027, 0, {fb(kDisplayBlock, PSMCT32, 0, 0), fb(kDisplayBlock, PSMCT24, 7, 3)},
         {whole, whole}, 0},
        {"both, fixed alpha 1", 0x0127, 0, {fb(kDisplayBlock, PSMCT24, 2, 0), fb(kDisplayBlock, PSMCT32, 0, 9)},
         {whole, whole}, 0},
        {"both, fixed alpha 0xFE", 0xFE27, 0, {fb(kDisplayBlock, PSMCT24, 2, 0), fb(kDisplayBlock, PSMCT32, 0, 9)},
         {whole, whole}, 0},
    };
    const gs::detail::Simd simds[] = {gs::detail::Simd::Sse2, gs::detail::Simd::Avx2};
    // Twice round, so that settings come back after others have been shown.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            hw::Write64(hw::GS_PMODE, c.pmode);
            hw::Write64(hw::GS_SMODE2, c.smode2);
            hw::Write64(hw::GS_DISPFB1, c.dispfb[0]);
            hw::Write64(hw::GS_DISPFB2, c.dispfb[1]);
            hw::Write64(hw::GS_DISPLAY1, c.display[0]);
            hw::Write64(hw::GS_DISPLAY2, c.display[1]);
            hw::Write64(hw::GS_BGCOLOR, c.bg);
            const std::vector<uint32_t> want = ReferencePicture(c.pmode, c.smode2, c.dispfb, c.display, c.bg);
            // Each instruction set the processor has, in both byte orders a window may keep.
            for (const gs::detail::Simd simd : simds) {
                if (simd == gs::detail::Simd::Avx2 && !gs::detail::HaveAvx2()) continue;
                gs::detail::SetSimd(simd);
                SCOPED_TRACE(simd == gs::detail::Simd::Avx2 ? "AVX2" : "SSE2");
                const gs::Picture p = gs::DisplayedPicture();
                ASSERT_EQ(p.rgba.size(), want.size());
                EXPECT_EQ(FirstDifference(p.rgba, want), "");
                std::vector<uint32_t> bgra(want.size());
                gs::ComposeDisplayedPicture(bgra.data(), gs::kPictureWidth, gs::PixelOrder::Bgra);
                std::vector<uint32_t> wantBgra(want);
                for (uint32_t& c : wantBgra) c = (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
                EXPECT_EQ(FirstDifference(bgra, wantBgra), "") << "in B, G, R, A order";
            }
            gs::detail::SetSimd(gs::detail::HaveAvx2() ? gs::detail::Simd::Avx2 : gs::detail::Simd::Sse2);
        }
}

// The player's screen position moves the whole picture, black where it uncovers the screen, to
// the screen's edges and beyond; back at 0 the picture is where it was.
TEST_F(GsTransfer, TheScreenPositionMovesThePictureOverBlack) {
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 640; ++x) gs::WritePixel(PSMCT32, kDisplayBlock, kDisplayWidth, x, y, x * 0x010203u ^ y * 0x0300A1u);
    const uint64_t dispfb[2] = {0, uint64_t(kDisplayBlock / 32) | uint64_t(kDisplayWidth) << 9};
    const uint64_t display[2] = {0, uint64_t(3) << 23 | uint64_t(2559) << 32 | uint64_t(511) << 44};
    hw::Write64(hw::GS_PMODE, 0x66);
    hw::Write64(hw::GS_SMODE2, 0);
    hw::Write64(hw::GS_DISPFB2, dispfb[1]);
    hw::Write64(hw::GS_DISPLAY2, display[1]);
    const std::vector<uint32_t> still = ReferencePicture(0x66, 0, dispfb, display, 0);
    const struct {
        int x, y;
    } offsets[] = {{-12, 0}, {0, -12}, {-36, -24}, {243, 67}, {-155, -41}, {1, 1}, {639, 511}, {640, 0}, {0, -512}, {0, 0}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(::testing::Message() << "offset " << o.x << "," << o.y);
        gs::SetPictureOffset(o.x, o.y);
        std::vector<uint32_t> want(still.size(), 0xFF000000u);
        for (int y = 0; y < gs::kPictureHeight; ++y)
            for (int x = 0; x < gs::kPictureWidth; ++x) {
                const int sx = x - o.x, sy = y - o.y;
                if (sx >= 0 && sx < gs::kPictureWidth && sy >= 0 && sy < gs::kPictureHeight)
                    want[size_t(y) * gs::kPictureWidth + x] = still[size_t(sy) * gs::kPictureWidth + sx];
            }
        EXPECT_EQ(FirstDifference(gs::DisplayedPicture().rgba, want), "");
    }
}

} // namespace
