// The image processing unit's intra decoding (the macroblock layer) and the picture encoder:
// hand-made pictures with known samples, encoder round trips under every combination of the
// picture flags, and damaged pictures that must fail without reading past their bytes.
#include "MovieTestUtil.h"

#include "ipu/PicCode.h"
#include "ipu/PicDecode.h"
#include "mpic/BitWriter.h"
#include "mpic/PicEncoder.h"
#include "mpic/Ppm.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace movietest;

namespace {

// RGBA of a decoded picture (planes to pixels, chroma nearest-neighbour).
Image ToImage(const hw::ipu::YuvPicture& p) {
    Image im{p.width, p.height, std::vector<uint8_t>(size_t(p.width) * size_t(p.height) * 4)};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const size_t c = size_t(y / 2) * size_t(p.width / 2) + size_t(x / 2);
            const pic::Rgb rgb = pic::YCbCrToRgb(p.y[size_t(y) * size_t(p.width) + size_t(x)], p.cb[c], p.cr[c]);
            uint8_t* o = im.at(x, y);
            o[0] = rgb.r;
            o[1] = rgb.g;
            o[2] = rgb.b;
            o[3] = 255;
        }
    return im;
}

// Decodes one picture from an exact-size copy of its bytes (so a read past them is seen).
size_t Decode(const std::vector<uint8_t>& bytes, int mbx, int mby, hw::ipu::YuvPicture& out, std::string* error = nullptr) {
    std::vector<uint8_t> exact(bytes);
    const char* why = "";
    const size_t used = hw::ipu::DecodePicture(exact.data(), exact.size(), mbx, mby, out, &why);
    if (error) *error = why;
    return used;
}

// Every code is peeked: the next n bits MSB first, zeros past the end, at every bit position of
// spans of each length from empty to well past the eight bytes the usual case loads at once.
TEST(BitReader, PeekGivesTheNextBitsMostSignificantFirstAndZerosPastTheEnd) {
    std::vector<uint8_t> data(21);
    uint32_t seed = 7;
    for (uint8_t& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    for (size_t size = 0; size <= data.size(); ++size) {
        // An exact-size copy, so that a read past the span is seen.
        const std::vector<uint8_t> span(data.begin(), data.begin() + long(size));
        auto bit = [&](size_t i) { return i < size * 8 ? (span[i / 8] >> (7 - i % 8)) & 1u : 0u; };
        hw::ipu::BitReader reader;
        for (size_t pos = 0; pos <= size * 8 + 3; ++pos)
            for (int n = 0; n <= 32; ++n) {
                reader.Reset(span.data(), size, pos);
                uint32_t expected = 0;
                for (int i = 0; i < n; ++i) expected = expected << 1 | bit(pos + size_t(i));
                ASSERT_EQ(reader.Peek(n), expected) << "size " << size << " at bit " << pos << ", " << n << " bits";
            }
    }
}

// Every AC table with its end-of-block and escape codes, and both DC size tables, are prefix
// codes (no code begins another) and no run/level pair is coded twice: a mistyped table entry
// shows here even when the encoder and the decoder agree on it.
TEST(PicCode, TablesArePrefixCodesWithoutDuplicates) {
    auto prefixFree = [](const std::vector<pic::Code>& codes) {
        for (size_t i = 0; i < codes.size(); ++i)
            for (size_t j = 0; j < codes.size(); ++j) {
                if (i == j || codes[i].length > codes[j].length) continue;
                if ((codes[j].bits >> (codes[j].length - codes[i].length)) == codes[i].bits) return false;
            }
        return true;
    };
    for (const pic::AcTable* t : {&pic::kAcTable0, &pic::kAcTable1}) {
        std::vector<pic::Code> codes{t->endOfBlock, pic::kAcEscape};
        std::set<std::pair<int, int>> pairs;
        for (int i = 0; i < t->count; ++i) {
            codes.push_back(t->entries[i].code);
            EXPECT_TRUE(pairs.insert({t->entries[i].run, t->entries[i].level}).second)
                << "run " << int(t->entries[i].run) << " level " << int(t->entries[i].level);
        }
        EXPECT_EQ(t->count, 111);
        EXPECT_TRUE(prefixFree(codes));
    }
    EXPECT_TRUE(prefixFree({pic::kDcLumaSize.begin(), pic::kDcLumaSize.end()}));
    EXPECT_TRUE(prefixFree({pic::kDcChromaSize.begin(), pic::kDcChromaSize.end()}));
}

// A 32 x 32 picture of four macroblocks written bit by bit from the standard's codes (not the
// encoder's tables): each block carries only its DC, so every sample of a component is the
// running DC / 8 (precision 0). Decoded colours match the BT.601 conversion of those samples.
TEST(IpuPicture, DcOnlyPictureGivesItsKnownColours) {
    struct Mb {
        int y, cb, cr; // sample values, multiples of 1 (DC = 8 x value)
    };
    const Mb mbs[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}};
    mpic::BitWriter w;
    w.Put(0x00, 8); // MPEG-2, precision 0, zig-zag, first AC table, linear scale
    // DC size codes (luma table B-12, chroma B-13) as bit strings.
    const char* lumaSize[] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
    const char* chromaSize[] = {"00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110"};
    auto bits = [&](const char* s) {
        for (; *s; ++s) w.PutBit(*s == '1');
    };
    auto dc = [&](int diff, const char* const* sizes) {
        int size = 0;
        for (int a = std::abs(diff); a; a >>= 1) ++size;
        bits(sizes[size]);
        if (size) w.Put(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), size);
        bits("10"); // end of block
    };
    int py = 128, pcb = 128, pcr = 128;
    for (const Mb& m : mbs) {
        bits("1"); // address increment 1
        bits("1"); // intra
        for (int b = 0; b < 4; ++b) {
            dc(m.y - py, lumaSize);
            py = m.y;
        }
        dc(m.cb - pcb, chromaSize);
        pcb = m.cb;
        dc(m.cr - pcr, chromaSize);
        pcr = m.cr;
    }
    w.AlignZero();
    w.Put(0x000001B0, 32);

    hw::ipu::YuvPicture out;
    std::string error;
    ASSERT_EQ(Decode(w.Bytes(), 2, 2, out, &error), w.Bytes().size()) << error;
    const Image im = ToImage(out);
    for (int i = 0; i < 4; ++i) {
        double expect[3];
        ReferenceRgb(mbs[i].y, mbs[i].cb, mbs[i].cr, expect);
        for (int y = 0; y < 16; y += 5)
            for (int x = 0; x < 16; x += 5) {
                const uint8_t* p = im.at((i % 2) * 16 + x, (i / 2) * 16 + y);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(p[c], expect[c], 2.0) << "macroblock " << i << " channel " << c;
            }
    }
}

// Every combination of the flag bits (MPEG-1 or -2 inverse quantisation and escapes, both scale
// types, both AC tables, both scans, dct_type per macroblock, the four DC precisions) encodes a
// picture that decodes back to its source: a gradient, with an interlaced band that the field
// DCT must put back line by line.
TEST(IpuPicture, EveryFlagCombinationRoundTrips) {
    const Image src = InterlacedBand(64, 48);
    for (int flags = 0; flags < 256; ++flags) {
        if (flags & 0x08) continue;
        SCOPED_TRACE("flags 0x" + std::to_string(flags));
        mpic::PicDesc desc;
        desc.flags = uint8_t(flags);
        desc.quantiser = 2;
        const std::vector<uint8_t> bytes = mpic::EncodePicture(src.rgba.data(), src.rgba.size(), 64, 48, desc);
        EXPECT_EQ(bytes[0], flags);
        hw::ipu::YuvPicture out;
        std::string error;
        ASSERT_EQ(Decode(bytes, 4, 3, out, &error), bytes.size()) << error;
        EXPECT_GE(Psnr(src, ToImage(out)), 35.0);
    }
}

// A smooth picture keeps at least 35 dB at the usual quantiser; a picture of sharp one-pixel
// detail at the finest quantiser takes the escape codes (large levels: MPEG-1's two-byte form,
// MPEG-2's 12-bit one) and still decodes close to its source; the coarsest quantiser keeps the
// colours of flat areas.
TEST(IpuPicture, QuantisersFromFinestToCoarsest) {
    // Sharp grey detail at the finest quantiser takes the escape codes.
    const Image detail = Detail(48, 32);
    struct Case {
        const Image* image;
        uint8_t flags;
        int quantiser;
        double minPsnr;
    };
    const Image smooth = Gradient(640, 448);
    const Image flat = Blocks(3, 2, {0xC02020, 0x20C020, 0x2020C0, 0xE0E0E0, 0x101010, 0x808000});
    const Case cases[] = {
        {&smooth, 0x00, 2, 38.0},          {&detail, 0x00, 1, 40.0},
        {&detail, pic::kFlagMpeg1, 1, 30.0}, {&detail, pic::kFlagIntraVlc | 0x03, 1, 40.0},
        {&flat, 0x00, 31, 38.0},           {&flat, pic::kFlagQScaleType, 31, 35.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " quantiser " + std::to_string(c.quantiser));
        mpic::PicDesc desc{c.flags, c.quantiser};
        const auto bytes = mpic::EncodePicture(c.image->rgba.data(), c.image->rgba.size(), c.image->width,
                                               c.image->height, desc);
        hw::ipu::YuvPicture out;
        std::string error;
        ASSERT_EQ(Decode(bytes, c.image->width / 16, c.image->height / 16, out, &error), bytes.size()) << error;
        EXPECT_GE(Psnr(*c.image, ToImage(out)), c.minPsnr);
    }
}

// Damaged pictures: each fails with its reason, reading nothing past the bytes it was given.
TEST(IpuPicture, DamagedPicturesFail) {
    const Image src = Gradient(32, 32);
    const auto good = mpic::EncodePicture(src.rgba.data(), src.rgba.size(), 32, 32, mpic::PicDesc{});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int mbx, mby;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    auto with = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    std::vector<Case> cases = {
        {"no closing word", cut(good.size() - 4), 2, 2},
        {"cut inside the closing word", cut(good.size() - 2), 2, 2},
        {"cut inside the macroblocks", cut(good.size() / 2), 2, 2},
        {"only the flag byte", cut(1), 2, 2},
        {"a zero address increment and type", with(1, 0x00), 2, 2},
        {"more macroblocks than the size", good, 1, 2},
        {"fewer macroblocks than the size", good, 2, 3},
    };
    // A quantiser code of 0 in an intra+quant macroblock: '1' '01' '00000'.
    mpic::BitWriter zeroQuant;
    zeroQuant.Put(0, 8);
    zeroQuant.Put(0b10100000, 8);
    zeroQuant.Put(0, 24);
    cases.push_back({"quantiser code 0", zeroQuant.Bytes(), 1, 1});
    // No AC code begins with twelve zeros: '1' '1', luma DC size 0 '100', then sixteen zeros.
    mpic::BitWriter badAc;
    badAc.Put(0, 8);
    badAc.Put(0b11100, 5);
    badAc.Put(0, 32);
    badAc.Put(0x000001B0, 32);
    cases.push_back({"an invalid AC code", badAc.Bytes(), 1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hw::ipu::YuvPicture out;
        std::string error;
        EXPECT_EQ(Decode(c.bytes, c.mbx, c.mby, out, &error), 0u);
        EXPECT_FALSE(error.empty());
    }
}

// A run that draws nothing decodes movie pictures without samples: the decoder must then read
// exactly the codes it reads with samples, stop at the same bit and fail with the same error, for
// sound pictures under every flag combination and for those pictures with bytes damaged.
TEST(IpuPicture, WithoutSamplesEveryCodeIsReadAndCheckedAsWithThem) {
    struct Step {
        bool next;
        std::string error;
        size_t position;
        int after;
    };
    auto run = [](const std::vector<uint8_t>& bytes, bool samples) {
        hw::ipu::BitReader bits;
        bits.Reset(bytes.data(), bytes.size(), 8);
        hw::ipu::IntraDecoder dec;
        dec.Begin(bytes[0], 1);
        dec.SetSamples(samples);
        hw::ipu::YuvMacroblock mb;
        std::vector<Step> steps;
        for (int m = 0; m < 12; ++m) {
            const bool next = dec.Next(bits, mb);
            const int after = next ? int(dec.Lookahead(bits)) : -1;
            steps.push_back({next, dec.Error(), bits.Position(), after});
            if (!next || after != int(hw::ipu::IntraDecoder::After::More)) break;
        }
        return steps;
    };
    const Image src = InterlacedBand(64, 48);
    uint32_t seed = 3;
    for (int flags = 0; flags < 256; flags += 5) {
        if (flags & 0x08) continue;
        mpic::PicDesc desc;
        desc.flags = uint8_t(flags);
        desc.quantiser = 1 + flags % 31;
        const std::vector<uint8_t> good = mpic::EncodePicture(src.rgba.data(), src.rgba.size(), 64, 48, desc);
        for (int damage = 0; damage < 8; ++damage) {
            std::vector<uint8_t> bytes = good;
            if (damage > 0) {
                seed = seed * 1664525u + 1013904223u;
                bytes[1 + (seed >> 8) % (bytes.size() - 1)] ^= uint8_t(1u << (seed >> 28) % 8);
            }
            SCOPED_TRACE("flags 0x" + std::to_string(flags) + " damage " + std::to_string(damage));
            const std::vector<Step> with = run(bytes, true), without = run(bytes, false);
            ASSERT_EQ(with.size(), without.size());
            for (size_t m = 0; m < with.size(); ++m) {
                EXPECT_EQ(with[m].next, without[m].next) << "macroblock " << m;
                EXPECT_EQ(with[m].error, without[m].error) << "macroblock " << m;
                EXPECT_EQ(with[m].position, without[m].position) << "macroblock " << m;
                EXPECT_EQ(with[m].after, without[m].after) << "macroblock " << m;
            }
        }
    }
}

// The encoder refuses what it cannot code, naming the reason.
TEST(PicEncoder, RefusesBadDescriptionsAndImages) {
    const Image src = Gradient(32, 32);
    struct Case {
        int width, height;
        size_t bytes;
        mpic::PicDesc desc;
    };
    const Case cases[] = {
        {15, 32, src.rgba.size(), {}},          {32, 8, src.rgba.size(), {}},
        {32, 32, src.rgba.size() - 1, {}},      {32, 32, src.rgba.size(), {0x00, 0}},
        {32, 32, src.rgba.size(), {0x00, 32}},  {32, 32, src.rgba.size(), {0x08, 2}},
    };
    for (const Case& c : cases)
        EXPECT_THROW(mpic::EncodePicture(src.rgba.data(), c.bytes, c.width, c.height, c.desc), mpic::EncodeError);
}

} // namespace

namespace {

// The encoder command's image input: whole P6 images only.
TEST(Ppm, ReadsWholeImagesOnly) {
    auto ppm = [](const std::string& header, size_t dataBytes) {
        std::vector<uint8_t> b(header.begin(), header.end());
        for (size_t i = 0; i < dataBytes; ++i) b.push_back(uint8_t(i * 7));
        return b;
    };
    mpic::RgbaImage im;
    std::string error;
    ASSERT_TRUE(mpic::ReadPpm(ppm("P6\n# made by hand\n3 2\n255\n", 18), im, error)) << error;
    EXPECT_EQ(im.width, 3);
    EXPECT_EQ(im.height, 2);
    ASSERT_EQ(im.rgba.size(), 24u);
    EXPECT_EQ(im.rgba[4 + 0], 21); // second pixel: bytes 3, 4, 5 of the data
    EXPECT_EQ(im.rgba[4 + 2], 35);
    EXPECT_EQ(im.rgba[7], 255);
    const std::vector<uint8_t> bad[] = {
        ppm("P3\n3 2\n255\n", 18), ppm("P6\n3 2\n65535\n", 36), ppm("P6\n3 2\n255\n", 17),
        ppm("P6\n0 2\n255\n", 0),  ppm("P6\n3 2", 0),           ppm("P6\n99999999 2\n255\n", 10),
    };
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(mpic::ReadPpm(b, im, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
