// The first precision test drawn through the program, before its start: the driver sits in the
// car at the lane's head, among the cones that the test tints green. The driver's torso must show
// its shirt lit by the frame's light, never the cones' green. Where the torso is comes from the
// car's logged place and the logged camera; its colour from the arena driver's skin bank (the
// disc's first driver, whose shirt is 173, 69, 111) and the logged light: shirt x (ambient + up .
// towards x light colour), then the frame's lighting pass, which scales a pixel by its light
// level 0x61 + 30 x (up . towards) over 128 (the level's table keeps it above 128 x the strongest
// ambient channel).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "Process.h"
#include "app/GameRun.h"
#include "app/PlayView.h"
#include "app/Screenshots.h"

namespace {

using PrecisionDriverPicture = kvtest::GameRunTest;

constexpr int kFrame = 100; // a logged camera before "GO!": the car still at its start
constexpr int kShotEvery = 4;
constexpr std::array<int, 3> kShirt = {173, 69, 111};

TEST_F(PrecisionDriverPicture, TheDriverShowsHisShirtLitByTheFramesLightNotTheConesTint) {
    const std::filesystem::path shots = root / "shots";
    kvtest::Child game = Run({"--mission", "Minigame/autotst1.mps", "--input",
                              KV_SOURCE_DIR "/data/scripts/stunts/Minigame/autotst1.txt", "--frames", "240",
                              "--log-states", "--screenshots", shots.string(), "--screenshot-every",
                              std::to_string(kShotEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const kvtest::playview::PlayLog run = kvtest::playview::ReadPlayLog(game.Out());
    ASSERT_GE(run.playTick, 0) << game.Out();
    ASSERT_TRUE(run.cameras.count(kFrame) && run.cars.count(kFrame)) << game.Out();
    ASSERT_EQ((run.playTick + kFrame) % kShotEvery, 0) << "the picture of the logged camera's frame";
    const kvtest::playview::Camera& camera = run.cameras.at(kFrame);
    const kvtest::playview::Vec car = run.cars.at(kFrame);
    const tsc::Image picture = kvtest::ShotAt(shots, run.playTick + kFrame, kShotEvery);
    ASSERT_EQ(picture.width, unsigned(kvtest::playview::kW));

    // The lit shirt: the torso stands upright, so its light level is the light's height.
    const double level = std::max(0.0, camera.towards[1]);
    const double strongest = std::max({camera.ambient[0], camera.ambient[1], camera.ambient[2]});
    const int alpha = std::min(127, 0x61 + int(level * 30.0));
    const double pass = std::max(double(alpha), std::floor(128.0 * strongest + 0.5)) / 128.0;
    std::array<int, 3> lit{};
    for (size_t k = 0; k < 3; ++k)
        lit[k] = int(std::min(255.0, std::floor(kShirt[k] * (camera.ambient[k] + level * camera.light[k]))) * pass);

    // The torso's rows: 0.85 to 1.15 above the car's place, across 20 pixels either side of it.
    const auto low = kvtest::playview::Project(camera, {car[0], car[1] + 0.85, car[2]});
    const auto high = kvtest::playview::Project(camera, {car[0], car[1] + 1.15, car[2]});
    ASSERT_TRUE(low && high);
    int shirt = 0, green = 0;
    for (int y = int((*high)[1]); y <= int((*low)[1]); ++y)
        for (int x = int((*low)[0]) - 20; x <= int((*low)[0]) + 20; ++x) {
            const uint32_t p = picture.pixels[size_t(y) * picture.width + size_t(x)];
            const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
            shirt += std::abs(r - lit[0]) <= 4 && std::abs(g - lit[1]) <= 4 && std::abs(b - lit[2]) <= 4;
            green += g >= 40 && r * 3 <= g && b * 3 <= g; // the cones' tint, as their own test sees it
        }
    EXPECT_GE(shirt, 40) << "the lit shirt " << lit[0] << ' ' << lit[1] << ' ' << lit[2] << " between rows "
                         << (*high)[1] << " and " << (*low)[1];
    EXPECT_EQ(green, 0) << "the cones' green on the driver";
}

} // namespace
