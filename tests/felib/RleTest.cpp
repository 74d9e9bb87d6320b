// The run-length codec: packet meanings, plane interleaving, and the limits on both sides.
#include "FelibFixture.h"

#include "rle/RleWriter.h"

namespace {

// Feeds the decoder hand-written packets and the test encoder's output, then compares bytes,
// counts and results. This helper decodes one plane into a buffer filled with 0xEE and longer than
// the limit, so a write just past the limit shows. It cuts the buffer to the returned count, so
// comparing the vector checks the length too. The four-plane tests call RLEDecompressRGBA
// directly.
std::vector<uint8_t> DecodeOne(const std::vector<uint8_t>& coded, unsigned limit, ERLEResult* r = nullptr) {
    std::vector<uint8_t> out(limit + 8, 0xEE);
    unsigned n = RLEDecompress(coded.data(), out.data(), static_cast<unsigned>(coded.size()), limit, r);
    EXPECT_EQ(out[limit], 0xEE) << "wrote past the output limit";
    out.resize(n);
    return out;
}

TEST(Rle, PacketsDecodeAsCoded) {
    // A code below 0x80 copies code + 1 literal bytes; from 0x80 up, the next byte is repeated
    // (code & 0x7F) + 1 times. So 0x02 takes three literals, 0x81 gives two copies, 0x80 a single
    // one, and 0x7F and 0xFF both reach 128. Empty input is a valid plane of no bytes.
    struct Case {
        std::vector<uint8_t> coded, expected;
    } cases[] = {
        {{0x02, 0x0A, 0x0B, 0x0C, 0x81, 0xFF}, {0x0A, 0x0B, 0x0C, 0xFF, 0xFF}},
        {{0x80, 0x33}, {0x33}},
        {{0xFF, 0x44}, std::vector<uint8_t>(128, 0x44)},
        {[] { std::vector<uint8_t> v{0x7F}; for (int i = 0; i < 128; ++i) v.push_back(uint8_t(i)); return v; }(),
         [] { std::vector<uint8_t> v; for (int i = 0; i < 128; ++i) v.push_back(uint8_t(i)); return v; }()},
        {{}, {}},
    };
    for (const auto& c : cases) {
        ERLEResult r;
        EXPECT_EQ(DecodeOne(c.coded, 1024, &r), c.expected);
        EXPECT_EQ(r, RLE_OK);
    }
    std::vector<uint8_t> out(4);
    const uint8_t coded[] = {0x81, 0x09};
    EXPECT_EQ(rle_decode(coded, 2, out.data(), 4), 2u);
    EXPECT_EQ(rle_decode(coded, 0, out.data(), 4), 0u);
}

TEST(Rle, FourPlanesInterleaveAsPixels) {
    HeapInit();
    std::vector<uint8_t> pixels;
    // The first channel never repeats, the second and fourth are constant and the third holds runs
    // of eight, so the image shrinks even with the plane table in front.
    for (int i = 0; i < 64; ++i) pixels.insert(pixels.end(), {uint8_t(i), 7, uint8_t(i / 8), 128});
    std::vector<uint8_t> coded = kvrle::EncodeRGBA(pixels.data(), pixels.size());
    EXPECT_LT(coded.size(), pixels.size());
    std::vector<uint8_t> out(pixels.size(), 0);
    ERLEResult r;
    EXPECT_EQ(RLEDecompressRGBA(coded.data(), out.data(), static_cast<unsigned>(coded.size()),
                                static_cast<unsigned>(out.size()), &r),
              pixels.size());
    EXPECT_EQ(r, RLE_OK);
    EXPECT_EQ(out, pixels);
}

TEST(Rle, APacketRunningIntoTheNextPlaneIsCompletedFromItsBytes) {
    // Plane 0 at 16, then planes 1-3 of two bytes each; plane 0's last packet ends inside plane 1,
    // whose first byte is its code 0x81.
    struct Case {
        const char* what;
        std::vector<uint8_t> plane0;
        std::vector<uint8_t> red; // what plane 0 decodes to
    } cases[] = {
        {"literal", {0x01, 0xAA}, {0xAA, 0x81}},
        {"run", {0x81}, {0x81, 0x81}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is four little-endian 32-bit offsets from the image's start. After the
        // two-byte literal plane, plane 1 starts at 18 and its 0x81 becomes the second literal;
        // after the lone run code it starts at 17 and the same 0x81 becomes the repeated value.
        const uint8_t p1 = static_cast<uint8_t>(16 + c.plane0.size());
        std::vector<uint8_t> coded = {16, 0, 0, 0, p1, 0, 0, 0, uint8_t(p1 + 2), 0, 0, 0, uint8_t(p1 + 4), 0, 0, 0};
        coded.insert(coded.end(), c.plane0.begin(), c.plane0.end());
        coded.insert(coded.end(), {0x81, 0x22, 0x81, 0x33, 0x81, 0x44});
        std::vector<uint8_t> out(12, 0xEE);
        ERLEResult r;
        const unsigned n = RLEDecompressRGBA(coded.data(), out.data(), static_cast<unsigned>(coded.size()), 8, &r);
        EXPECT_EQ(r, RLE_OK);
        EXPECT_EQ(n, 8u);
        EXPECT_EQ(out, std::vector<uint8_t>({c.red[0], 0x22, 0x33, 0x44, c.red[1], 0x22, 0x33, 0x44, 0xEE, 0xEE, 0xEE, 0xEE}));
    }
    // A coder that shares such bytes between planes gives back the image it coded.
    std::vector<uint8_t> pixels;
    // Sixty-four equal bytes code as 0xBF (0x80 | 63) and the value, here also 0xBF, so plane 0's
    // value can be read from plane 1's first code.
    for (int i = 0; i < 64; ++i) pixels.insert(pixels.end(), {0xBF, 0xBF, uint8_t(i), 0x80});
    const std::vector<uint8_t> shared = kvrle::EncodeRGBA(pixels.data(), pixels.size(), true);
    ASSERT_LT(shared.size(), kvrle::EncodeRGBA(pixels.data(), pixels.size()).size()) << "a byte is shared";
    std::vector<uint8_t> out(pixels.size());
    ERLEResult r;
    EXPECT_EQ(RLEDecompressRGBA(shared.data(), out.data(), static_cast<unsigned>(shared.size()),
                                static_cast<unsigned>(out.size()), &r),
              pixels.size());
    EXPECT_EQ(r, RLE_OK);
    EXPECT_EQ(out, pixels);
}

TEST(Rle, BrokenImagesStopWithinBothLimits) {
    std::vector<uint8_t> pixels(256);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 / 7);
    const std::vector<uint8_t> good = kvrle::EncodeRGBA(pixels.data(), pixels.size());
    // The limits let the named fault be met first: 1024 leaves the overlong packet room in the
    // output, while 128 is half of what the intact image yields.
    struct Case {
        const char* what;
        std::vector<uint8_t> coded;
        unsigned limit;
        ERLEResult expected;
    } cases[] = {
        {"plane offset beyond the image", kvrle::WithPlaneOffset(good, 2, 100000), 256, RLE_BAD_PLANES},
        {"plane offset inside the table", kvrle::WithPlaneOffset(good, 0, 3), 256, RLE_BAD_PLANES},
        {"packet past the image's end", kvrle::WithOverlongLastPacket(good), 1024, RLE_INPUT_SHORT},
        {"more pixels than the image", good, 128, RLE_OUTPUT_FULL},
        {"shorter than the plane table", std::vector<uint8_t>(good.begin(), good.begin() + 9), 256, RLE_BAD_PLANES},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(c.limit + 16, 0xEE);
        ERLEResult r;
        unsigned n = RLEDecompressRGBA(c.coded.data(), out.data(), static_cast<unsigned>(c.coded.size()), c.limit, &r);
        EXPECT_EQ(r, c.expected) << c.what;
        EXPECT_LE(n, c.limit) << c.what;
        for (unsigned i = c.limit; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << c.what << " wrote past the limit";
    }
    // A single plane whose run is cut off by the end of the input.
    ERLEResult r;
    // 0x05 promises six literals and finds two; 0x90 is a run of 17 with no value byte. A limit of
    // 64 rules out the output as the reason.
    DecodeOne({0x05, 1, 2}, 64, &r);
    EXPECT_EQ(r, RLE_INPUT_SHORT);
    DecodeOne({0x90}, 64, &r);
    EXPECT_EQ(r, RLE_INPUT_SHORT);
}

TEST(Rle, EncoderRoundTripsAnyPlane) {
    std::vector<uint8_t> data;
    // Runs of 40 fives alternate with 57 changing bytes, and the 300 nines exceed one packet's
    // 128, so the encoder has to split them.
    for (int i = 0; i < 1000; ++i) data.push_back(i % 97 < 40 ? 5 : uint8_t(i * 31));
    data.insert(data.end(), 300, 9);
    std::vector<uint8_t> coded = kvrle::EncodePlane(data.data(), data.size());
    EXPECT_EQ(DecodeOne(coded, static_cast<unsigned>(data.size())), data);
}

} // namespace
