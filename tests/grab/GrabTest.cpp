// The screen grab: two fields of known pictures out as a BMP file whose every byte follows from
// the pictures (header, rows 255 to 1 interleaved odd then even, blue-green-red).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "Renderer/ScreenGrab.h"
#include "hw/disc.h"
#include "hw/gs.h"
#include "renderer/RendererFixture.h"
#include "sce/fileio.h"

namespace {

namespace fs = std::filesystem;

// Paints two fields whose pixels encode their own position, grabs them through GrabScreen and
// compares the resulting BMP with values worked out from the same function. Red holds the low byte
// of x, green the row, and blue the field times 100 plus the high bits of x, so a swapped field,
// row or column shows up as a wrong byte. A grab takes two calls, an odd frame and then an even
// one, and its progress and file number live in globals that the fixture resets.
uint32_t Pixel(int x, int y, int field) { return uint32_t(x & 0xFF) | uint32_t(y) << 8 | uint32_t(field * 100 + (x >> 8)) << 16; }

void Paint(int field) {
    // Both fields go to the same buffer, so one has to be grabbed before the other is painted. The
    // top byte 0xEE must not turn up in the file, which keeps three bytes a pixel.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 640; ++x) hw::gs::WritePixel(0, 0x1000, 10, x, y, Pixel(x, y, field) | 0xEE000000u);
}

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The last byte is widened before its shift, since 0x80 or more would otherwise reach the sign bit
// of an int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

class GrabTest : public kvtest::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        static std::atomic<int> counter{0};
        // The process id separates test programs running side by side, the counter the tests
        // within one.
        out = fs::temp_directory_path() / ("kv_grab_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(out);
        hw::disc::SetOutputRoot(out.string());
        hw::fileio::Reset();
        initialise_renderer(1);
        gs_iGrabFrame = 0;
        iGrabCount = 0;
    }
    void TearDown() override { fs::remove_all(out); }

    // One grab: the odd field first, then the even one.
    void GrabTwoFields() {
        frameCount_renderer_g = 1;
        Paint(1);
        ASSERT_FALSE(GrabScreen());
        EXPECT_EQ(gs_iGrabFrame, 1);
        frameCount_renderer_g = 0;
        Paint(0);
        ASSERT_TRUE(GrabScreen());
        EXPECT_EQ(gs_iGrabFrame, 0);
    }
    fs::path out;
};

TEST_F(GrabTest, TheFileHoldsBothFieldsInterleavedByteForByte) {
    GrabTwoFields();
    auto bytes = ReadAll(out / "SCREENS" / "SCRN0000.BMP");
    ASSERT_EQ(bytes.size(), 977214u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    struct Field {
        size_t at;
        uint32_t value;
    } header[] = {{2, 977214}, {6, 0}, {10, 54}, {14, 40}, {18, 638}, {22, 510}, {26, 1 | 24 << 16}, {30, 0}, {34, 977160},
                  {38, 0}, {42, 0}, {46, 0}, {50, 0}};
    for (const Field& f : header) EXPECT_EQ(U32(bytes, f.at), f.value) << "at " << f.at;
    size_t wrong = 0;
    for (int line = 0; line < 510; ++line) {
        int row = 255 - line / 2, field = line % 2 == 0 ? 1 : 0; // odd field's row first
        size_t at = 54 + size_t(line) * 1916;
        for (int x = 0; x < 638; ++x) {
            uint32_t p = Pixel(x, row, field);
            if (bytes[at + 3 * x] != ((p >> 16) & 0xFF) || bytes[at + 3 * x + 1] != ((p >> 8) & 0xFF) ||
                bytes[at + 3 * x + 2] != (p & 0xFF))
                ++wrong;
        }
        if (bytes[at + 1914] != 0 || bytes[at + 1915] != 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(GrabTest, GrabsAreNumberedAndASameParityFrameIsSkipped) {
    GrabTwoFields();
    // Same parity twice: the grab asks for a field to be skipped and carries on.
    frameCount_renderer_g = 1;
    EXPECT_FALSE(GrabScreen());
    EXPECT_FALSE(GrabScreen());
    // The skipped frame counts as well, so the counter stands at 2 while the grab still waits for
    // an even frame.
    EXPECT_EQ(gs_iGrabFrame, 2);
    frameCount_renderer_g = 0;
    EXPECT_TRUE(GrabScreen());
    EXPECT_TRUE(fs::exists(out / "SCREENS" / "SCRN0000.BMP"));
    EXPECT_TRUE(fs::exists(out / "SCREENS" / "SCRN0001.BMP"));
    EXPECT_EQ(iGrabCount, 2);
}

TEST_F(GrabTest, AFailedOpenStillEndsTheGrabAndAdvancesTheNumber) {
    { std::ofstream(out / "SCREENS") << "not a folder"; }
    GrabTwoFields();
    EXPECT_EQ(iGrabCount, 1);
    // With the blocking file gone the next grab can write, and it takes number 1 because the
    // failed one used up 0.
    fs::remove(out / "SCREENS");
    GrabTwoFields();
    EXPECT_TRUE(fs::exists(out / "SCREENS" / "SCRN0001.BMP"));
    EXPECT_FALSE(fs::exists(out / "SCREENS" / "SCRN0000.BMP"));
}

} // namespace
