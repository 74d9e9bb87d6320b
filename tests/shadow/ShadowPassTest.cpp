// The shadow passes on the GS stand-in, each alone and together, against what their register
// writes must do to the frame, the Z buffer and the shadow buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Shadow.h"
#include "Renderer/ShadowPasses.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "ShadowPixels.h"

namespace {

using kvtest::shadow::kPsmct32;
using kvtest::shadow::kPsmz24;

constexpr uint32_t kPsmct24 = 0x01, kShadowBlock = kShadowBufferFbp * 32;

class ShadowPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeShadowCache(); // while the heap it came from is still there
        hw::ResetClock();
        hw::kernel::Reset();
        hw::ResetMainMemory();
        HeapInit();
        hw::dmac::Reset();
        hw::gs::Reset();
        hw::vu1::Reset();
        initialise_renderer(2);
        setFrameBuffer(0);
        setXYOffset(0);
    }
    static uint32_t frame(int x, int y) { return hw::gs::ReadPixel(kPsmct32, 0, 8, x, y); }
    static void setFrame(int x, int y, uint32_t c) { hw::gs::WritePixel(kPsmct32, 0, 8, x, y, c); }
    static uint32_t z(int x, int y) { return hw::gs::ReadPixel(kPsmz24, 0x1A00, 8, x, y); }
    static void setZ(int x, int y, uint32_t v) { hw::gs::WritePixel(kPsmz24, 0x1A00, 8, x, y, v); }
    static uint32_t shadowRed(int x, int y) { return hw::gs::ReadPixel(kPsmct24, kShadowBlock, 8, x, y) & 0xFF; }
    static void send(const void* packet, uint32_t qwords) { sendToGS(const_cast<void*>(packet), int(16 * qwords)); }
    static uint32_t nloop(const void* packet) { return uint32_t(*static_cast<const uint64_t*>(packet) & 0x7FFF); }

    // A frame and Z buffer of known, varied content.
    void pattern() {
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                setFrame(x, y, (uint32_t(x * 7 + y * 13) & 0xFFFFFF) | uint32_t((x + y) & 0x7F) << 24);
                setZ(x, y, uint32_t(x * 32771 + y * 977) & 0xFFFFFF);
            }
    }
};

TEST_F(ShadowPassTest, ThePacketsHaveTheirSizes) {
    EXPECT_EQ(nloop(preShadowPacket()), kPreShadowQwords - 1);
    EXPECT_EQ(nloop(postShadowPacket()), kPostShadowQwords - 1);
    EXPECT_EQ(nloop(lightingPacket()), kLightingQwords - 1);
}

TEST_F(ShadowPassTest, PreShadowInvertsZAndClearsTheShadowBufferAndLeavesThePicture) {
    pattern();
    send(preShadowPacket(), kPreShadowQwords);
    int wrongZ = 0, wrongFrame = 0, wrongShadow = 0;
    for (int y = 0; y < 512; y += 3)
        for (int x = 0; x < 512; x += 5) {
            if (frame(x, y) != ((uint32_t(x * 7 + y * 13) & 0xFFFFFF) | uint32_t((x + y) & 0x7F) << 24)) ++wrongFrame;
            if (z(x, y) != 0xFFFFFFu - (uint32_t(x * 32771 + y * 977) & 0xFFFFFF)) ++wrongZ;
            if (shadowRed(x, y) != 128) ++wrongShadow;
        }
    EXPECT_EQ(wrongZ, 0);
    EXPECT_EQ(wrongFrame, 0);
    EXPECT_EQ(wrongShadow, 0);
}

TEST_F(ShadowPassTest, WithoutVolumesThePostShadowPassRestoresZBitForBitAndChangesNoPixel) {
    pattern();
    send(preShadowPacket(), kPreShadowQwords);
    send(postShadowPacket(), kPostShadowQwords);
    // Every row of the picture: the shadow buffer covers them all and aliases none of them.
    int wrongZ = 0, wrongFrame = 0, wrongCount = 0;
    for (int y = 0; y < 512; y += 3)
        for (int x = 0; x < 512; x += 5) {
            if (frame(x, y) != ((uint32_t(x * 7 + y * 13) & 0xFFFFFF) | uint32_t((x + y) & 0x7F) << 24)) ++wrongFrame;
            if (z(x, y) != (uint32_t(x * 32771 + y * 977) & 0xFFFFFF)) ++wrongZ;
            if (shadowRed(x, y) != 0) ++wrongCount; // no volume: a count of 0 everywhere
        }
    EXPECT_EQ(wrongZ, 0);
    EXPECT_EQ(wrongFrame, 0);
    EXPECT_EQ(wrongCount, 0);
}

} // namespace

namespace {

TEST_F(ShadowPassTest, TheLightingPassScalesEachPixelByTheTableEntryOfItsAlpha) {
    // Parameters (0, 1, 1) and a dark ambient: entry k holds k & 127, so a pixel of frame alpha
    // k keeps (c x (k & 127)) >> 7 of each channel, and its alpha.
    fillLightingClut(MAv4(0.0f, 0.0f, 0.0f, 0.0f));
    sendToGS(const_cast<u64*>(lightingCLUTLoaderRegs()), int(16 * kLightingClutQwords));
    setXYOffset(0);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) setFrame(x, y, 0x00C08040u | uint32_t((x * 3 + y) & 0xFF) << 24);
    send(lightingPacket(), kLightingQwords);
    int wrong = 0;
    for (int y = 0; y < 512; y += 3)
        for (int x = 0; x < 512; x += 5) {
            uint32_t k = uint32_t((x * 3 + y) & 0xFF), a = k & 127;
            uint32_t want = (0xC0 * a >> 7) << 16 | (0x80 * a >> 7) << 8 | (0x40 * a >> 7) | k << 24;
            if (frame(x, y) != want) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << std::hex << frame(0, 0) << " " << frame(5, 0);
}

} // namespace
