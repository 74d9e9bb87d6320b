// The GS service passes on the graphics stand-in, checked against patterns whose expected
// results follow from the geometry of each pass.
#include <gtest/gtest.h>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "RendererFixture.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/registers.h"

namespace {

using kvtest::kPsmct32;
using kvtest::kPsmz24;
using kvtest::RendererTest;

class GsPassTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        initialise_renderer(2);
        // What the vertical blank sends before a frame's passes.
        setFrameBuffer(0);
        setXYOffset(0);
    }
    static uint32_t frame(int x, int y) { return hw::gs::ReadPixel(kPsmct32, 0, 8, x, y); }
    static void setFrame(int x, int y, uint32_t c) { hw::gs::WritePixel(kPsmct32, 0, 8, x, y, c); }
    static uint32_t z(int x, int y) { return hw::gs::ReadPixel(kPsmz24, 0x1A00, 8, x, y); }
};

TEST_F(GsPassTest, TheClearSetsEveryPixelAndZ) {
    defaultBackgroundColour_g = 0x00123456;
    for (int y = 0; y < 512; y += 3) {
        setFrame(y, y, 0xFFFFFFFF);
        hw::gs::WritePixel(kPsmz24, 0x1A00, 8, y, y, 0xABCDEF);
    }
    clearFrameBuffer_gs();
    int wrong = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if ((frame(x, y) & 0xFFFFFF) != 0x123456 || z(x, y) != 0) ++wrong;
    EXPECT_EQ(wrong, 0);
    defaultBackgroundColour_g = 0;
}

TEST_F(GsPassTest, TheZClearLeavesThePictureAndZeroesTheFieldsZ) {
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; x += 7) {
            setFrame(x, y, 0x80000000u | uint32_t(x * 3 + y));
            if (y < 256) hw::gs::WritePixel(kPsmz24, 0x1A00, 8, x, y, 0x777777);
        }
    clearZBuffer();
    int wrongPicture = 0, wrongZ = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; x += 7) {
            if (frame(x, y) != (0x80000000u | uint32_t(x * 3 + y))) ++wrongPicture;
            if (y < 256 && z(x, y) != 0) ++wrongZ;
        }
    EXPECT_EQ(wrongPicture, 0);
    EXPECT_EQ(wrongZ, 0);
}

TEST_F(GsPassTest, TheCopyStretchesTheTopHalfTo640Pixels) {
    // Colour by 32-column block (red) and by row (green).
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) setFrame(x, y, uint32_t((x / 32) * 16) | uint32_t(y) << 8);
    copyFramebuffer();
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int i = 0; i < 16; ++i)
            // Pixels 5-35 of each 40-pixel strip sample only their own block's texels.
            for (int k = 5; k < 36; ++k) {
                uint32_t c = hw::gs::ReadPixel(kPsmct32, 0x1000, 10, 40 * i + k, y) & 0xFFFFFF;
                if (c != (uint32_t(i * 16) | uint32_t(y) << 8)) ++wrong;
            }
    EXPECT_EQ(wrong, 0);
    // Every one of the 640 columns was written (the display buffer starts cleared to 0; columns
    // between blocks blend two, so only 'written' is asked).
    int unwritten = 0;
    for (int x = 0; x < 640; ++x)
        if ((hw::gs::ReadPixel(kPsmct32, 0x1000, 10, x, 100) >> 8 & 0xFF) == 0) ++unwritten;
    EXPECT_EQ(unwritten, 0);
    // The edges show the picture's own edge texels on every row: the last column takes nothing of
    // texel 512, which in memory is column 0 of the row 32 lower (red 0, green 32 more).
    int edges = 0;
    for (int y = 0; y < 256; ++y) {
        edges += (hw::gs::ReadPixel(kPsmct32, 0x1000, 10, 0, y) & 0xFFFFFF) != (uint32_t(y) << 8);
        edges += (hw::gs::ReadPixel(kPsmct32, 0x1000, 10, 639, y) & 0xFFFFFF) != (uint32_t(15 * 16) | uint32_t(y) << 8);
    }
    EXPECT_EQ(edges, 0);
}

TEST_F(GsPassTest, TheShrinkAveragesLinePairs) {
    // Rows 2Y and 2Y+1 share red Y; green alternates 50/100, so each pair averages 75.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) setFrame(x, y, uint32_t(y / 2) | uint32_t(y % 2 ? 100 : 50) << 8);
    sendToGS(gsFramebufferShrinkRegs(), kShrinkQwords * 16);
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; x += 3)
            if ((frame(x, y) & 0xFFFF) != (uint32_t(y) | 75u << 8)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST_F(GsPassTest, TheGrabReadsTheDisplayedFieldByteForByte) {
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 640; ++x)
            hw::gs::WritePixel(kPsmct32, 0x1000, 10, x, y, uint32_t(x) | uint32_t(y) << 12 | 0x5A000000u);
    auto* dest = static_cast<uint32_t*>(hw::StaticAlloc(640 * 256 * 4, 16, "grab"));
    grabFrameBuffer(reinterpret_cast<char*>(dest));
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 640; ++x)
            if (dest[640 * y + x] != (uint32_t(x) | uint32_t(y) << 12 | 0x5A000000u)) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(hw::Read64(hw::GS_BUSDIR), 0u) << "the bus is turned back";
}

} // namespace
