// The play view and its head-up display in the program's own pictures, checked against the scene
// and the HUD's layout: the main menu's stunt (the default run's) played through the mission
// switch, which logs the camera and the car. Left alone, the chase camera stands 8 m behind the
// car, which shows where its box lies under the sky, and the damage bar and the empty pressure
// bars are drawn; with the pedals held at known pressures the bars fill to the heights the car
// control's arithmetic and the gradients' pictures give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "PlayView.h"
#include "Process.h"
#include "Screenshots.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using namespace kvtest::playview;

// The HUD's layout on the 640 x 448 overlay screen, which the display shows 640 x 512.
int ScreenY(double y) { return int(y * kH / 448.0); }
constexpr int kMaskX = 379 + 127, kMaskY = 310 - 1; // the pressure mask's corner; the brake's bar is one right
constexpr int kDamageX = 521, kDamageY = 22;
// A picture of data/textures/hud, read once (a map keeps every picture where it is).
const tsc::Image& HudPicture(const std::string& name) {
    static std::map<std::string, tsc::Image> pictures;
    auto [at, added] = pictures.try_emplace(name);
    std::string error;
    if (added) {
        EXPECT_TRUE(tsc::ReadPng(std::string(KV_SOURCE_DIR) + "/data/textures/hud/" + name, at->second, error)) << error;
    }
    return at->second;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    int operator[](int i) const { return i == 0 ? r : i == 1 ? g : b; }
};
Rgb At(const tsc::Image& shot, int x, int y) {
    const uint32_t p = shot.At(uint32_t(x), uint32_t(y));
    return {int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
}
// Within `tolerance`, plus `relative` of the expected value (the display's filters and rounding).
::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance, const std::string& where,
                                double relative = 0.0) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance + relative * want[i])
            return ::testing::AssertionFailure() << where << " is " << got.r << "," << got.g << "," << got.b << ", expected "
                                                 << want.r << "," << want.g << "," << want.b;
    return ::testing::AssertionSuccess();
}
// The GS's modulate (128 is one) and blend by alpha (128 is one).
int Modulate(int texel, int colour) { return std::min(255, texel * colour >> 7); }
int Blend(int src, int dst, int alpha) { return ((src - dst) * alpha >> 7) + dst; }

class PlayHudPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        root = fs::temp_directory_path() / ("kv_play_hud_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(kvtest::BuiltProgram("disc"), root / "disc", fs::copy_options::recursive);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The main menu's stunt for `ticks` ticks with a pad script, a screenshot every `every` ticks.
    // Its fly-by plays first: the stunt's play begins at tick 385.
    std::string Play(const std::string& pad, int ticks, int every) {
        std::ofstream(root / "pad.txt") << pad;
        Child game(kvtest::BuiltProgram("app/kestrava"),
                   {"--disc", (root / "disc").string(), "--out", (root / "out").string(), "--log-debug", "--mission", "Louis/stunt6.mps",
                    "--input", (root / "pad.txt").string(), "--frames", std::to_string(ticks), "--screenshots",
                    (root / "shots").string(), "--screenshot-every", std::to_string(every)},
                   root / "stdout.txt", root / "stderr.txt");
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return game.Out();
    }
    tsc::Image Shot(int tick) {
        tsc::Image shot = kvtest::ShotAt(root / "shots", tick, 1);
        EXPECT_EQ(shot.width, uint32_t(kW));
        return shot;
    }
    fs::path root;
};

// The pressure bars' track: the rows of a gradient whose alpha is not 0, and the level of each.
struct Track {
    int column = -1, top = 128, bottom = -1; // texel column of its middle, first and last rows
    const tsc::Image* gradient = nullptr;
    bool Shows(int row, int level) const { return int(gradient->At(uint32_t(column), uint32_t(row)) >> 24) > 127 - level; }
};
Track TrackOf(const char* picture) {
    Track t;
    t.gradient = &HudPicture(picture);
    for (uint32_t v = 0; v < 128; ++v)
        for (uint32_t u = 0; u < 128; ++u)
            if (t.gradient->At(u, v) >> 24) {
                t.top = std::min(t.top, int(v));
                t.bottom = std::max(t.bottom, int(v));
                if (t.column < 0) t.column = int(u) + 5; // ten texels wide
            }
    return t;
}

// The two fields of the interlaced picture are drawn half a line apart, so the HUD lands one
// field line (two lines of the displayed picture) higher in one field than in the other.
constexpr int kFieldShifts[] = {0, -2};

// Checks one bar in a screenshot: in its track's middle column, every texel row whose neighbours
// look the same (away from the filled part's top, the track's ends and the mask's lines) shows the
// bar's colour where the level fills it and the mask's own colour above. The picture must match
// for one of the two fields. Returns the rows the level fills.
int CheckBar(const tsc::Image& shot, const Track& t, int spriteX, int level, const Rgb& lit, const std::string& name) {
    auto track = [&](int row) {
        const uint32_t p = HudPicture("pressuremask.png").At(uint32_t(spriteX - kMaskX + t.column), uint32_t(row));
        return Rgb{int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
    };
    auto expected = [&](int row) { return t.Shows(row, level) ? lit : track(row); };
    auto same = [](const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    const int x = spriteX + t.column;
    std::string best;
    int fewest = -1;
    for (int shift : kFieldShifts) {
        std::string wrong;
        int n = 0;
        for (int row = t.top + 2; row < t.bottom - 1; ++row) {
            // A field line is 1.75 texel rows: two rows either side must look the same.
            bool steady = true;
            for (int d : {-2, -1, 1, 2}) steady = steady && same(expected(row + d), expected(row));
            if (!steady) continue;
            const int y = ScreenY(kMaskY + row + 0.5) + shift;
            if (Near(At(shot, x, y), expected(row), 4, "")) continue;
            ++n;
            wrong += " texel row " + std::to_string(row) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
        if (fewest < 0 || n < fewest) fewest = n, best = wrong;
    }
    EXPECT_EQ(fewest, 0) << name << " bar differs in either field at" << best;
    int filled = 0;
    for (int row = t.top; row <= t.bottom; ++row) filled += t.Shows(row, level);
    return filled;
}

TEST_F(PlayHudPictureTest, LeftAloneTheCarIsSeenFromBehindUnderTheSkyWithTheDamageBarAndEmptyPedalBars) {
    constexpr int kTicks = 683; // the camera has long come to rest behind the car
    const std::string out = Play("0 1 plug dualshock2\n", kTicks, kTicks);
    std::vector<Camera> cameras;
    Vec car{};
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (auto c = ReadCamera(line)) cameras.push_back(*c);
        std::sscanf(line.c_str(), "mission: car at %lf %lf %lf", &car[0], &car[1], &car[2]);
    }
    ASSERT_GE(cameras.size(), 2u) << out;
    const Camera& camera = cameras.back();
    // At rest: the last two logged cameras agree to a tenth of a millimetre (the car settles no more).
    for (size_t i = 0; i < 16; ++i)
        ASSERT_NEAR(camera.toCamera[i], cameras[cameras.size() - 2].toCamera[i], 1e-4) << "the camera still moves at game frame " << camera.frame;
    const tsc::Image shot = Shot(kTicks);
    const kvlevel::Level level = SampleLevel("Louis2"); // the main menu's stunt's course

    // The eye stands the chase distance behind the car, which faces along the course (+x).
    const Vec eye = PixelRay(camera, 0, 0).from;
    EXPECT_NEAR(std::hypot(car[0] - eye[0], car[2] - eye[2]), 8.0, 0.3) << "the eye at " << eye[0] << " " << eye[1] << " " << eye[2];
    EXPECT_LT(eye[0], car[0] - 7.5);

    // The car's body fills a box around where it stands (4.4 x 1.2 x 1.8, drawn a little larger):
    // a ray into the middle of it meets the car, which must then hide the scene behind it; a ray
    // clear of 3 m around it that meets the sky must show the sky's colour.
    auto intoCar = [&](const Ray& r) { return BoxEntry(r, Add(car, {-1.6, -0.2, -0.6}), Add(car, {1.6, 0.4, 0.6})); };
    auto nearCar = [&](const Ray& r) { return std::isfinite(BoxEntry(r, Add(car, {-3, -1, -3}), Add(car, {3, 2, 3}))); };
    auto underHud = [](int x, int y) {
        return (x < 360 && y < 120) || (x > 510 && y < 110) || (x < 230 && y > 430) || (x > 450 && y > 330);
    };
    const Surface sky{{214, 196, 150}, true}; // Louis2's hazy sky, drawn in its own colour
    int samples = 0, carSamples = 0, hidden = 0, skySamples = 0;
    for (int y = 2; y < kH; y += 4)
        for (int x = 2; x < kW; x += 4) {
            if (underHud(x, y)) continue;
            ++samples;
            const Ray r = PixelRay(camera, x, y);
            const Hit hit = Cast(level, r);
            if (intoCar(r) < hit.distance) {
                ++carSamples;
                const Rgb got = At(shot, x, y);
                bool differs = false;
                for (int i = 0; i < 3; ++i) differs = differs || std::fabs(got[i] - Shade(camera, hit.surface, i)) > 24;
                hidden += differs;
                continue;
            }
            if (nearCar(r) || !(hit.surface == sky)) continue;
            bool inside = true;
            for (auto [dx, dy] : {std::pair{-3, 0}, {3, 0}, {0, -3}, {0, 3}})
                inside = inside && Cast(level, PixelRay(camera, x + dx, y + dy)).surface == sky;
            if (!inside) continue;
            ++skySamples;
            EXPECT_TRUE(Near(At(shot, x, y), {sky.colour[0], sky.colour[1], sky.colour[2]}, 3,
                             "sky at (" + std::to_string(x) + ", " + std::to_string(y) + ")", 0.04));
        }
    EXPECT_GT(carSamples, 100) << "the car is in view";
    EXPECT_LT(carSamples, samples / 8) << "and not over the whole view, as from just above its roof";
    EXPECT_GE(hidden, carSamples * 19 / 20) << "the car is drawn where it stands";
    EXPECT_GT(skySamples, samples / 20) << "the sky is in view";

    // The damage bar: undamaged, the full part is the box's first 24 columns, the empty part the
    // rest, each its picture at colour 127 blended over the scene.
    for (auto [x, picture] : {std::pair{kDamageX + 12, "damagefull.png"}, std::pair{kDamageX + 60, "damageempty.png"}}) {
        const tsc::Image& img = HudPicture(picture);
        for (int row : {24, 32, 40}) {
            const int y = ScreenY(kDamageY + row + 0.5);
            const Hit behind = Cast(level, PixelRay(camera, x, y));
            const uint32_t t = img.At(0, uint32_t(row));
            const int alpha = Modulate(int(t >> 24), 127);
            Rgb want;
            for (int i = 0; i < 3; ++i) {
                const int c = Blend(Modulate(int(t >> (8 * i) & 0xFF), 127), int(Shade(camera, behind.surface, i)), alpha);
                (i == 0 ? want.r : i == 1 ? want.g : want.b) = c;
            }
            EXPECT_TRUE(Near(At(shot, x, y), want, 4, std::string(picture) + " row " + std::to_string(row)));
        }
    }
    // No pedal pressed: both bars' tracks are empty.
    const Track brake = TrackOf("brakegradient.png"), accelerator = TrackOf("accelgradient.png");
    EXPECT_EQ(CheckBar(shot, brake, kMaskX + 1, 0, {}, "brake"), 0);
    EXPECT_EQ(CheckBar(shot, accelerator, kMaskX, 0, {}, "accelerator"), 0);
}

// The car control's arithmetic (integer steps truncating) from a pad pressure to a bar's level:
// cross or square x 50 / 90, x 9 / 10 for the player's car, nothing below 9; x 100 / 30 up to 126;
// over 126, less 0.1, x 1.1111112, at most 1; x 119, truncated.
int LevelOf(int pressure) {
    int p = pressure * 50 / 90 * 9 / 10;
    if (p < 9) p = 0;
    const int byte = std::min(p * 100 / 30, 126);
    const float value = std::min(1.0f, std::max(0.0f, static_cast<float>(byte) / 126.0f - 0.1f) * 1.1111112f);
    return static_cast<int>(value * 119.0f);
}

TEST_F(PlayHudPictureTest, ThePressureBarsRiseToThePedalsHeldAtKnownPressures) {
    // Throttle at 60, and once the car rolls (so square brakes rather than reverses) the brake at
    // 20: the car climbs the ramp on both, its pedals held steady.
    constexpr int kCross = 60, kSquare = 20;
    Play("0 1 plug dualshock2\n560 1 hold cross=" + std::to_string(kCross) + "\n620 1 hold square=" +
             std::to_string(kSquare) + "\n",
         660, 20);
    const int brakeLevel = LevelOf(kSquare), accelLevel = LevelOf(kCross);
    ASSERT_EQ(brakeLevel, 18);
    ASSERT_EQ(accelLevel, 87);
    const Track brake = TrackOf("brakegradient.png"), accelerator = TrackOf("accelgradient.png");
    for (int tick : {600, 660}) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        const tsc::Image shot = Shot(tick);
        // White gradients times the bars' colours, (128, 0, 0) and (0, 80, 0), drawn solid.
        const int b = CheckBar(shot, brake, kMaskX + 1, brakeLevel, {255, 0, 0}, "brake");
        const int a = CheckBar(shot, accelerator, kMaskX, accelLevel, {0, Modulate(255, 80), 0}, "accelerator");
        // Seventy rows of track for the 119 levels.
        EXPECT_EQ(b, brakeLevel * 70 / 119);
        EXPECT_EQ(a, accelLevel * 70 / 119);
    }
}

} // namespace
