// The movie picture decoder on the image processing unit: the input chain it builds, pictures
// decoded through DMA channels 3 and 4 macroblock by macroblock, and a stalled unit abandoned
// after the poll limit.
#include "MovieFixture.h"

#include "hw/gsraster.h"
#include "hw/registers.h"
#include "ipu/PicCode.h"
#include "mpic/PicEncoder.h"
#include "sce/libdma.h"

using namespace movietest;

namespace {

std::vector<uint8_t> Encode(const Image& im, uint8_t flags = 0, int quantiser = 2) {
    return mpic::EncodePicture(im.rgba.data(), im.rgba.size(), im.width, im.height, mpic::PicDesc{flags, quantiser});
}

// The colour of block i of a Blocks() picture.
uint32_t BlockColour(int i) { return 0x102030u + uint32_t(i) * 0x0B1723u % 0xC0C0C0u; }

std::vector<uint32_t> Palette(int n) {
    std::vector<uint32_t> c;
    for (int i = 0; i < n; ++i) c.push_back(BlockColour(i));
    return c;
}

void ExpectColour(const uint8_t* got, uint32_t rgb, int tolerance) {
    EXPECT_NEAR(got[0], int(rgb >> 16 & 0xFF), tolerance);
    EXPECT_NEAR(got[1], int(rgb >> 8 & 0xFF), tolerance);
    EXPECT_NEAR(got[2], int(rgb & 0xFF), tolerance);
}

// Chunks split into pieces of at most 1,048,560 bytes: REF tags while more follow, REFE last,
// quadword counts rounded up, physical addresses of each piece.
TEST(IpuTags, ChunksSplitIntoReferenceTags) {
    struct Case {
        int size;
        std::vector<std::pair<unsigned, unsigned>> tags; // {id, quadwords}
    };
    const Case cases[] = {
        {2000000, {{3, 65535}, {0, 59465}}},
        {1048560, {{0, 65535}}},
        {1048561, {{3, 65535}, {0, 1}}},
        {17, {{0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        unsigned int tags[16] = {};
        char* data = reinterpret_cast<char*>(hw::MainMemoryBase()) + 0x00601000u;
        IPUDecoder::tag_setup(tags, data, c.size);
        for (size_t i = 0; i < c.tags.size(); ++i) {
            EXPECT_EQ(tags[i * 4] >> 28, c.tags[i].first);
            EXPECT_EQ(tags[i * 4] & 0xFFFF, c.tags[i].second);
            EXPECT_EQ(tags[i * 4 + 1], 0x00601000u + unsigned(i) * 0xFFFF0u);
        }
        EXPECT_EQ(tags[c.tags.size() * 4], 0u) << "no tag beyond the last piece";
    }
}

class IpuDecoderTest : public MovieHardware {};

// A 640 x 448 picture: 1,120 macroblocks handed on in raster order, only the last marked so,
// each with its own colour; then nothing is left queued and decode says so without touching
// the unit.
TEST_F(IpuDecoderTest, FullPictureGoesToTheDisplayMacroblockByMacroblock) {
    const Image src = Blocks(40, 28, Palette(40 * 28));
    auto* display = new RecordingDisplay(GSDisp::MODE_PAL);
    auto* dec = new IPUDecoder(640, 448);
    EXPECT_EQ(dec->mbx, 40);
    EXPECT_EQ(dec->mby, 28);
    const auto bytes = Encode(src);
    ASSERT_TRUE(dec->input(Guest(bytes), int(bytes.size()), 1));
    sceIpuRGB32* mb = MacroblockBuffer();
    ASSERT_TRUE(dec->decode(display, mb)) << hw::ipu::LastError();
    ASSERT_EQ(display->calls.size(), 1120u);
    for (size_t i = 0; i < display->calls.size(); ++i) {
        const auto& c = display->calls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.x, int(i % 40));
        EXPECT_EQ(c.y, int(i / 40));
        EXPECT_EQ(c.last != 0, i == 1119);
        ExpectColour(c.centre, BlockColour(int(i)), 4);
        EXPECT_EQ(c.centre[3], pic::kDecodedAlpha);
    }
    EXPECT_EQ(dec->queued_frames, 0);
    const uint64_t writes = hw::ipu::RegisterWrites();
    EXPECT_FALSE(dec->decode(display, mb));
    EXPECT_EQ(hw::ipu::RegisterWrites(), writes);
    EXPECT_EQ(display->calls.size(), 1120u);
    delete dec;
    delete display;
}

// Several pictures in one chunk, each with its own flags (the flag byte sets the unit's
// parameters and whether macroblocks carry dct_type), decode one per call; a width that is not
// a multiple of 16 drops its partial column.
TEST_F(IpuDecoderTest, ChunkOfPicturesWithTheirOwnFlags) {
    const uint8_t flags[] = {pic::kFlagMpeg1,
                             pic::kFlagDctType | pic::kFlagIntraVlc | pic::kFlagAltScan | pic::kFlagQScaleType | 2,
                             0x01};
    std::vector<uint8_t> chunk;
    std::vector<Image> sources;
    for (int p = 0; p < 3; ++p) {
        std::vector<uint32_t> colours;
        for (int i = 0; i < 6; ++i) colours.push_back(BlockColour(i * 7 + p * 3));
        Image im = Blocks(3, 2, colours);
        // 50 pixels wide: the encoder codes three columns, as the decoder reads them.
        Image wide{50, 32, std::vector<uint8_t>(50 * 32 * 4, 0x40)};
        for (int y = 0; y < 32; ++y) std::memcpy(wide.at(0, y), im.at(0, y), 48 * 4);
        const auto bytes = Encode(wide, flags[p]);
        chunk.insert(chunk.end(), bytes.begin(), bytes.end());
        sources.push_back(im);
    }
    auto* display = new RecordingDisplay(GSDisp::MODE_NTSC);
    auto* dec = new IPUDecoder(50, 32);
    EXPECT_EQ(dec->mbx, 3);
    ASSERT_TRUE(dec->input(Guest(chunk), int(chunk.size()), 3));
    EXPECT_EQ(dec->queued_frames, 3);
    sceIpuRGB32* mb = MacroblockBuffer();
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        display->calls.clear();
        ASSERT_TRUE(dec->decode(display, mb)) << hw::ipu::LastError();
        EXPECT_EQ(hw::Read32(hw::IPU_CTRL) >> 16 & 0xFF, flags[p] & 0xFBu) << "picture parameters";
        ASSERT_EQ(display->calls.size(), 6u);
        for (int i = 0; i < 6; ++i) ExpectColour(display->calls[size_t(i)].centre, BlockColour(i * 7 + p * 3), 4);
    }
    EXPECT_EQ(dec->queued_frames, 0);
    EXPECT_FALSE(dec->decode(display, mb));
    delete dec;
    delete display;
}

// A picture cut short stalls the unit: the macroblocks before the damage arrive (one status read
// each finds them done), then decode gives up after exactly 16,777,215 polls that find channel 3
// still busy. Resetting the DMA controller (as the
// streamer does) clears the stall, and a new decoder decodes a sound picture.
TEST_F(IpuDecoderTest, StalledUnitIsAbandonedAfterThePollLimit) {
    const Image src = Blocks(4, 2, Palette(8));
    auto bytes = Encode(src);
    const std::vector<uint8_t> good = bytes;
    bytes.resize(bytes.size() - 4); // no closing word: the last macroblock never completes
    auto* display = new RecordingDisplay(GSDisp::MODE_PAL);
    auto* dec = new IPUDecoder(64, 32);
    ASSERT_TRUE(dec->input(Guest(bytes), int(bytes.size()), 1));
    sceIpuRGB32* mb = MacroblockBuffer();
    const uint64_t reads = hw::ipu::Channel3StatusReads();
    EXPECT_FALSE(dec->decode(display, mb));
    EXPECT_EQ(hw::ipu::Channel3StatusReads() - reads, 7 + uint64_t(IPUDecoder::POLL_LIMIT));
    EXPECT_EQ(IPUDecoder::POLL_LIMIT, 0xFFFFFFu);
    EXPECT_EQ(display->calls.size(), 7u);
    EXPECT_FALSE(hw::ipu::LastError().empty());
    delete dec;

    sceDmaReset(1);
    EXPECT_EQ(hw::Read32(hw::D3_CHCR) & 0x100, 0u);
    display->calls.clear();
    dec = new IPUDecoder(64, 32);
    ASSERT_TRUE(dec->input(Guest(good), int(good.size()), 1));
    EXPECT_TRUE(dec->decode(display, mb));
    EXPECT_EQ(display->calls.size(), 8u);
    delete dec;
    delete display;
}

// A run that rasterises nothing shows no movie picture, so the unit reads and checks every code
// but makes no pixel: the same macroblocks reach the display (the buffer as it was), and a
// picture cut short stalls at the same macroblock.
TEST_F(IpuDecoderTest, WithoutRasterisingTheUnitChecksEveryCodeAndMakesNoPixel) {
    struct Rasterising {
        Rasterising() { hw::gs::SetRasterising(false); }
        ~Rasterising() { hw::gs::SetRasterising(true); }
    } off;
    const Image src = Blocks(4, 2, Palette(8));
    const std::vector<uint8_t> good = Encode(src);
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 4);
    auto* display = new RecordingDisplay(GSDisp::MODE_PAL);
    sceIpuRGB32* mb = MacroblockBuffer();
    std::memset(mb, 0x5A, 1024);
    auto* dec = new IPUDecoder(64, 32);
    ASSERT_TRUE(dec->input(Guest(good), int(good.size()), 1));
    EXPECT_TRUE(dec->decode(display, mb)) << hw::ipu::LastError();
    ASSERT_EQ(display->calls.size(), 8u);
    for (const RecordingDisplay::Call& c : display->calls) EXPECT_EQ(c.centre[0], 0x5A);
    delete dec;

    display->calls.clear();
    dec = new IPUDecoder(64, 32);
    ASSERT_TRUE(dec->input(Guest(cut), int(cut.size()), 1));
    EXPECT_FALSE(dec->decode(display, mb));
    EXPECT_EQ(display->calls.size(), 7u);
    delete dec;
    delete display;
    sceDmaReset(1);
}

// A chunk the tag array cannot describe is refused before the unit is touched.
TEST_F(IpuDecoderTest, OversizedChunkIsRefused) {
    auto* dec = new IPUDecoder(640, 448);
    const uint64_t writes = hw::ipu::RegisterWrites();
    char* data = static_cast<char*>(HeapAllocate(64, 16));
    EXPECT_FALSE(dec->input(data, IPUDecoder::MAX_TAGS * IPUDecoder::MAX_PIECE + 1, 1));
    EXPECT_EQ(dec->queued_frames, 0);
    EXPECT_EQ(hw::ipu::RegisterWrites(), writes);
    delete dec;
}

} // namespace
