// The blimps over an arena play, through the program on the sample disc: the car is left on the
// podium, its replay is watched through the automatic camera (the dolly of the podium's zone, which
// looks up over the north stand), and the pictures show each blimp where its path, from its start
// phases and the frames flown, projects through the camera the game logged; the sky shows where
// no blimp is.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/PlayView.h"
#include "app/Screenshots.h"

namespace {

using kvtest::playview::Camera;
using kvtest::playview::Vec;

constexpr int kEvery = 10;

// The path as the show's design gives it, in double precision.
Vec BlimpAt(double pos, double bob) {
    const double pi = 3.14159265358979323846, a = 2 * pi * pos;
    return {276 * std::sin(a), 78 + 2 * std::sin(2 * pi * bob), 152 * std::cos(a - pi / 5)};
}

struct Pixel {
    double x, y, depth;
};
std::optional<Pixel> ProjectWithDepth(const Camera& c, const Vec& p) {
    const auto& w = c.toCamera; // row vectors: camera = world x rows 0-2 + row 3
    const auto& s = c.toScreen;
    std::array<double, 3> q{};
    for (int i = 0; i < 3; ++i) q[i] = p[0] * w[i] + p[1] * w[4 + i] + p[2] * w[8 + i] + w[12 + i];
    if (q[2] <= 1.0) return std::nullopt;
    const double gx = s[0] * q[0] / q[2] + s[8], gy = s[5] * q[1] / q[2] + s[9];
    return Pixel{(gx - 2048 + 256) * kvtest::playview::kW / 512.0, gy - 2048 + 256, q[2]};
}

bool IsBlimp(uint32_t rgba) {
    const int r = rgba & 0xFF, g = (rgba >> 8) & 0xFF;
    return r > 140 && (g > 140 || g < 100); // the white envelope or its red band
}
bool IsSky(uint32_t rgba) {
    const int r = rgba & 0xFF, b = (rgba >> 16) & 0xFF;
    return r < 100 && b > r + 60;
}
// Whether any pixel within `radius` of (x, y) passes.
template <class F> bool Near(const tsc::Image& image, double x, double y, int radius, F test) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = static_cast<int>(std::lround(x)) + dx, py = static_cast<int>(std::lround(y)) + dy;
            if (px >= 0 && py >= 0 && px < static_cast<int>(image.width) && py < static_cast<int>(image.height) &&
                test(image.At(static_cast<uint32_t>(px), static_cast<uint32_t>(py))))
                return true;
        }
    return false;
}

using BlimpRun = kvtest::GameRunTest;

TEST_F(BlimpRun, TheBlimpsFlyWhereTheirPathProjectsInTheReplaysPictures) {
    // The editor's show ended, DRIVE, the car and DRIVE (as ArenaDrive.txt). The car stays on the
    // podium; paused, WATCH REPLAY (up to EXIT, down past the closed CHOOSE CAR); in the replay
    // select steps to the driver's view, the bonnet, then the automatic camera.
    std::ofstream(root / "pad.txt") << "0 1 plug dualshock2\n250 1 tap cross\n390 1 tap down\n400 1 tap down\n"
                                       "410 1 tap cross\n550 1 tap cross\n580 1 tap cross\n"
                                       "739 1 tap start\n789 1 tap up\n799 1 tap down\n"
                                       "819 1 tap cross\n859 1 tap select\n874 1 tap select\n889 1 tap select\n";
    kvtest::Child game = Run({"--mission", "Arena/Arena.mps", "--input", (root / "pad.txt").string(), "--frames", "940",
                              "--log-states", "--screenshots", (root / "shots").string(), "--screenshot-every",
                              std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();

    // The replay is the second arena play pushed; its cameras are the ones logged after it.
    int replayTick = -1, plays = 0;
    for (const kvtest::TimedStack& s : kvtest::TimedStateStacks(log))
        if (s.states == "1 10101 7e 700000" && ++plays == 2) replayTick = s.tick;
    ASSERT_GT(replayTick, 0) << log;
    std::vector<Camera> cameras;
    std::istringstream in(log.substr(log.find("states " + std::to_string(replayTick) + ":")));
    for (std::string line; std::getline(in, line);)
        if (auto c = kvtest::playview::ReadCamera(line)) cameras.push_back(*c);

    // Each blimp starts from its phases when the play begins and steps them once a frame.
    const std::array<std::array<double, 2>, 2> starts{{{0.0, 0.2}, {0.43, 0.72}}};
    int seen = 0;
    for (const Camera& c : cameras) {
        if (c.frame < 100 || c.frame > 150) continue; // the dolly's view; it zooms in later
        const tsc::Image shot = kvtest::ShotAt(root / "shots", replayTick + c.frame, kEvery);
        ASSERT_GT(shot.width, 0u);
        for (const auto& start : starts) {
            const Vec at = BlimpAt(start[0] + c.frame * 0.00007, start[1] + c.frame * 0.00073);
            const std::optional<Pixel> p = ProjectWithDepth(c, at);
            if (!p || p->x < 20 || p->y < 20 || p->x > shot.width - 20 || p->y > shot.height - 20) continue;
            ++seen;
            SCOPED_TRACE("frame " + std::to_string(c.frame) + ", blimp at " + std::to_string(p->x) + ", " + std::to_string(p->y));
            EXPECT_TRUE(Near(shot, p->x, p->y, 4, IsBlimp));
            // 40 m long: well under 100 pixels at this distance, with sky round it.
            const double reach = 40.0 * std::fabs(c.toScreen[0]) / p->depth * 1.25;
            ASSERT_LT(reach, 100.0);
            EXPECT_TRUE(IsSky(shot.At(static_cast<uint32_t>(p->x), static_cast<uint32_t>(p->y - reach))));
            EXPECT_FALSE(Near(shot, p->x, p->y - reach, 2, IsBlimp));
        }
    }
    EXPECT_GE(seen, 2) << "no blimp came into the dolly's view\n" << log;
}

} // namespace
