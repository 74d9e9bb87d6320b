// London's first stunt through the mission switch, headless: its fly-by. Over the fly-by's first 50
// frames, while nothing of it is drawn yet, the loading picture stays up with its animation turning;
// from frame 50 the director's briefing (the fly-bys' block, bank 0) is heard, a voice of notes
// between 700 and 950 Hz timed to its two subtitle lines.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "RunSound.h"
#include "app/GameRun.h"
#include "app/Screenshots.h"
#include "hw/sound.h"
#include "tsc/LoadingPictures.h"

namespace {

using kvtest::Child;

constexpr int kW = 640;
constexpr int kTolerance = 8;

int FlybyBegins(const std::string& out) {
    for (const kvtest::TimedStack& s : kvtest::TimedStateStacks(out))
        if (s.states == "1 141179 202ec1") return s.tick;
    return -1;
}

bool Near(uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > kTolerance) return false;
    return true;
}

// The first load's picture (512 x 512) stretched over the 640 x 448 overlay screen, shown 640 x
// 512: whether some texel next to (x * 512 / 640, y) has the screen's colour.
bool ShowsPicture(const tsc::Image& shot, const tsc::Image& picture, int x, int y) {
    const int u = x * 512 / kW;
    for (int v = std::max(0, y - 3); v <= std::min(511, y + 3); ++v)
        for (int uu = std::max(0, u - 1); uu <= std::min(511, u + 1); ++uu)
            if (Near(shot.At(uint32_t(x), uint32_t(y)), picture.At(uint32_t(uu), uint32_t(v)))) return true;
    return false;
}

bool White(uint32_t c) { return (c & 0xFF) >= 200 && (c >> 8 & 0xFF) >= 200 && (c >> 16 & 0xFF) >= 200; }

struct Dot {
    int count = 0;
    double x = 0, y = 0;
};

// The spinning dot of each of the strip's sixteen 32 x 32 frames, in the frame's texels.
std::vector<Dot> StripDots() {
    const tsc::Image strip = tsc::LoadingStrip();
    std::vector<Dot> dots(16);
    for (uint32_t v = 0; v < 32; ++v)
        for (uint32_t u = 0; u < 512; ++u)
            if (White(strip.At(u, v))) {
                Dot& d = dots[u / 32];
                ++d.count;
                d.x += u % 32;
                d.y += v;
            }
    for (Dot& d : dots) d.x /= d.count, d.y /= d.count;
    return dots;
}

class FlybyStartRun : public kvtest::GameRunTest {};

// The animation's frame (598, 32) to (630, 64) on the overlay screen, shown 32 x 36.6 on the 512
// lines: in each of the fly-by's first frames, on each field's lines, the dot of one of the strip's frames, and
// the frames change as the fly-by runs; the picture stays round it.
TEST_F(FlybyStartRun, TheLoadingPictureAndItsTurningAnimationStayUpUntilTheFlybyDraws) {
    Child game = Run({"--mission", "London/stunt1.mps", "--frames", "200", "--log-states", "--screenshots",
                      (root / "shots").string(), "--screenshot-every", "1"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const int begun = FlybyBegins(game.Out());
    ASSERT_GE(begun, 0) << game.Out();
    const std::vector<Dot> dots = StripDots();
    const tsc::Image picture = tsc::LoadingPicture(tsc::kFirstLoadHue);
    std::set<int> framesSeen;
    for (int frame = 1; frame < 49; ++frame) {
        SCOPED_TRACE("fly-by frame " + std::to_string(frame));
        const tsc::Image shot = kvtest::ShotAt(root / "shots", begun + frame, 1);
        ASSERT_EQ(shot.width, 640u);
        for (auto [x, y] : {std::pair{8, 20}, {320, 200}, {320, 260}, {560, 440}, {100, 500}})
            EXPECT_TRUE(ShowsPicture(shot, picture, x, y)) << "(" << x << ", " << y << ")";
        // The picture weaves the last two fields, each the frame drawn for it: the lines of each
        // field show the dot of one of the strip's frames.
        for (uint32_t parity = 0; parity < 2; ++parity) {
            SCOPED_TRACE(parity ? "odd lines" : "even lines");
            Dot seen;
            for (uint32_t y = 36 + parity; y < 74; y += 2)
                for (uint32_t x = 598; x < 630; ++x)
                    if (White(shot.At(x, y))) {
                        ++seen.count;
                        seen.x += x - 598.0;
                        seen.y += y * 448.0 / 512.0 - 32.0;
                    }
            ASSERT_GE(seen.count, 5) << "no dot";
            seen.x /= seen.count;
            seen.y /= seen.count;
            int best = 0;
            for (int k = 1; k < 16; ++k)
                if (std::hypot(dots[k].x - seen.x, dots[k].y - seen.y) <
                    std::hypot(dots[best].x - seen.x, dots[best].y - seen.y))
                    best = k;
            // Within 2 pixels: each field's lines now lie on their own rows, half a line from
            // where one field's doubled lines stood, and a dot is a few pixels across.
            EXPECT_LT(std::hypot(dots[best].x - seen.x, dots[best].y - seen.y), 2.0)
                << "a dot at " << seen.x << ", " << seen.y;
            framesSeen.insert(best);
        }
    }
    EXPECT_GE(framesSeen.size(), 8u) << "the animation turned";
}

// The briefing's play command goes out at fly-by frame 50, on the fly-by's bank in the first
// mission slot; until then the fly-by is silent, and from it the voice speaks its two lines
// (0.2 to 2.4 s and 2.5 to 4.8 s).
TEST_F(FlybyStartRun, TheDirectorsBriefingIsHeardFromFrameFifty) {
    const auto packets = root / "packets.txt", wavPath = root / "run.wav";
    Child game = Run({"--mission", "London/stunt1.mps", "--frames", "450", "--log-states", "--sound-packets",
                      packets.string(), "--wav", wavPath.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const int begun = FlybyBegins(game.Out());
    ASSERT_GE(begun, 0) << game.Out();
    uint64_t firstNs = 0, playNs = 0;
    int playTick = -1;
    for (const kvtest::SentCommand& c : kvtest::ReadSoundPackets(packets)) {
        if (c.tick < begun) continue;
        if (!firstNs) firstNs = c.ns;
        if (c.word == hw::sound::kPlay && c.args.size() == 3 && c.args[1] == 16 && playTick < 0) {
            playTick = c.tick;
            playNs = c.ns;
            EXPECT_EQ(c.args[2], 0) << "the briefing is sample 0";
        }
    }
    ASSERT_GE(playTick, 0) << "the briefing was never played";
    EXPECT_NEAR(playTick - begun, 51, 1) << "fly-by frame 50";
    const backend::WavData wav = kvtest::ReadRunWav(wavPath);
    const double from = double(firstNs) * 1e-9, play = double(playNs) * 1e-9;
    EXPECT_EQ(kvtest::Measure(wav, from, play - from - 0.02).rms, 0.0) << "silent before the briefing";
    for (auto [a, b] : {std::pair{0.3, 2.3}, {2.6, 4.6}})
        for (double t = play + a; t + 0.2 <= play + b; t += 0.2) {
            const kvtest::Window w = kvtest::Measure(wav, t, 0.2);
            EXPECT_GT(w.rms, 1000) << "at " << t - play << " s of the briefing";
            EXPECT_GT(w.hz, 650) << "at " << t - play << " s of the briefing";
            EXPECT_LT(w.hz, 1000) << "at " << t - play << " s of the briefing";
        }
    EXPECT_EQ(kvtest::Measure(wav, play + 4.95, 0.25).rms, 0.0) << "silent once it has ended";
}

} // namespace
