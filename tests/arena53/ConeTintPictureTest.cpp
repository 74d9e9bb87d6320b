// The first precision test drawn through the program: before the start every cone of the lane
// shows its forward tint (green, from a pale cone) where the camera the mission logs projects it,
// so a player sees the lane the test marks. The cones' places are the mission description's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Process.h"
#include "app/GameRun.h"
#include "app/PlayView.h"
#include "app/Screenshots.h"

namespace {

using ConeTintPicture = kvtest::GameRunTest;
using kvtest::playview::Camera;

constexpr int kFrame = 100;  // a logged camera before "GO!": the car still at its start
constexpr int kConeShotEvery = 4;

// The cones of the description: instances of the game actor class with type 2.
std::vector<kvtest::playview::Vec> Cones(const std::string& path) {
    std::ifstream in(path);
    std::vector<kvtest::playview::Vec> out;
    kvtest::playview::Vec at{};
    bool actor = false;
    for (std::string line; std::getline(in, line);) {
        int cls = 0, a = 0, b = 0;
        if (std::sscanf(line.c_str(), "instance class=%d key=%d,%d pos=%lf,%lf,%lf", &cls, &a, &b, &at[0], &at[1],
                        &at[2]) == 6)
            actor = cls == 21;
        else if (actor && line == "prop enum pType 2")
            out.push_back(at);
    }
    return out;
}

TEST_F(ConeTintPicture, EveryConeInViewShowsItsForwardTint) {
    const auto cones = Cones(KV_SOURCE_DIR "/data/missions/Minigame/autotst1.txt");
    ASSERT_GE(cones.size(), 4u);
    const std::filesystem::path shots = root / "shots";
    // The play begins some 130 ticks in; the camera of game frame 100 and its picture are enough.
    kvtest::Child game = Run({"--mission", "Minigame/autotst1.mps", "--input",
                              KV_SOURCE_DIR "/data/scripts/stunts/Minigame/autotst1.txt", "--frames", "260",
                              "--log-states", "--screenshots", shots.string(), "--screenshot-every",
                              std::to_string(kConeShotEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const kvtest::playview::PlayLog run = kvtest::playview::ReadPlayLog(game.Out());
    const int playTick = run.playTick;
    ASSERT_GE(playTick, 0) << game.Out();
    ASSERT_TRUE(run.cameras.count(kFrame)) << game.Out();
    const Camera& camera = run.cameras.at(kFrame);
    ASSERT_EQ((playTick + kFrame) % kConeShotEvery, 0) << "the picture of the logged camera's frame";
    const tsc::Image picture = kvtest::ShotAt(shots, playTick + kFrame, kConeShotEvery);
    ASSERT_EQ(picture.width, unsigned(kvtest::playview::kW));
    // The driver stands between the camera and the farthest cones on the driver's side: a cone
    // drawn inside the rectangle the driver's torso and head span on screen (from the car's middle
    // to its left side, 1 to 1.9 m up, the car facing along the lane, +x, at its start) is hidden.
    ASSERT_FALSE(run.cars.empty()) << game.Out();
    auto car = run.cars.upper_bound(kFrame);
    if (car != run.cars.begin()) --car;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (double dz : {-1.0, 0.0})
        for (double dy : {1.0, 1.9}) {
            const auto corner = kvtest::playview::Project(camera, {car->second[0], car->second[1] + dy, car->second[2] + dz});
            ASSERT_TRUE(corner);
            left = std::min(left, (*corner)[0]), right = std::max(right, (*corner)[0]);
            top = std::min(top, (*corner)[1]), bottom = std::max(bottom, (*corner)[1]);
        }
    int seen = 0;
    for (const auto& cone : cones) {
        // A quarter of the way up the cone's axis: inside its body from any side.
        const auto at = kvtest::playview::Project(camera, {cone[0], cone[1] - 0.15, cone[2]});
        if (!at || (*at)[0] < 0 || (*at)[1] < 0 || (*at)[0] >= picture.width || (*at)[1] >= picture.height) continue;
        if ((*at)[0] >= left && (*at)[0] <= right && (*at)[1] >= top && (*at)[1] <= bottom) continue;
        // A far cone is a few pixels tall and the displayed picture is the frame widened: the
        // tint must show at the point or beside it.
        bool green = false;
        int r = 0, g = 0, b = 0;
        for (int dy = -1; dy <= 1 && !green; ++dy)
            for (int dx = -1; dx <= 1 && !green; ++dx) {
                const int x = std::clamp(int((*at)[0]) + dx, 0, int(picture.width) - 1);
                const int y = std::clamp(int((*at)[1]) + dy, 0, int(picture.height) - 1);
                const uint32_t p = picture.pixels[size_t(y) * picture.width + size_t(x)];
                r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
                green = g >= 40 && r * 3 <= g && b * 3 <= g;
            }
        EXPECT_TRUE(green) << "the cone at " << cone[0] << " " << cone[2] << " draws " << r << " " << g << " " << b
                           << " around " << (*at)[0] << " " << (*at)[1];
        ++seen;
    }
    EXPECT_GE(seen, 4) << "the lane's nearer cones are in view";
}

} // namespace
