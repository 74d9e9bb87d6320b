// Texel data of the .tsc writer, checked on the graphics synthesizer stand-in: each texture
// record is uploaded in its transfer format at its block (compressed ones expanded through
// their table, as the texture upload does), then drawn 1:1 with the substance's TEX0 into a
// frame; every drawn pixel must be the picture's texel.
#include <gtest/gtest.h>

#include <cstring>

#include "ModelsFixture.h"
#include "hw/gs.h"
#include "hw/gslayout.h"

using namespace kvtest;
namespace gs = hw::gs;

namespace {

// The frame starts at page 100, which is block 3200 at 32 blocks to a page. That is past the 2,752
// blocks a partition can hold from block 0, so drawing never overwrites the texture being read.
constexpr uint32_t kPartitionBlock = 0, kFramePage = 100;

uint64_t U64(const std::vector<uint8_t>& b, uint32_t at) {
    uint64_t v;
    std::memcpy(&v, &b[at], 8);
    return v;
}
uint32_t U32(const std::vector<uint8_t>& b, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

void Upload(uint32_t block, uint32_t format, uint32_t rw, uint32_t rh, const uint8_t* data, size_t bytes) {
    // Buffer width counts in units of 64 texels, but 8-bit and 4-bit pages are 128 texels wide, so
    // those formats are rounded up to an even number. A 16-texel-wide T8 upload gets 2, a
    // 16-texel-wide CT32 one gets 1.
    uint32_t dbw = (format == gslayout::PSMT8 || format == gslayout::PSMT4) ? 2 * ((rw + 127) / 128) : (rw + 63) / 64;
    gs::WriteRegister(gs::BITBLTBUF, uint64_t(block) << 32 | uint64_t(dbw) << 48 | uint64_t(format) << 56);
    gs::WriteRegister(gs::TRXPOS, 0);
    gs::WriteRegister(gs::TRXREG, rw | uint64_t(rh) << 32);
    // Writing TRXDIR starts the transfer, so destination, position and size must be set before it
    // and the data sent after it.
    gs::WriteRegister(gs::TRXDIR, 0);
    gs::WriteImageData(data, bytes);
}

// Draws a rectangle from the origin to (w, h) using two corners. Coordinates have four fraction
// bits, so 16 becomes 256, and equal UV and XYZ values map one texel to each pixel. The second
// XYZ2 write completes the sprite.
void Sprite(uint32_t w, uint32_t h) {
    gs::WriteRegister(gs::UV, 0);
    gs::WriteRegister(gs::XYZ2, 0);
    gs::WriteRegister(gs::UV, uint64_t(w << 4) | uint64_t(h << 4) << 16);
    gs::WriteRegister(gs::XYZ2, uint64_t(w << 4) | uint64_t(h << 4) << 16);
}

// Points drawing context ctx (0 or 1) at a 32-bit frame. The index is added to the address of the
// first context's registers, the depth test is set to pass and depth writes are masked, so only
// the texture decides the pixels.
void Target(int ctx, uint32_t page, uint32_t fbw, uint32_t w, uint32_t h) {
    gs::WriteRegister(gs::FRAME_1 + ctx, page | uint64_t(fbw) << 16);
    gs::WriteRegister(gs::ZBUF_1 + ctx, 0x300 | 1ull << 32);
    gs::WriteRegister(gs::TEST_1 + ctx, 0x30000);
    // Scissor bounds are inclusive, hence the last column and row instead of the size.
    gs::WriteRegister(gs::SCISSOR_1 + ctx, uint64_t(w - 1) << 16 | uint64_t(h - 1) << 48);
    gs::WriteRegister(gs::XYOFFSET_1 + ctx, 0);
    gs::WriteRegister(gs::CLAMP_1 + ctx, 0);
    gs::WriteRegister(gs::TEX1_1 + ctx, 0);
}

// Uploads record i of the set as the texture upload sends it; returns its block.
uint32_t UploadRecord(const std::vector<uint8_t>& set, const tsc::Layout& L, int i, uint32_t clutBlock) {
    uint32_t rec = L.textureRecords[i];
    uint64_t tex0 = U64(set, rec);
    // TEX0 stores width and height as powers of two: a field of 4 means 16 texels.
    uint32_t psm = (tex0 >> 20) & 0x3F, w = 1u << ((tex0 >> 26) & 0xF), h = 1u << ((tex0 >> 30) & 0xF);
    uint32_t block = kPartitionBlock + static_cast<uint16_t>(U32(set, rec + 20));
    uint8_t transfer = set[rec + 22];
    // The low six bits of the transfer byte are the upload format; bit 0x40 marks a texture stored
    // compressed.
    uint32_t format = transfer & 0x3F;
    const uint8_t* data = set.data() + L.tst + U32(set, rec + 8);
    // This counts half bytes per texel: 8 for 32-bit, 4 for 16-bit, 2 for 8-bit and 1 for 4-bit
    // formats. A 32 x 16 T4 texture therefore has 512 * 1 / 2 = 256 bytes.
    uint32_t eighths = (psm & 7) < 4 ? 8 - 2 * (psm & 7) : 1;
    size_t bytes = size_t(w) * h * eighths / 2;
    if (transfer & 0x40) {
        // The compressed indices go just behind the room for the expanded texture. At 128 x 128
        // that is 64 blocks on: 4,096 one-byte indices are uploaded as 128 x 32, and drawing them
        // through the table as 32-bit pixels produces the 16,384 bytes of the full 8-bit texture.
        uint32_t dest = block + w * h / 256;
        Upload(dest, format, w, h / 4, data, bytes / 4);
        // The expansion draws in the second context with the texture's own memory as its frame.
        // The frame address is in pages, so the block has to be a multiple of 32.
        Target(1, block / 32, w / 64, w, h / 4);
        gs::WriteRegister(gs::TEX0_2, dest | uint64_t(w / 64) << 14 | uint64_t(gslayout::PSMT8) << 20 |
                                          uint64_t((tex0 >> 26) & 0xF) << 26 | uint64_t(((tex0 >> 30) & 0xF) - 2) << 30 |
                                          1ull << 34 | 1ull << 35 | uint64_t(clutBlock) << 37 | 1ull << 61);
        gs::WriteRegister(gs::PRIM, 0x316);
        Sprite(w, h / 4);
    } else if (psm != format) {
        // The data is sent in a wider format over half the width and height, with the byte count
        // unchanged: a 16 x 16 T8 texture has 256 bytes, the same as 8 x 8 texels of 32 bits.
        Upload(block, format, w / 2, h / 2, data, bytes);
    } else {
        Upload(block, format, w, h, data, bytes);
    }
    return block;
}

struct Case {
    tsc::Format format;
    uint32_t w, h;
};

class TexelLayoutTest : public ModelsTest, public testing::WithParamInterface<Case> {};

TEST_P(TexelLayoutTest, DrawnTexelsAreThePicture) {
    gs::Reset();
    Case c = GetParam();
    tsc::SetDesc desc = OneTextureSet(c.format, c.w, c.h);
    tsc::Layout L;
    std::vector<uint8_t> set = Write(desc, &L);
    ASSERT_FALSE(set.empty());
    int main = L.textureOf[0], palette = L.paletteOf[0], expansion = L.expansionOf[0];
    // The order matters: the expansion table has to be in memory before the main record is
    // uploaded, because a compressed one is drawn through it at once. A negative record number
    // means the format has no such table.
    uint32_t expansionBlock = expansion >= 0 ? UploadRecord(set, L, expansion, 0) : 0;
    uint32_t paletteBlock = palette >= 0 ? UploadRecord(set, L, palette, 0) : 0;
    uint32_t block = UploadRecord(set, L, main, expansionBlock);

    // The substance's TEX0 with the addresses the references patch.
    uint64_t tex0 = U64(set, L.packets[0] + 32) | block | uint64_t(paletteBlock) << 37;
    tex0 = (tex0 & ~(3ull << 35)) | 1ull << 35; // DECAL: the texel as it is
    uint32_t fbw = (c.w + 63) / 64;
    Target(0, kFramePage, fbw, c.w, c.h);
    // TEXA supplies the alpha of 16-bit texels: 0x80 where the alpha bit is set and 0 where it is
    // clear.
    gs::WriteRegister(gs::TEXA, 0x80ull << 32);
    gs::WriteRegister(gs::TEX0_1, tex0);
    gs::WriteRegister(gs::PRIM, 0x116);
    Sprite(c.w, c.h);

    const tsc::Image& img = desc.textures[0].image;
    int wrong = 0;
    for (uint32_t y = 0; y < c.h; ++y)
        for (uint32_t x = 0; x < c.w; ++x) {
            uint32_t want = img.At(x, y);
            // CT16 keeps five bits per colour channel, so the expected texel takes the same round
            // trip and loses the same low bits.
            if (c.format == tsc::Format::CT16) want = tsc::FromCT16(tsc::ToCT16(want));
            uint32_t got = gs::ReadPixel(gslayout::PSMCT32, kFramePage * 32, fbw, x, y);
            // Each mismatch raises the count, but only the first five are printed, so a wholly
            // wrong texture does not flood the log.
            if (got != want && wrong++ < 5) ADD_FAILURE() << "texel " << x << "," << y << ": " << std::hex << got << " not " << want;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, TexelLayoutTest,
                         testing::Values(Case{tsc::Format::CT32, 16, 8}, Case{tsc::Format::CT32, 128, 64},
                                         Case{tsc::Format::CT16, 64, 32}, Case{tsc::Format::T8, 16, 16},
                                         Case{tsc::Format::T8, 256, 64}, Case{tsc::Format::T4, 32, 16},
                                         Case{tsc::Format::T4, 128, 128}, Case{tsc::Format::Compressed, 128, 128}));

TEST_F(ModelsTest, WriterRefusesWhatItCannotHold) {
    const struct {
        tsc::Format format;
        uint32_t w, h, colours;
    } cases[] = {{tsc::Format::CT32, 12, 16, 4}, {tsc::Format::T4, 16, 16, 17}, {tsc::Format::T8, 8, 8, 4},
                 {tsc::Format::Compressed, 64, 128, 4}, {tsc::Format::CT32, 2048, 8, 4}};
    // Among the refused cases, a width of 12 is not a power of two, 17 colours do not fit a 4-bit
    // index, and 2048 is beyond the 1024 texels that TEX0 can describe.
    for (auto c : cases) {
        tsc::SetDesc s;
        s.textures.push_back({Picture(c.w, c.h, c.colours), c.format});
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(tsc::WriteTsc(s, out, error)) << c.w << "x" << c.h;
        EXPECT_FALSE(error.empty());
    }
    // A partition holds 2,752 blocks: three 512x256 32-bit textures do not fit in one.
    tsc::SetDesc s;
    // Each texture takes 512 * 256 * 4 / 256 = 2,048 blocks, so one fits in a partition and two
    // already do not.
    for (int i = 0; i < 3; ++i) s.textures.push_back({Picture(512, 256, 3), tsc::Format::CT32});
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(tsc::WriteTsc(s, out, error));
    // With one texture per partition each gets the 2,752 blocks to itself, and the same
    // description is accepted.
    s.texturesPerPartition = 1;
    EXPECT_TRUE(tsc::WriteTsc(s, out, error)) << error;
}

} // namespace
