// What the player sees in play, checked against the scene itself: the sample stunt played through
// the mission switch with the car left alone, so the chase camera comes to rest behind it. The
// game logs the matrices and the light it last drew with; every checked pixel's colour is then
// computed by casting its ray through the sample level's own description (the surfaces its
// geometry was written from) and lighting the surface hit as the model routines do: a lit model
// shows its colours, any other its colours times the ambient light plus the sun's light at the
// angle it falls on an upright model. Pixels near an edge between two colours, on the car and its
// shadow, or under the head-up display are left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PlayView.h"
#include "Process.h"
#include "level/LevelWriter.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using namespace kvtest::playview;

constexpr int kTicks = 803; // past the fly-by, the car has long come to rest

class PlayPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kv_play_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(kvtest::BuiltProgram("disc"), root / "disc", fs::copy_options::recursive);
        level = SampleLevel();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    kvlevel::Level level;
};

TEST_F(PlayPictureTest, TheChaseCameraShowsTheSampleLevelAsItsDescriptionSays) {
    // Every model is placed where it was built, so its surfaces are in the world already.
    for (const kvlevel::Node& n : level.nodes)
        if (n.instance) {
            ASSERT_EQ(n.instance->placement, kvlevel::Instance{}.placement);
        }

    // A pad in port 1: without one the play pauses for it once it has settled.
    std::ofstream(root / "pad.txt") << "0 1 plug dualshock2\n";
    Child game(kvtest::BuiltProgram("app/kestrava"),
               {"--disc", (root / "disc").string(), "--out", (root / "out").string(), "--log-debug", "--mission", "London/stunt1.mps",
                "--input", (root / "pad.txt").string(), "--frames", std::to_string(kTicks), "--screenshots",
                (root / "shots").string(), "--screenshot-every", "100"},
               root / "stdout.txt", root / "stderr.txt");
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    std::vector<Camera> cameras;
    Vec car{};
    std::istringstream out(game.Out());
    for (std::string line; std::getline(out, line);) {
        if (auto c = ReadCamera(line)) cameras.push_back(*c);
        std::sscanf(line.c_str(), "mission: car at %lf %lf %lf", &car[0], &car[1], &car[2]);
    }
    // At rest: the last two logged cameras agree, so the last screenshot shows the same view.
    ASSERT_GE(cameras.size(), 2u) << game.Out();
    const Camera& camera = cameras.back();
    ASSERT_EQ(camera, cameras[cameras.size() - 2]) << "the camera still moves at game frame " << camera.frame;

    tsc::Image shot;
    std::string why;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", kTicks);
    ASSERT_TRUE(tsc::ReadPng((root / "shots" / name).string(), shot, why)) << why;
    ASSERT_EQ(shot.width, uint32_t(kW));
    ASSERT_EQ(shot.height, uint32_t(kH));

    auto expected = [&](const Surface& s, int i) { return Shade(camera, s, i); };
    // The car and its shadow. The chase camera looks along the car's heading: in the car's own
    // axes (along that heading, up, across it) the sample car's body, 4.4 x 1.2 x 1.8 with the
    // wheels within, fits in a box of 4.8 x 1.6 x 2 around where it stands (raised to 2.1 for
    // the driver, whose head rises some 1.3 above it from the seat at 0.5), and the shadow of the
    // nearly overhead sun falls within 0.8 of the body's footprint.
    const Ray centre = PixelRay(camera, kW / 2.0, kH / 2.0);
    const double flat = std::hypot(centre.dir[0], centre.dir[2]);
    const Vec along{centre.dir[0] / flat, 0, centre.dir[2] / flat}, across{-along[2], 0, along[0]};
    auto carLocal = [&](const Vec& p) {
        const Vec d = Add(p, car, -1);
        return Vec{Dot(d, along), d[1], Dot(d, across)};
    };
    auto onCar = [&](const Ray& ray, double distance) {
        const Ray local{carLocal(ray.from), {Dot(ray.dir, along), ray.dir[1], Dot(ray.dir, across)}};
        if (BoxEntry(local, {-2.4, -0.7, -1.0}, {2.4, 1.4, 1.0}) <= distance) return true;
        const Vec hit = carLocal(Add(ray.from, ray.dir, distance));
        return std::fabs(hit[0]) < 3.0 && std::fabs(hit[2]) < 1.7;
    };
    // The head-up display: the score bar, the damage bar, the clock and the speedometer.
    auto underHud = [](int x, int y) {
        return (x < 360 && y < 120) || (x > 510 && y < 110) || (x < 230 && y > 430) || (x > 450 && y > 330);
    };
    auto surfaceAt = [&](double x, double y) -> std::optional<Surface> {
        const Ray ray = PixelRay(camera, x, y);
        const Hit hit = Cast(level, ray);
        if (!std::isfinite(hit.distance) || onCar(ray, hit.distance)) return std::nullopt;
        return hit.surface;
    };

    int checked = 0;
    std::vector<Surface> seen;
    for (int y = 4; y < kH - 4; y += 8)
        for (int x = 4; x < kW - 4; x += 8) {
            if (underHud(x, y)) continue;
            const std::optional<Surface> s = surfaceAt(x, y);
            if (!s) continue;
            bool inside = true;
            for (auto [dx, dy] : {std::pair{-3, 0}, {3, 0}, {0, -3}, {0, 3}})
                inside = inside && surfaceAt(x + dx, y + dy) == s;
            if (!inside) continue;
            const uint32_t p = shot.At(uint32_t(x), uint32_t(y));
            const int got[3] = {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
            bool ok = true;
            for (int i = 0; i < 3; ++i) ok = ok && std::fabs(got[i] - expected(*s, i)) <= 3.0 + 0.04 * expected(*s, i);
            EXPECT_TRUE(ok) << "(" << x << ", " << y << ") is " << got[0] << "," << got[1] << "," << got[2]
                            << "; the scene's colour there " << s->colour[0] << "," << s->colour[1] << ","
                            << s->colour[2] << (s->lit ? " (lit)" : "") << " lights to " << expected(*s, 0) << ","
                            << expected(*s, 1) << "," << expected(*s, 2);
            ++checked;
            if (std::find(seen.begin(), seen.end(), *s) == seen.end()) seen.push_back(*s);
        }
    // The view takes in the start's two shades of grass and the ramp's two of concrete at least.
    EXPECT_GE(seen.size(), 4u);
    EXPECT_GT(checked, 500);
}

} // namespace
