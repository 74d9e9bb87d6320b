// Replies to the front-end library: a text reply's buffer and its bounds, the widening of bytes to
// UTF-16 units, and the sprite the library's picture becomes on the game's renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Frontend/FEReply.h"
#include "Renderer/Substance.h"
#include "System/SystemUtilities.h"
#include "felib/Source/feTypes.h"
#include "hw/memory.h"

namespace {

// Reads the 32-bit guest address stored at byte 4 of the reply, that is in units 2 and 3, and
// turns it into a host pointer. The memcpy avoids reading a uint32_t through a pointer to 16-bit
// units.
const unsigned short* ReplyPointer(const unsigned short* data) {
    uint32_t guest = 0;
    std::memcpy(&guest, reinterpret_cast<const unsigned char*>(data) + 4, 4);
    return hw::ToHost<const unsigned short>(guest);
}

TEST(FEReplyText, TextIsWidenedAndItsAddressStored) {
    unsigned short data[16] = {};
    ConstructFEReturnData("Asst. Coord.", data);
    EXPECT_EQ(data[0], 0xFFFE);
    const unsigned short* text = ReplyPointer(data);
    // Asserted rather than expected, because the loop below reads through this pointer.
    ASSERT_EQ(text, FEReplyText());
    const std::string expected = "Asst. Coord.";
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(text[i], expected[i]);
    EXPECT_EQ(text[expected.size()], 0);

    unsigned short untouched[16] = {};
    ConstructFEReturnData(nullptr, untouched);
    for (unsigned short u : untouched) EXPECT_EQ(u, 0) << "a null text writes nothing";
}

TEST(FEReplyText, LongTextIsCutAtSixtyThreeUnits) {
    const std::string longText(200, 'x');
    unsigned short data[16] = {};
    ConstructFEReturnData(longText.c_str(), data);
    const unsigned short* text = ReplyPointer(data);
    // 200 characters go in; units 0 to 62 hold text and unit 63 the terminator, so the cut text is
    // still terminated.
    for (int i = 0; i < 63; ++i) ASSERT_EQ(text[i], 'x') << i;
    EXPECT_EQ(text[63], 0);

    // A shorter text after it leaves nothing of the longer one behind.
    ConstructFEReturnData("ab", data);
    // The pointer from the first call is still good, as replies share one buffer. Unit 2 is the
    // new terminator; unit 3, an 'x' before, shows that the rest is cleared too.
    EXPECT_EQ(text[2], 0);
    EXPECT_EQ(text[3], 0);
}

TEST(FEReplyText, BytesWidenAsSignedWithoutTerminator) {
    unsigned short out[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    const char text[] = {'A', static_cast<char>(0xE9), 0};
    ConvertCharToUTF16(text, out[0]);
    EXPECT_EQ(out[0], 'A');
    // 0xE9 as a signed char is -23, which sign-extends to 0xFFE9 and not 0x00E9.
    EXPECT_EQ(out[1], 0xFFE9);
    EXPECT_EQ(out[2], 0x7777) << "no terminator";
}

TEST(FEDrawSpriteTest, LibraryPictureBecomesARendererSprite) {
    int calls = 0;
    // The hook's lambda captures nothing, so it reaches the local counter through a static
    // pointer.
    static int* s_calls = nullptr;
    s_calls = &calls;
    sysutilseam::Get().pfnFEDrawSprite = [](FE_SPRITE*, externalTextureInfo*, Material*) { ++*s_calls; };
    FE_SPRITE s{};
    s.x0 = 100.25f, s.y = 40.0f, s.x1 = 228.0f, s.yy = 72.5f, s.z = 12.34f;
    s.colour = {10, 20, 30, 128};
    s.u0 = 0.0f, s.v0 = 1.5f, s.u1 = 128.0f, s.v1 = 32.0f;
    Material* material = reinterpret_cast<Material*>(&s); // only its identity is checked
    FEDrawSprite(&s, nullptr, material);
    // Cleared before the test ends, since the hook counts into a local of this test.
    sysutilseam::Get() = {};
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pauseSprite.material, material);
    EXPECT_EQ(pauseSprite.colour.red, 10);
    EXPECT_EQ(pauseSprite.colour.alpha, 128);
    // Texture coordinates are in sixteenths of a texel plus half a texel: 0 x 16 + 8 = 8, and 1.5
    // x 16 + 8 = 32.
    EXPECT_EQ(pauseSprite.vertex[0].uv.u, 8);
    EXPECT_EQ(pauseSprite.vertex[0].uv.v, 32);
    EXPECT_EQ(pauseSprite.vertex[1].uv.u, 128 * 16 + 8);
    EXPECT_EQ(pauseSprite.vertex[1].uv.v, 32 * 16 + 8);
    // Positions are in sixteenths of a pixel, with y first moved up by 32: 100.25 x 16 = 1604, (40
    // - 32) x 16 = 128, (72.5 - 32) x 16 = 648.
    EXPECT_EQ(pauseSprite.vertex[0].xyz.x, 1604);
    EXPECT_EQ(pauseSprite.vertex[0].xyz.y, 128);
    EXPECT_EQ(pauseSprite.vertex[1].xyz.x, 228 * 16);
    EXPECT_EQ(pauseSprite.vertex[1].xyz.y, 648);
    // Depth is z x 10 cut to a whole number, 123.4 to 123, and taken from the 24-bit maximum, so a
    // larger z gives a smaller value.
    EXPECT_EQ(pauseSprite.vertex[0].xyz.z, 0xFFFFFFu - 123u);
    EXPECT_EQ(pauseSprite.vertex[1].xyz.z, pauseSprite.vertex[0].xyz.z);
}

TEST(FEDrawSpriteTest, DepthKeepsOnlyItsLowSixteenBits) {
    sysutilseam::Get().pfnFEDrawSprite = [](FE_SPRITE*, externalTextureInfo*, Material*) {};
    FE_SPRITE s{};
    s.z = 6553.7f; // int(z x 10) = 65537 -> 1
    FEDrawSprite(&s, nullptr, nullptr);
    sysutilseam::Get() = {};
    // 65537 is 0x10001, so the mask leaves 1. The hook is empty: this value comes from
    // FEDrawSprite itself.
    EXPECT_EQ(pauseSprite.vertex[0].xyz.z, 0xFFFFFFu - 1u);
}

} // namespace

#include <fstream>

#include "fep/SampleMenus.h"

namespace {

// The sample disc takes the main menu's texts from data/: they must be the ones its screens number.
TEST(SampleMainMenu, DataTextsAreTheProjectsTexts) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/frontend/MAINFE.txt");
    std::vector<std::u16string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(kvfep::Utf16(line));
    EXPECT_EQ(lines, kvfep::DefaultMainMenuTexts());
}

} // namespace
