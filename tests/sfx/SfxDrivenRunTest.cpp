// The sample stunt driven for its effects (data/scripts/WheelspinRampStop.txt under
// `--mission London/stunt1.mps`), drawn twice, on one drawing thread and on four: the two runs
// give the same pictures and the same effects log byte for byte; the log places each effect where the drive makes it (tyre smoke and
// skidmarks from the wheelspin on the concrete start, dust and mud on the sand ramp, sparks and
// debris where the car meets the end wall after the landing); and the skidmarks the wheelspin
// laid show in the picture: the ground along each logged mark, projected with the logged camera,
// is darker than the sample level's description says the bare ground is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "app/PlayView.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace kvtest::playview;

constexpr int kTicks = 760, kEvery = 2;

class SfxDrivenRun : public kvtest::GameRunTest {
protected:
    struct Result {
        std::string out;
        fs::path shots;
    };
    Result Drive(const std::string& name, const char* threads) {
        const fs::path shots = root / name;
        kvtest::Child game = Run({"--gs-threads", threads, "--gs-steady", "--mission", "London/stunt1.mps", "--input",
                                  std::string(KV_SOURCE_DIR) + "/data/scripts/WheelspinRampStop.txt", "--log-effects",
                                  "--log-states", "--frames", std::to_string(kTicks), "--screenshots", shots.string(),
                                  "--screenshot-every", std::to_string(kEvery)});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return {game.Out(), shots};
    }
};

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(SfxDrivenRun, TheDriveLaysItsEffectsWhereItMakesThemAndTwoRunsDrawTheSameFrames) {
    const Result a = Drive("a", "1"), b = Drive("b", "4");
    ASSERT_FALSE(HasFailure());

    // Byte for byte: every picture, and the effects' lines.
    std::vector<fs::path> names;
    for (const auto& f : fs::directory_iterator(a.shots)) names.push_back(f.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), size_t(kTicks / kEvery));
    for (const fs::path& n : names) ASSERT_TRUE(Bytes(a.shots / n) == Bytes(b.shots / n)) << n;
    const std::vector<Effect> effects = Effects(a.out);
    std::ostringstream la, lb;
    for (const Effect& e : effects) la << e.name << e.at[0] << e.at[1] << e.at[2] << e.frame << '\n';
    for (const Effect& e : Effects(b.out)) lb << e.name << e.at[0] << e.at[1] << e.at[2] << e.frame << '\n';
    EXPECT_EQ(la.str(), lb.str());

    // Where the drive makes each effect start first (the London description): the flat start runs
    // to x = 16, the sand ramp to 32, and the landing, where the car meets the end wall, from 40.
    struct Expected {
        const char* name;
        double fromX, toX;
    };
    const Expected expected[] = {{"tyre smoke", 0, 16}, {"skidmark", 0, 16}, {"dust", 16, 32},
                                 {"mud", 16, 32},       {"sparks", 40, 64},  {"debris", 40, 64}};
    for (const Expected& x : expected) {
        const auto first = std::find_if(effects.begin(), effects.end(), [&](const Effect& e) { return e.name == x.name; });
        ASSERT_NE(first, effects.end()) << x.name << " never starts:\n" << a.out;
        EXPECT_GE(first->at[0], x.fromX) << x.name;
        EXPECT_LE(first->at[0], x.toX) << x.name;
    }

    // The skidmarks of the wheelspin, seen at the first camera logged after they start, from the
    // tick that game frame is drawn in (the play state's first tick plus the frame).
    PlayLog log = ReadPlayLog(a.out);
    const int playTick = log.playTick;
    std::map<int, Camera>& cameras = log.cameras;
    std::map<int, Vec>& cars = log.cars;
    ASSERT_GE(playTick, 0) << a.out;
    const kvlevel::Level level = SampleLevel("London");
    int marks = 0;
    for (const Effect& e : effects) {
        if (e.name != "skidmark" || e.at[0] > 16) continue;
        const auto cam = cameras.lower_bound(e.frame);
        ASSERT_NE(cam, cameras.end());
        ASSERT_TRUE(cars.count(cam->first));
        const Camera& c = cam->second;
        const int tick = playTick + cam->first;
        char file[32];
        std::snprintf(file, sizeof file, "frame-%06d.png", tick - tick % kEvery);
        tsc::Image shot;
        std::string why;
        ASSERT_TRUE(tsc::ReadPng((a.shots / file).string(), shot, why)) << why;
        // From the mark's start to 2.5 m short of the car's centre (its shadow falls behind it).
        const double toX = cars[cam->first][0] - 2.5;
        int samples = 0, dark = 0;
        for (double x = e.at[0] + 0.3; x < toX; x += 0.1) {
            const auto px = Project(c, {x, e.at[1], e.at[2]});
            if (!px) continue;
            const int cx = int((*px)[0]), cy = int((*px)[1]);
            if (cx < 2 || cy < 2 || cx >= kW - 2 || cy >= kH - 2) continue;
            const Hit bare = Cast(level, PixelRay(c, cx, cy));
            ++samples;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx) {
                    const uint32_t p = shot.At(uint32_t(cx + dx), uint32_t(cy + dy));
                    const int rgb[3] = {int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
                    found = true;
                    for (int k = 0; k < 3; ++k) found = found && rgb[k] < 0.7 * Shade(c, bare.surface, k);
                }
            dark += found ? 1 : 0;
        }
        ASSERT_GE(samples, 10) << "the mark from " << e.at[0] << " is out of view in " << file;
        EXPECT_GE(dark * 10, samples * 8) << dark << " of " << samples << " points along the mark at z " << e.at[2]
                                          << " are dark in " << file;
        ++marks;
    }
    EXPECT_GE(marks, 2) << "both rear tyres mark the concrete";
}

} // namespace
