// London's burning yard in the program's own pictures, in the place of the film's second stunt as
// its run test plays it, won at full throttle. The landing lies beyond the ramp's crest, so the
// chase camera first sees it as the car reaches the lip: at game frame 200 the shed on its left
// (lit from the start) and the petrol station on its right (lit at frame 101) burn, nearly every
// flame on the screen is theirs, and the wall of fire across the landing's far end (lit at frame
// 203) is not yet burning. Where to look comes from the fires' points in the stunt's description
// and the camera the run logs for the frame; a flame is a bright orange or yellow pixel, which
// nothing else of the scene is.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Screenshots.h"
#include "Sfx/SfxTuning.h"
#include "Sfx/SfxWheelSpray.h"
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
    // The picture's last line is below the 511 the display shows (black): it is left out.
    for (int y = std::max(0, int(y0)); y <= std::min(kH - 2, int(y1)); ++y)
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
        return kvtest::ShotAt(dir, playTick + f, 1);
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


// Switzerland's chimney in the program's pictures: at game frame 100 the car runs down the snowy
// village road at full throttle and both rear wheels throw snow (the wheel's snow effect: its
// clods, 250/250/220 fading to 240, and two puffs of 230), which the chase camera sees round the
// car. Every pixel of the snow road near where the wheels threw it, clear of the car and its
// shadow, shows snow or the spray blended over it: each channel no darker than the bare snow or
// the darkest the spray's palette can take it to (the spray's alpha reaches past 128, so its blend
// can overshoot its colour a little towards the far side from what lies under it). The spray's own
// pixels are many and bright: once the clods were drawn before the lighting pass, their alpha
// taken for the light left them near black, (90, 90, 83) on snow of (217, 234, 224).
class SnowSprayPictureTest : public kvtest::GameRunTest {
protected:
    static std::vector<std::string> Mission() {
        return {"--mission", "Switz/fxsnow.mps:Switz/stunt13.mps", "--input",
                std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/Switz/fxsnow.txt"};
    }
};

TEST_F(SnowSprayPictureTest, TheWheelsSnowSprayIsAsBrightAsItsColoursOverTheSnow) {
    constexpr int kFrame = 100;
    std::vector<std::string> args = Mission();
    args.insert(args.end(), {"--frames", "300", "--log-states", "--log-effects"});
    kvtest::Child log = Run(args);
    ASSERT_EQ(log.Wait(), 0) << log.Err();
    const PlayLog play = ReadPlayLog(log.Out());
    ASSERT_GE(play.playTick, 0) << log.Out();
    ASSERT_TRUE(play.cameras.count(kFrame) && play.cars.count(kFrame)) << log.Out();
    const Camera& camera = play.cameras.at(kFrame);
    const Vec car = play.cars.at(kFrame);
    // Where the wheels threw snow over the last 40 frames (a clod lives 40 +- 10).
    std::vector<Vec> thrown;
    for (const Effect& e : Effects(log.Out()))
        if (e.name == "snow" && e.frame > kFrame - 40 && e.frame <= kFrame) thrown.push_back(e.at);
    ASSERT_GE(thrown.size(), 20u) << "the rear wheels throw snow on the road";

    const fs::path dir = root / "shots";
    args = Mission();
    const int tick = play.playTick + kFrame;
    args.insert(args.end(), {"--frames", std::to_string(tick), "--screenshots", dir.string(), "--screenshot-every", "100000"});
    kvtest::Child game = Run(args);
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", tick);
    tsc::Image shot;
    std::string why;
    ASSERT_TRUE(tsc::ReadPng((dir / name).string(), shot, why)) << why;
    ASSERT_EQ(shot.width, uint32_t(kW));

    // The darkest each channel of the spray's colours reaches, from the effect's tuning, and the
    // most of it a pixel may take (its alpha over 128).
    double lowest[3] = {255, 255, 255}, share = 0;
    for (const SSfxEmitterTuning& t : CSfxSnow::s_Tuning) {
        for (int k = 0; k < 3; ++k)
            lowest[k] = std::min({lowest[k], double(t.startColour[k]) - t.startVarRGB - t.startVarChannel[k],
                                  double(t.endColour[k]) - t.endVarRGB - t.endVarChannel[k]});
        share = std::max(share, (double(t.startColour[3]) + t.startVarA) / 128.0);
    }
    // The screen box round the ground within 3 m of where snow was thrown, and 1.5 m above it.
    double x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    for (const Vec& p : thrown)
        for (double dx : {-3.0, 3.0})
            for (double dz : {-3.0, 3.0})
                for (double up : {0.0, 1.5})
                    if (const auto at = Project(camera, {p[0] + dx, p[1] + up, p[2] + dz})) {
                        x0 = std::min(x0, (*at)[0]), x1 = std::max(x1, (*at)[0]);
                        y0 = std::min(y0, (*at)[1]), y1 = std::max(y1, (*at)[1]);
                    }
    const kvlevel::Level level = SampleLevel("Switz1");
    int road = 0, spray = 0, dark = 0, firstX = -1, firstY = -1;
    uint32_t firstPixel = 0;
    // Every other pixel of every other line (a clod is tens of pixels across). The picture's last
    // line is below the 511 the display shows (black): it is left out.
    for (int y = std::max(0, int(y0)); y <= std::min(kH - 2, int(y1)); y += 2)
        for (int x = std::max(0, int(x0)); x <= std::min(kW - 1, int(x1)); x += 2) {
            if (UnderHud(x, y)) continue;
            const Ray ray = PixelRay(camera, x, y);
            const Hit hit = Cast(level, ray);
            if (!std::isfinite(hit.distance)) continue;
            // Snow: white ground, not the car (its box, generously) in front of it.
            const Surface& s = hit.surface;
            if (std::min({s.colour[0], s.colour[1], s.colour[2]}) < 180) continue;
            if (BoxEntry(ray, {car[0] - 3, car[1] - 0.5, car[2] - 1.5}, {car[0] + 3, car[1] + 2.5, car[2] + 1.5}) < hit.distance) continue;
            const Vec ground = Add(ray.from, ray.dir, hit.distance);
            if (ground[1] > 0.5) continue;
            // Near where the wheels threw snow, beyond the car's shadow.
            bool near = false;
            for (const Vec& p : thrown) near = near || std::hypot(ground[0] - p[0], ground[2] - p[2]) < 3.0;
            if (!near || (std::fabs(ground[0] - car[0]) < 3.5 && std::fabs(ground[2] - car[2]) < 1.8)) continue;
            ++road;
            const uint32_t p = shot.At(uint32_t(x), uint32_t(y));
            bool off = false, tooDark = false;
            for (int k = 0; k < 3; ++k) {
                const double bare = Shade(camera, s, k), got = double(p >> (8 * k) & 0xFF);
                // Blended once or more at up to `share`, a channel of colour c over d stays at
                // least min(d, c - (share - 1) * (255 - c)).
                const double floor = std::min(bare, lowest[k] - (share - 1.0) * (255.0 - lowest[k]));
                tooDark = tooDark || got < floor - 3.0;
                off = off || std::fabs(got - bare) > 12.0;
            }
            spray += off;
            if (tooDark && dark++ == 0) firstX = x, firstY = y, firstPixel = p;
        }
    EXPECT_GE(road, 500) << "the snow road round the wheels is on screen";
    EXPECT_GE(spray, 125) << "of " << road << " pixels of the road round the wheels, the spray covers many";
    EXPECT_EQ(dark, 0) << "of " << road << " road pixels, " << dark << " darker than the snow and the spray allow; the first at ("
                       << firstX << ", " << firstY << "): " << std::hex << (firstPixel & 0xFFFFFF);
}

} // namespace
