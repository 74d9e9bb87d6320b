// A movie of pictures drawn in code, played through the streamer, the stream player, the picture
// decoder and the movie display to the GS: the displayed screen is the last picture, scaled to
// the display's width and letterboxed as its shape asks, within the tolerance of the picture
// coding and the bilinear scaling; the bars above and below it are black.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "StreamFixtures.h"
#include "SystemSupport.h"
#include "backend/Png.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "xav/XavPictures.h"
#include "xavstr/ee/XAVStr.h"

namespace {

constexpr int kWidth = 64, kHeight = 32, kPictures = 6;

// The source picture sampled bilinearly where the display's sprite maps screen pixel (x, y):
// texel centres 0.5 .. size - 0.5 spread over the shown rectangle.
double Expected(const std::vector<uint8_t>& src, int channel, int x, int y, int top, int shown) {
    const double u = 0.5 + (x + 0.5) / 640.0 * (kWidth - 1) - 0.5;
    const double v = 0.5 + (y - top + 0.5) / shown * (kHeight - 1) - 0.5;
    const int u0 = std::clamp(static_cast<int>(std::floor(u)), 0, kWidth - 1), v0 = std::clamp(static_cast<int>(std::floor(v)), 0, kHeight - 1);
    const int u1 = std::min(u0 + 1, kWidth - 1), v1 = std::min(v0 + 1, kHeight - 1);
    const double fu = std::clamp(u - u0, 0.0, 1.0), fv = std::clamp(v - v0, 0.0, 1.0);
    auto at = [&](int tx, int ty) { return double(src[(size_t(ty) * kWidth + size_t(tx)) * 4 + size_t(channel)]); };
    return (at(u0, v0) * (1 - fu) + at(u1, v0) * fu) * (1 - fv) + (at(u0, v1) * (1 - fu) + at(u1, v1) * fu) * fv;
}

// PSNR of the shown rectangle of the screen against a source picture.
double ShownPsnr(const hw::gs::Picture& screen, const std::vector<uint8_t>& src, int top, int shown) {
    double se = 0;
    size_t n = 0;
    for (int y = top; y < top + shown; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t px = screen.rgba[size_t(y) * size_t(screen.width) + size_t(x)];
            for (int c = 0; c < 3; ++c) {
                const double d = double(px >> (8 * c) & 0xFF) - Expected(src, c, x, y, top, shown);
                se += d * d;
                ++n;
            }
        }
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

TEST(MoviePicture, APlayedMovieShowsItsLastPictureLetterboxedOnTheScreen) {
    kvtest::ResetConsole();
    hw::SetPalMode(true);
    hw::dmac::Reset();
    hw::gs::Reset();
    kvxav::XavDesc d;
    d.width = kWidth;
    d.height = kHeight;
    d.pictures = kvxav::DrawnPictures(kWidth, kHeight, kPictures);
    d.sound.push_back(kvxav::Tone(440.0, kPictures * hw::xav::kFramesPerPicture, 8000));
    const kvtest::TempDisc disc({{"MOVIES/DRAWN.XAV", kvtest::Written(d)}});

    gs_pXAVStr = new XAVStr(DRV_MODE_DVD, DISP_MODE_PAL);
    ASSERT_TRUE(gs_pXAVStr->set_file("cdrom0:\\MOVIES\\DRAWN.XAV;1", false, 12288));
    ASSERT_TRUE(gs_pXAVStr->play());
    int updates = 0;
    while (XAVStr::playing(nullptr) && updates < 50) {
        gs_pXAVStr->update();
        ++updates;
    }
    bool started = false;
    XAVStr::playing(&started);
    EXPECT_TRUE(started);
    const hw::gs::Picture screen = hw::gs::DisplayedPicture();
    if (const char* dump = std::getenv("KV_MOVIE_DUMP")) backend::WritePng(dump, screen.width, screen.height, screen.rgba);
    delete gs_pXAVStr;
    gs_pXAVStr = nullptr;

    // 2:1 on a PAL display: 32 x 448 / 48 lines, and PAL's 64 more, in the middle.
    const int shown = kHeight * 448 / (3 * kWidth / 4) + 64, top = (512 - shown) / 2;
    ASSERT_EQ(shown, 362);
    const double last = ShownPsnr(screen, kvxav::DrawnPicture(kWidth, kHeight, kPictures - 1), top, shown);
    const double before = ShownPsnr(screen, kvxav::DrawnPicture(kWidth, kHeight, kPictures - 2), top, shown);
    EXPECT_GE(last, 28.0) << "the last picture, scaled";
    EXPECT_GT(last, before + 3.0) << "the last picture is the one on the screen, not the one before";
    for (int y : {0, top - 2, top + shown + 1, 511})
        for (int x : {0, 320, 639}) EXPECT_EQ(screen.rgba[size_t(y) * 640 + size_t(x)] & 0xFFFFFF, 0u) << "bar at " << x << "," << y;
}

} // namespace
