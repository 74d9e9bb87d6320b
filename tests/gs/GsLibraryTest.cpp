// The graphics, DMA and VIF1-packet libraries driving the stand-in as the front end and the movie
// display do: a VIF1 packet with DIRECT sections and an image reference, the double buffer.
#include "GsTestUtil.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hw/registers.h"
#include "sce/libdma.h"
#include "sce/libgraph.h"
#include "sce/libvifpk.h"

using namespace gstest;
namespace gs = hw::gs;

namespace {

class GsLibrary : public ::testing::Test {
protected:
    void SetUp() override { ResetAndSetUp(); }
};

TEST_F(GsLibrary, VifPacketWithDirectSectionsAndAnImageReference) {
    auto* image = static_cast<uint32_t*>(hw::StaticAlloc(8 * 8 * 4, 16, "test image"));
    for (uint32_t i = 0; i < 64; ++i) image[i] = 0x80000000u | i;
    auto* buffer = hw::StaticAlloc(4096, 16, "test packet");
    sceVif1Packet pk;
    sceVif1PkInit(&pk, buffer);
    sceVif1PkRefLoadImage(&pk, 0x2A80, 0, 1, image, 16, 0, 0, 8, 8);
    sceVif1PkCnt(&pk, 0);
    sceVif1PkOpenDirectCode(&pk, 0);
    sceVif1PkOpenGifTag(&pk, uint64_t(1) << 15 | uint64_t(1) << 60, 0xE);
    sceVif1PkAddGsAD(&pk, gs::TEX0_1, Tex0(0x2A80, 1, PSMCT32, 3, 3, true, 1));
    sceVif1PkAddGsAD(&pk, gs::PRIM, 6 | 0x10 | 0x100);
    sceVif1PkAddGsAD(&pk, gs::UV, Uv(0, 0));
    sceVif1PkAddGsAD(&pk, gs::XYZ2, Xyz(16 * 16, 0, 0));
    sceVif1PkAddGsAD(&pk, gs::UV, Uv(128, 128));
    sceVif1PkAddGsAD(&pk, gs::XYZ2, Xyz(24 * 16, 8 * 16, 0));
    sceVif1PkCloseGifTag(&pk);
    sceVif1PkCloseDirectCode(&pk);
    sceVif1PkEnd(&pk, 0);
    EXPECT_GT(sceVif1PkTerminate(&pk), 0u);
    ASSERT_EQ(sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), buffer), 0);
    EXPECT_EQ(sceGsSyncPath(0, 0), 0);
    std::vector<uint32_t> expect(image, image + 64);
    EXPECT_TRUE(RectIs("vifpk", PSMCT32, 0, 8, 16, 0, 8, 8, expect));
    EXPECT_EQ(hw::vif1::Errors(), 0u);
}

// An image of more quadwords than one GIF tag carries (32,767) still arrives whole.
TEST_F(GsLibrary, AnImageBiggerThanOneGifTagArrivesWhole) {
    const uint32_t w = 512, h = 256, qwords = w * h * 4 / 16; // 32,768
    auto* image = static_cast<uint32_t*>(hw::StaticAlloc(w * h * 4, 16, "big test image"));
    for (uint32_t i = 0; i < w * h; ++i) image[i] = i * 2654435761u;
    auto* buffer = hw::StaticAlloc(4096, 16, "test packet");
    sceVif1Packet pk;
    sceVif1PkInit(&pk, buffer);
    sceVif1PkRefLoadImage(&pk, 0, 0, w / 64, image, qwords, 0, 0, w, h);
    sceVif1PkEnd(&pk, 0);
    EXPECT_GT(sceVif1PkTerminate(&pk), 0u);
    ASSERT_EQ(sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), buffer), 0);
    EXPECT_EQ(sceGsSyncPath(0, 0), 0);
    std::vector<uint32_t> expect(image, image + w * h);
    EXPECT_TRUE(RectIs("bigimage", PSMCT32, 0, w / 64, 0, 0, w, h, expect));
    EXPECT_EQ(hw::vif1::Errors(), 0u);
}

TEST_F(GsLibrary, DoubleBufferDrawsOneBufferAndShowsTheOther) {
    sceGsResetGraph(0, SCE_GS_INTERLACE, SCE_GS_PAL, SCE_GS_FIELD);
    EXPECT_TRUE(hw::IsPalMode());
    auto* db = static_cast<sceGsDBuff*>(hw::StaticAlloc(sizeof(sceGsDBuff), 16, "test dbuff"));
    sceGsSetDefDBuff(db, SCE_GS_PSMCT32, 640, 256, SCE_GS_ZNOUSE, SCE_GS_PSMZ24, SCE_GS_CLEAR);
    // Side 0 draws buffer 0 (page 0) and shows buffer 1 (page 80, the 640 x 256 buffer after it).
    EXPECT_EQ(db->draw0.frame1.FBP, 0u);
    EXPECT_EQ(db->disp[0].dispfb.FBP, 80u);
    EXPECT_EQ(db->disp[0].display.DW, 2559u);
    EXPECT_EQ(db->disp[0].display.DH, 511u);
    sceGsSwapDBuff(db, 0);
    // Drawing through side 0's environment: centred at 2048, so (2048 - 320, 2048 - 128) is (0, 0).
    Sprite(2048 - 320, 2048 - 128, 2048 - 318, 2048 - 127, Rgba(50, 60, 70, 0x80));
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 10, 0, 0), 0x80463C32u);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 10, 2, 0), 0u);
    // Side 1 shows buffer 0: the picture carries the sprite, line-doubled.
    sceGsSwapDBuff(db, 1);
    gs::Picture p = gs::DisplayedPicture();
    EXPECT_EQ(p.rgba[0], 0xFF463C32u);
    EXPECT_EQ(p.rgba[640], 0xFF463C32u);
    EXPECT_EQ(p.rgba[2], 0xFF000000u);
    // The swap's clear wiped buffer 1 drawn through side 1.
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 80 * 32, 10, 5, 5), 0u);
}

// A 448-line interlaced picture drawn as the front end draws it: a field of 224 lines per
// vertical blank, half a line lower on the odd field, the double buffer swapped at each. A rule
// one picture line high falls on one field's lines only, so it shows in place, and the same on
// every tick, only where both fields are woven back into one frame.
TEST_F(GsLibrary, AnInterlacedPictureIsShownWholeEveryLineInPlaceOnEveryTick) {
    sceGsResetGraph(0, SCE_GS_INTERLACE, SCE_GS_NTSC, SCE_GS_FIELD);
    auto* db = static_cast<sceGsDBuff*>(hw::StaticAlloc(sizeof(sceGsDBuff), 16, "test dbuff"));
    sceGsSetDefDBuff(db, SCE_GS_PSMCT32, 640, 224, SCE_GS_ZNOUSE, SCE_GS_PSMZ24, SCE_GS_CLEAR);
    // Picture lines from the top: pairs, a lone even and a lone odd line, a run of three.
    const std::vector<int> rules = {10, 11, 100, 203, 300, 301, 302, 447};
    const auto lit = [&](int y) { return std::find(rules.begin(), rules.end(), y) != rules.end(); };
    std::vector<uint32_t> previous;
    for (int tick = 0; tick < 6; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        const int field = sceGsSyncV(0);
        sceGsSetHalfOffset(field ? &db->draw1 : &db->draw0, 2048, 2048, short(field));
        sceGsSwapDBuff(db, field);
        // Picture line r is buffer line r / 2: in sixteenths of a buffer line, 8 r from the top.
        for (int r : rules)
            Packet()
                .Ad(gs::PRIM, 6)
                .Ad(gs::RGBAQ, Rgba(200, 200, 200, 0x80))
                .Ad(gs::XYZ2, Xyz((2048 - 320) * 16, (2048 - 112) * 16 + 8 * r, 0))
                .Ad(gs::XYZ2, Xyz((2048 + 320) * 16, (2048 - 112) * 16 + 8 * (r + 1), 0))
                .Send();
        const gs::Picture p = gs::DisplayedPicture();
        // The first two fields each come once before both have been scanned.
        if (tick < 2) continue;
        for (int y = 0; y < 448; ++y)
            for (int x : {0, 320, 639})
                ASSERT_EQ(p.rgba[size_t(y) * 640 + size_t(x)], lit(y) ? 0xFFC8C8C8u : 0xFF000000u) << x << "," << y;
        if (!previous.empty()) EXPECT_TRUE(p.rgba == previous) << "the picture changed from the tick before";
        previous = p.rgba;
    }
}

TEST_F(GsLibrary, SyncVWaitsForTheNextVerticalBlankAndReportsTheField) {
    uint64_t before = hw::VBlankCount();
    int field = sceGsSyncV(0);
    EXPECT_EQ(hw::VBlankCount(), before + 1);
    EXPECT_EQ(field, hw::FieldBit() ? 1 : 0);
    EXPECT_NE(sceGsSyncV(0), field);
}

} // namespace
