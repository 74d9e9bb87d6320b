// The picture decoder against an independent MPEG video decoder (libmpeg2, a test-only
// dependency): the encoder writes each picture both in the unit's form and as a standard
// intra-only elementary stream with the same macroblock bits; the samples both decoders give
// before colour conversion agree within 1 under every picture flag the standard can express.
#include "MovieTestUtil.h"

#include "ipu/PicCode.h"
#include "ipu/PicDecode.h"
#include "mpic/PicEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#if KV_HAVE_LIBMPEG2
#include <cinttypes>
extern "C" {
#include <mpeg2.h>
}
#endif

using namespace movietest;

namespace {

#if KV_HAVE_LIBMPEG2
// The planes of the one picture of an elementary stream, or false.
bool OracleDecode(std::vector<uint8_t> stream, hw::ipu::YuvPicture& out) {
    mpeg2dec_t* dec = mpeg2_init();
    if (!dec) return false;
    const mpeg2_info_t* info = mpeg2_info(dec);
    // mpeg2_buffer keeps pointers into the stream instead of copying it, and each mpeg2_parse call
    // reads through them. The by-value parameter keeps those bytes alive until the function
    // returns.
    mpeg2_buffer(dec, stream.data(), stream.data() + stream.size());
    bool got = false;
    // The step limit keeps a bad stream from hanging the test. STATE_BUFFER means the parser has
    // used up all the bytes it was given, so with no picture by then the result is false.
    for (int steps = 0; steps < 1000 && !got; ++steps) {
        const mpeg2_state_t state = mpeg2_parse(dec);
        if (state == STATE_BUFFER) break;
        // The parser also stops at headers, before there is a frame to show, so the planes are
        // taken at the first slice or end state with a display buffer.
        if ((state == STATE_SLICE || state == STATE_END || state == STATE_INVALID_END) && info->display_fbuf) {
            const int w = int(info->sequence->width), h = int(info->sequence->height);
            const int cw = int(info->sequence->chroma_width), ch = int(info->sequence->chroma_height);
            out.width = w;
            out.height = h;
            // The frame buffers belong to the decoder and go away with mpeg2_close, so the samples
            // are copied out before it.
            out.y.assign(info->display_fbuf->buf[0], info->display_fbuf->buf[0] + w * h);
            out.cb.assign(info->display_fbuf->buf[1], info->display_fbuf->buf[1] + cw * ch);
            out.cr.assign(info->display_fbuf->buf[2], info->display_fbuf->buf[2] + cw * ch);
            got = true;
        }
    }
    mpeg2_close(dec);
    return got;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Two 8-bit samples differ by 255 at most, so 256 marks planes of different sizes and fails
    // the limit of 1 used below.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}
#endif

TEST(PicOracle, SamplesMatchAStandardDecoderUnderEveryFlag) {
#if !KV_HAVE_LIBMPEG2
    GTEST_SKIP() << "libmpeg2 is not installed (apt-get install libmpeg2-4-dev): the decoder is not "
                    "compared with a standard one";
#else
    struct Case {
        uint8_t flags;
        int quantiser;
    };
    const Case cases[] = {
        {0x00, 2}, {0x01, 2}, {0x02, 2}, {0x03, 1},
        {pic::kFlagAltScan, 2}, {pic::kFlagIntraVlc, 2}, {pic::kFlagQScaleType, 9}, {pic::kFlagDctType, 2},
        {pic::kFlagAltScan | pic::kFlagIntraVlc | pic::kFlagQScaleType | pic::kFlagDctType | 0x02, 5},
        {0x00, 1}, {pic::kFlagIntraVlc, 1}, {0x00, 31}, {pic::kFlagMpeg1, 2}, {pic::kFlagMpeg1, 1}, {pic::kFlagMpeg1, 20},
    };
    // 96 x 64 is 6 x 4 whole macroblocks, so the divisions by 16 in the DecodePicture call lose
    // nothing.
    const Image images[] = {InterlacedBand(96, 64), Detail(96, 64)};
    for (const Image& src : images)
        for (const Case& c : cases) {
            SCOPED_TRACE("flags 0x" + std::to_string(c.flags) + " quantiser " + std::to_string(c.quantiser));
            const mpic::PicDesc desc{c.flags, c.quantiser};
            const auto picture = mpic::EncodePicture(src.rgba.data(), src.rgba.size(), src.width, src.height, desc);
            const auto stream = mpic::EncodeElementaryStream(src.rgba.data(), src.rgba.size(), src.width, src.height, desc);
            hw::ipu::YuvPicture ours, theirs;
            const char* error = "";
            // DecodePicture returns the number of bytes it used. It must be the whole picture:
            // stopping early or late means the bits were misread, even if the samples look
            // plausible.
            ASSERT_EQ(hw::ipu::DecodePicture(picture.data(), picture.size(), src.width / 16, src.height / 16, ours, &error),
                      picture.size())
                << error;
            ASSERT_TRUE(OracleDecode(stream, theirs));
            ASSERT_EQ(theirs.width, ours.width);
            ASSERT_EQ(theirs.height, ours.height);
            // The two decoders may round their inverse DCTs differently, which is why a difference
            // of 1 passes.
            EXPECT_LE(MaxDifference(ours.y, theirs.y), 1);
            EXPECT_LE(MaxDifference(ours.cb, theirs.cb), 1);
            EXPECT_LE(MaxDifference(ours.cr, theirs.cr), 1);
        }
#endif
}

} // namespace
