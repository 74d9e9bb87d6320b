// Overlay textures: a picture in memory, drawn as a sprite without a texture set. The substance
// made for it uploads the texels (and the colour table of an 8- or 4-bit picture) and draws
// them where the sprite lies; its partition's bin says whether any texel is translucent.
#include <gtest/gtest.h>

#include "RendererFixture.h"
#include "RendererRig.h"

#include <cstring>
#include <string>
#include <vector>

#include "Renderer/Substance.h"
#include "hw/gs.h"
#include "hw/memory.h"

namespace {

using kvtest::kBackground;

constexpr uint32_t kRed = 0x0000C0, kBlue = 0xC00000;

uint64_t Tex0(uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, bool clut) {
    return uint64_t(tbw) << 14 | uint64_t(psm) << 20 | uint64_t(tw) << 26 | uint64_t(th) << 30 | 1ull << 34 |
           (clut ? 1ull << 61 : 0);
}

unsigned char* GuestCopy(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<unsigned char*>(hw::StaticAlloc(static_cast<uint32_t>(bytes.size()), 128, "overlay texels"));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

void Put32(std::vector<uint8_t>& b, size_t texel, uint32_t v) { std::memcpy(&b[4 * texel], &v, 4); }

struct PictureCase {
    const char* name;
    uint32_t psm; // 0x00 32-bit, 0x13 8-bit, 0x14 4-bit
};

class OverlayPictureTest : public testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override { kvtest::StartRendererOnGs(kBackground); }
    void TearDown() override { defaultBackgroundColour_g = 0; }
};

// Pixels of the colour in columns [x0, x1) of the 512 x 512 frame.
int Count(uint32_t colour, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = x0; x < x1; ++x) n += (hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF) == colour;
    return n;
}

// A 16 x 16 picture whose left half is red and right half blue, drawn over a 256 x 128 rectangle:
// each half of the rectangle shows its colour.
TEST_P(OverlayPictureTest, ASpriteOfAnOverlayPictureShowsItsTexels) {
    const PictureCase& c = GetParam();
    std::vector<uint8_t> texels, clut;
    auto left = [](uint32_t i) { return (i % 16) < 8; };
    if (c.psm == 0x00) {
        texels.resize(16 * 16 * 4);
        for (uint32_t i = 0; i < 256; ++i) Put32(texels, i, 0x80000000u | (left(i) ? kRed : kBlue));
    } else {
        // Index 0 red, 1 blue: the first two entries sit at the start of either table's layout.
        clut.assign(c.psm == 0x13 ? 16 * 16 * 4 : 8 * 2 * 4, 0);
        Put32(clut, 0, 0x80000000u | kRed);
        Put32(clut, 1, 0x80000000u | kBlue);
        if (c.psm == 0x13) {
            for (uint32_t i = 0; i < 256; ++i) texels.push_back(left(i) ? 0 : 1);
        } else {
            texels.assign(128, 0);
            for (uint32_t i = 0; i < 256; ++i) texels[i / 2] |= uint8_t((left(i) ? 0 : 1) << (4 * (i & 1)));
        }
    }
    const OverlayTexture overlay{GuestCopy(texels), clut.empty() ? nullptr : GuestCopy(clut),
                                 Tex0(c.psm ? 2 : 1, c.psm, 4, 4, !clut.empty())};
    Substance* s = substanceFromOverlayTexture(&overlay);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->numTextureReferences, clut.empty() ? 1 : 2);
    auto* m = static_cast<Material*>(hw::StaticAlloc(sizeof(Material), 16, "overlay material"));
    m->numSubstances = 1;
    m->substance[0] = s;

    const XYZ a{16 * 64, 16 * 64, 0}, b{16 * 320, 16 * 192, 0};
    const Sprite sprite{m, RGBA{128, 128, 128, 128}, {{UV{0, 0}, a}, {UV{256, 256}, b}}};
    clearFrameBuffer();
    startFrame_renderer();
    addSprite_renderer(&sprite);
    startFrame_renderer();
    startFrame_renderer();
    for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();

    const int bin = texturePartition(s)->bin.bin;
    const uint64_t ga = gsCoordsFromUserCoords(a, true, bin), gb = gsCoordsFromUserCoords(b, true, bin);
    const int area = int(((gb & 0xFFFF) - (ga & 0xFFFF)) / 16) * int((((gb >> 16) & 0xFFFF) - ((ga >> 16) & 0xFFFF)) / 16);
    ASSERT_GT(area, 10000);
    // Filtering blends the texels a pixel falls between, so half a texel (6.4 pixels) at each
    // edge and either side of the middle shows neither colour: each colour covers at least 7/16
    // of the rectangle, on its own side.
    const int mid = int(((ga & 0xFFFF) + (gb & 0xFFFF)) / 32) - 0x700;
    EXPECT_GE(Count(kRed, 0, mid), area * 43 / 100);
    EXPECT_GE(Count(kBlue, mid, 512), area * 43 / 100);
    EXPECT_EQ(Count(kRed, mid, 512) + Count(kBlue, 0, mid), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, OverlayPictureTest,
                         testing::Values(PictureCase{"Psmct32", 0x00}, PictureCase{"Psmt8WithItsTable", 0x13},
                                         PictureCase{"Psmt4WithItsTable", 0x14}),
                         [](const testing::TestParamInfo<PictureCase>& i) { return i.param.name; });

class OverlayBinTest : public ::testing::Test {
protected:
    void SetUp() override { kvtest::StartRendererOnGs(kBackground); }
};

TEST_F(OverlayBinTest, APictureWithATranslucentTexelGoesToTheTranslucentBin) {
    struct Case {
        const char* what;
        uint32_t psm, tw, th;
        std::vector<std::pair<uint32_t, uint8_t>> alphas; // texel, alpha; every other texel 0x80
        int bin;                                          // -1: no substance
    };
    const Case cases[] = {
        {"32-bit, every texel opaque", 0x00, 4, 3, {}, 0},
        {"32-bit, the last texel a little translucent", 0x00, 4, 3, {{127, 0x7F}}, 1},
        {"32-bit, the first texel's alpha past opaque", 0x00, 4, 3, {{0, 0xFF}}, 1},
        {"8-bit: its alpha is in the table, not read", 0x13, 4, 4, {{0, 0x00}}, 0},
        {"wider than 1024 texels", 0x00, 11, 0, {}, -1},
        {"larger than half the texture space", 0x00, 10, 10, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t texels = c.bin < 0 ? 1 : (1u << c.tw) << c.th; // refused before a texel is read
        std::vector<uint8_t> data(texels * 4, 0x80);
        for (auto [texel, alpha] : c.alphas) data[4 * texel + 3] = alpha;
        std::vector<uint8_t> clut(16 * 16 * 4, 0);
        const OverlayTexture overlay{GuestCopy(data), c.psm ? GuestCopy(clut) : nullptr,
                                     Tex0(c.psm ? 2 : 1, c.psm, c.tw, c.th, c.psm != 0)};
        testing::internal::CaptureStdout();
        Substance* s = substanceFromOverlayTexture(&overlay);
        const std::string log = testing::internal::GetCapturedStdout();
        if (c.bin < 0) {
            EXPECT_EQ(s, nullptr);
            EXPECT_NE(log.find("does not fit a texture partition"), std::string::npos) << log;
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(texturePartition(s)->bin.bin, c.bin);
    }
    // Promotion only raises a bin.
    TexturePartition p{};
    p.bin.bin = 1;
    promote(&p, 0);
    EXPECT_EQ(p.bin.bin, 1);
    promote(&p, 5);
    EXPECT_EQ(p.bin.bin, 5);
}

} // namespace
