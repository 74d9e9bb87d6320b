// London's burning yard in the program's own pictures, in the place of the film's second stunt as
// its run test plays it, won at full throttle. The landing lies beyond the ramp's crest, so the
// chase camera first sees it as the car reaches the lip: at game frame 200 the shed on its left
// (lit from the start) and the petrol station on its right (lit at frame 101) burn, nearly every
// flame on the screen is theirs, and the wall of fire across the landing's far end (lit at frame
// 203) is not yet burning. Where to look comes from the fires' points in the stunt's description
// and the camera the run logs for the frame; a flame is a bright orange or yellow pixel, which
// nothing else of the scene is.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/PlayView.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace kvtest::playview;

// The fires' points (data/missions/London/fxfire.txt) and how high their flames reach.
const std::vector<Vec> kShed = {{44, 7, 2}, {52, 7, 2}, {52, 7, 6}, {44, 7, 6}};
const std::vector<Vec> kStation = {{46, 7, 24}, {56, 7, 24}, {56, 7, 30}, {46, 7, 30}, {48, 7, 20}, {48, 7, 21}, {54, 7, 20}, {54, 7, 21}};
// The middle of the wall of fire, between the shed's and the station's flames in front of it.
const std::vector<Vec> kFireLineMiddle = {{63, 7, 11}, {63, 7, 17}};
// Flames rise from 0.8 below the points.
constexpr double kFlameBottom = -0.8, kFlameTop = 2.5;

bool IsFlame(uint32_t p) {
    const int r = int(p & 0xFF), g = int(p >> 8 & 0xFF), b = int(p >> 16 & 0xFF);
    return r >= 170 && g >= 60 && r - b >= 90 && g - b >= 20;
}

// The head-up display's corners: the score bar, the damage bar, the clock and the speedometer.
bool UnderHud(int x, int y) { return (x < 360 && y < 120) || (x > 510 && y < 110) || (x < 230 && y > 430) || (x > 450 && y > 330); }

// The flame pixels inside the screen box around where the points and their flames' tops project.
int FlamesAround(const tsc::Image& shot, const Camera& c, const std::vector<Vec>& points) {
    double x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    for (const Vec& p : points)
        for (double up : {kFlameBottom, kFlameTop}) {
            const auto at = Project(c, {p[0], p[1] + up, p[2]});
            if (!at) continue;
            x0 = std::min(x0, (*at)[0]), x1 = std::max(x1, (*at)[0]);
            y0 = std::min(y0, (*at)[1]), y1 = std::max(y1, (*at)[1]);
        }
    int n = 0;
    for (int y = std::max(0, int(y0)); y <= std::min(kH - 1, int(y1)); ++y)
        for (int x = std::max(0, int(x0)); x <= std::min(kW - 1, int(x1)); ++x)
            if (!UnderHud(x, y) && IsFlame(shot.At(uint32_t(x), uint32_t(y)))) ++n;
    return n;
}

class BurningYardPictureTest : public kvtest::GameRunTest {
protected:
    // The picture shown at game frame f of the play, from a drawing run stopped on that tick.
    tsc::Image Shot(int playTick, int f) {
        const fs::path dir = root / ("shots" + std::to_string(f));
        kvtest::Child game = Run({"--mission", "London/fxfire.mps:London/stunt2.mps", "--input", Script(), "--frames", std::to_string(playTick + f),
                                  "--screenshots", dir.string(), "--screenshot-every", "100000"});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", playTick + f);
        tsc::Image shot;
        std::string why;
        EXPECT_TRUE(tsc::ReadPng((dir / name).string(), shot, why)) << why;
        return shot;
    }
    static std::string Script() { return std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/London/fxfire.txt"; }
};

TEST_F(BurningYardPictureTest, TheFlamesStandWhereTheLitFiresAre) {
    kvtest::Child log = Run({"--mission", "London/fxfire.mps:London/stunt2.mps", "--input", Script(), "--frames", "400", "--log-states"});
    ASSERT_EQ(log.Wait(), 0) << log.Err();
    const PlayLog play = ReadPlayLog(log.Out());
    ASSERT_GE(play.playTick, 0) << log.Out();
    ASSERT_TRUE(play.cameras.count(200)) << log.Out();
    const Camera& camera = play.cameras.at(200);

    const tsc::Image shot = Shot(play.playTick, 200);
    ASSERT_EQ(shot.width, uint32_t(kW));
    ASSERT_EQ(shot.height, uint32_t(kH));
    const int shed = FlamesAround(shot, camera, kShed), station = FlamesAround(shot, camera, kStation);
    int all = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) all += !UnderHud(x, y) && IsFlame(shot.At(uint32_t(x), uint32_t(y)));
    EXPECT_GE(shed, 200) << "the shed burns";
    EXPECT_GE(station, 200) << "the station burns";
    EXPECT_GE(shed + station, all * 85 / 100) << "of " << all << " flame pixels, most stand where the shed and station are";
    EXPECT_LE(FlamesAround(shot, camera, kFireLineMiddle), 2) << "the wall of fire is not yet lit";
}

} // namespace
