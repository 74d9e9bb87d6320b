// The sample stunt driven across the sand ramp into the side wall with the play still on screen
// (data/scripts/WheelspinRampSideWall.txt under `--mission London/stunt1.mps`), drawn: the dust
// the wheels raise on the ramp shows in its own colours around the car. The frame drawn at the
// first camera the mission logs after the log places the dust must hold pixels of the dust's
// colours inside the screen box a box around the car projects to, and the frame of the camera
// logged before it starts must hold none.
//
// The same drive looked at through a replay camera list of static cameras (written by the camera
// list writer) shows the tyre smoke of the wheelspin at the start, pale over the grass, where the
// chase camera has the car in front of it.
//
// Nothing here comes from a picture the game drew. Each pixel's bare colour is the sample level's
// surface its ray meets, lit as the models are lit (PlayView.h). A pixel is of the dust when it
// lies on the way from that bare colour to one of the dust's own colours, clearly off the bare
// colour, and no tyre mark's colour explains it as well: a particle's colour is its vertex colour
// (the effects' pictures are white, 128, so the colour passes unchanged) anywhere between the
// start and end colours of its emitter's tuning, give or take the common variation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
#include "camlist/CamlistWriter.h"
#include "tsc/GroundMarkSets.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace kvtest::playview;

constexpr int kTicks = 600, kEvery = 2; // the dust starts near game frame 120, the play at tick 435
using Rgb = std::array<double, 3>;

// The colours one effect draws in: each candidate colour C, and how far towards it a particle's
// blend may take a pixel from the colour behind.
struct Palette {
    std::vector<Rgb> colours;
    double maxShare = 1.0;
};

// An emitter's colours from its tuning row: start to end, for the fraction of life t0 to t1,
// with the common variation added to all three channels.
Palette Particles(Rgb start, Rgb end, double variation, double t0, double t1, double maxShare) {
    Palette p;
    p.maxShare = maxShare;
    for (double t = t0; t <= t1 + 1e-9; t += (t1 - t0) / 10.0 + 1e-9)
        for (double v = -variation; v <= variation + 1e-9; v += variation / 4.0 + 1e-9) {
            Rgb c{};
            for (int k = 0; k < 3; ++k) c[size_t(k)] = std::clamp(start[size_t(k)] + t * (end[size_t(k)] - start[size_t(k)]) + v, 0.0, 255.0);
            p.colours.push_back(c);
        }
    return p;
}

// Whether pixel p shows one of the palette's colours over the bare colour b. The level's own
// light and shade scale b a little (within 25 % either way), so a pixel of an effect must lie
// clearly off the line through black and b, and close to the way from b to one of the colours:
// p = u b + a c with 0 < a <= the palette's share and u the rest of the blend, 1 - a, give or
// take that scaling.
bool Shows(const Palette& palette, const Rgb& b, const Rgb& p) {
    auto dot = [](const Rgb& x, const Rgb& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    const double bb = dot(b, b);
    if (bb < 1.0) return false;
    const double s = dot(p, b) / bb;
    Rgb off{};
    for (int k = 0; k < 3; ++k) off[size_t(k)] = p[size_t(k)] - s * b[size_t(k)];
    if (std::sqrt(dot(off, off)) < 8.0) return false;
    for (const Rgb& c : palette.colours) {
        // Least squares of p over b and c.
        const double bc = dot(b, c), cc = dot(c, c), pb = dot(p, b), pc = dot(p, c);
        const double det = bb * cc - bc * bc;
        if (det < 1e-6 * bb * cc) continue;
        const double u = (pb * cc - pc * bc) / det, a = (pc * bb - pb * bc) / det;
        if (a <= 0.0 || a > palette.maxShare) continue;
        const double rest = std::max(0.0, 1.0 - a);
        if (u < 0.75 * rest - 0.02 || u > 1.25 * rest + 0.02) continue;
        double miss = 0;
        for (int k = 0; k < 3; ++k) miss += std::pow(u * b[size_t(k)] + a * c[size_t(k)] - p[size_t(k)], 2);
        if (std::sqrt(miss) <= 3.0) return true;
    }
    return false;
}

// What a drawn run logged: the play's first tick, each logged camera and car position by game
// frame, the effects, and where its pictures are.
struct DrawnRun {
    std::string out;
    fs::path shots;
    int playTick = -1;
    std::map<int, Camera> cameras;
    std::map<int, Vec> cars;
    std::vector<Effect> effects;
};

DrawnRun ReadRun(const std::string& out, const fs::path& shots) {
    PlayLog log = ReadPlayLog(out);
    return {out, shots, log.playTick, std::move(log.cameras), std::move(log.cars), Effects(out)};
}

// The head-up display: the score bar, the damage bar, the clock and the speedometer.
bool UnderHud(int x, int y) { return (x < 360 && y < 120) || (x > 510 && y < 110) || (x < 230 && y > 430) || (x > 450 && y > 330); }

// The pixels of the palette's colours (and not the rival's) in the frame of the camera logged at
// game frame f, inside the screen box that the world box lo-hi projects to. The car and its
// shadow are left out: a box around the body (5.2 long, 2.6 wide, 2.2 high with the driver) and a
// footprint of 6.4 x 4 for its shadow, along the heading given.
int CountShown(const DrawnRun& run, const kvlevel::Level& level, int f, const Vec& lo, const Vec& hi, const Vec& heading,
               const Palette& pal, const Palette& rival) {
    const Camera& c = run.cameras.at(f);
    const Vec car = run.cars.at(f);
    double x0 = kW, y0 = kH, x1 = 0, y1 = 0;
    for (int i = 0; i < 8; ++i) {
        const Vec corner{i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]};
        const auto px = Project(c, corner);
        if (!px) continue;
        x0 = std::min(x0, (*px)[0]);
        y0 = std::min(y0, (*px)[1]);
        x1 = std::max(x1, (*px)[0]);
        y1 = std::max(y1, (*px)[1]);
    }
    const int tick = run.playTick + f;
    char file[32];
    std::snprintf(file, sizeof file, "frame-%06d.png", tick - tick % kEvery);
    tsc::Image shot;
    std::string why;
    EXPECT_TRUE(tsc::ReadPng((run.shots / file).string(), shot, why)) << why;
    if (shot.pixels.empty()) return -1;
    const double flat = std::hypot(heading[0], heading[2]);
    const Vec along{heading[0] / flat, 0, heading[2] / flat}, across{-along[2], 0, along[0]};
    auto local = [&](const Vec& p) {
        const Vec d = Add(p, car, -1);
        return Vec{Dot(d, along), d[1], Dot(d, across)};
    };
    auto onCar = [&](const Ray& ray, double distance) {
        const Ray l{local(ray.from), {Dot(ray.dir, along), ray.dir[1], Dot(ray.dir, across)}};
        if (BoxEntry(l, {-2.6, -0.7, -1.3}, {2.6, 1.5, 1.3}) <= distance) return true;
        const Vec hit = local(Add(ray.from, ray.dir, distance));
        return std::fabs(hit[0]) < 3.2 && std::fabs(hit[2]) < 2.0;
    };
    auto surfaceAt = [&](double x, double y) { return Cast(level, PixelRay(c, x, y)).surface; };
    int found = 0;
    // Every other pixel each way is enough to find an effect, and a quarter of the casts.
    for (int y = std::max(3, int(y0)); y < std::min(kH - 3, int(y1) + 1); y += 2)
        for (int x = std::max(3, int(x0)); x < std::min(kW - 3, int(x1) + 1); x += 2) {
            if (UnderHud(x, y)) continue;
            const Ray ray = PixelRay(c, x, y);
            const Hit hit = Cast(level, ray);
            if (!std::isfinite(hit.distance) || onCar(ray, hit.distance)) continue;
            const Surface s = hit.surface;
            // Not the sky (the horizon moves with the frame's tick against the logged camera).
            if (s.lit) continue;
            const uint32_t p = shot.At(uint32_t(x), uint32_t(y));
            const Rgb got{double(p & 0xFF), double(p >> 8 & 0xFF), double(p >> 16 & 0xFF)};
            const Rgb bare{Shade(c, s, 0), Shade(c, s, 1), Shade(c, s, 2)};
            if (!Shows(pal, bare, got)) continue;
            if (Shows(rival, bare, got)) continue;
            // Nor near an edge between two surfaces.
            bool inside = true;
            for (auto [dx, dy] : {std::pair{-4, 0}, {4, 0}, {0, -4}, {0, 4}}) inside = inside && surfaceAt(x + dx, y + dy) == s;
            if (!inside) continue;
            ++found;
        }
    return found;
}

// The tyre marks on the ground (their pictures' colours, skidmark.tsc) are brown and grey: a
// pixel one of them explains as well is not counted.
Palette Marks() {
    Palette marks;
    for (uint32_t m : tsc::kSkidmarkColour) marks.colours.push_back({double(m & 0xFF), double(m >> 8 & 0xFF), double(m >> 16 & 0xFF)});
    return marks;
}

class SfxEffectColoursRun : public kvtest::GameRunTest {
protected:
    DrawnRun Drive(const std::string& name, std::vector<std::string> extra = {}) {
        const fs::path shots = root / name;
        std::vector<std::string> args = {"--mission", "London/stunt1.mps", "--input",
                                         std::string(KV_SOURCE_DIR) + "/data/scripts/WheelspinRampSideWall.txt", "--log-effects",
                                         "--log-states", "--frames", std::to_string(kTicks), "--screenshots", shots.string(),
                                         "--screenshot-every", std::to_string(kEvery)};
        args.insert(args.end(), extra.begin(), extra.end());
        kvtest::Child game = Run(args);
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return ReadRun(game.Out(), shots);
    }
};

TEST_F(SfxEffectColoursRun, TheDustShowsItsColoursAroundTheCarOnceTheLogPlacesIt) {
    const DrawnRun run = Drive("shots");
    ASSERT_FALSE(HasFailure());
    const std::string& out = run.out;
    ASSERT_EQ(out.find("stunt complete"), std::string::npos) << "the drive must crash before any jump:\n" << out;
    ASSERT_GE(run.playTick, 0) << out;
    const std::vector<Effect>& effects = run.effects;
    const kvlevel::Level level = SampleLevel("London");

    // Around the car: 3 m each way across the ground, 0.5 m below to 2.5 m above; the chase
    // camera looks along the car's heading, give or take its lag in a turn.
    auto count = [&](int f, const Palette& pal, const Palette& rival) {
        const Vec car = run.cars.at(f);
        const Ray centre = PixelRay(run.cameras.at(f), kW / 2.0, kH / 2.0);
        return CountShown(run, level, f, {car[0] - 3, car[1] - 0.5, car[2] - 3}, {car[0] + 3, car[1] + 2.5, car[2] + 3},
                          centre.dir, pal, rival);
    };

    // The dust and mud emitters' tuning: 113, 101, 83 turning 145, 131, 110, +- 20 on all three.
    const Palette dust = Particles({113, 101, 83}, {145, 131, 110}, 20, 0, 1, 1.0);
    const Palette marks = Marks();

    const auto first = std::find_if(effects.begin(), effects.end(), [](const Effect& e) { return e.name == "dust" || e.name == "mud"; });
    ASSERT_NE(first, effects.end()) << "the wheels raise no dust:\n" << out;
    EXPECT_GE(first->at[0], 16.0) << "dust starts on the sand ramp, from x = 16";
    const auto after = run.cameras.lower_bound(first->frame);
    ASSERT_NE(after, run.cameras.end());
    ASSERT_NE(after, run.cameras.begin());
    const int before = std::prev(after)->first;
    EXPECT_GE(count(after->first, dust, marks), 10) << "dust starts at game frame " << first->frame << "; its colours around the car at "
                                                     << after->first;
    EXPECT_EQ(count(before, dust, marks), 0) << "dust starts at game frame " << first->frame << "; its colours around the car at "
                                             << before;
}

// From game frame 52, just before the wheelspin, a static camera beside the start looks at the
// car's place (a replay camera list, as the camera list writer writes it): the tyre smoke the
// spinning rear wheels leave behind shows pale over the grass at the first camera logged after
// the log places it, and the chase camera logged before it starts shows none.
TEST_F(SfxEffectColoursRun, TheTyreSmokeShowsPaleOverTheGrassBehindTheSpinningWheels) {
    std::vector<camlist::Entry> cuts(1);
    cuts[0].frame = 52;
    cuts[0].type = 0; // static
    cuts[0].position = {5.0f, 2.5f, 22.0f};
    cuts[0].matrix = camlist::LookingAt(cuts[0].position, {10.0f, 0.5f, 16.0f});
    const fs::path list = root / "beside-the-start.cam";
    {
        const std::vector<uint8_t> bytes = camlist::Write(cuts);
        std::ofstream(list, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const DrawnRun run = Drive("static", {"--camera-list", list.string()});
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(run.playTick, 0) << run.out;
    const kvlevel::Level level = SampleLevel("London");

    const auto first = std::find_if(run.effects.begin(), run.effects.end(), [](const Effect& e) { return e.name == "tyre smoke"; });
    ASSERT_NE(first, run.effects.end()) << "the wheels never smoke:\n" << run.out;
    EXPECT_LE(first->at[0], 16.0) << "the wheels spin on the flat start, before x = 16";
    EXPECT_GE(first->frame, int(cuts[0].frame)) << "the static camera looks on from before the wheelspin";
    const auto after = run.cameras.lower_bound(first->frame);
    ASSERT_NE(after, run.cameras.end());
    ASSERT_NE(after, run.cameras.begin());
    const int before = std::prev(after)->first;
    ASSERT_TRUE(run.cars.count(after->first) && run.cars.count(before)) << run.out;
    const Vec from = run.cars.at(before), to = run.cars.at(after->first);

    // From the first smoke's place to the car: 3 m to either side, 0.5 m below to 2.5 m above.
    const Vec lo{first->at[0] - 1.5, -0.5, std::min(first->at[2], to[2]) - 3}, hi{to[0], 2.5, std::max(first->at[2], to[2]) + 3};
    // The smoke's tuning: 200 turning 220 on all three, +- 20; its start alpha, 6 or 12 of 128
    // as the wheel sets it, fading to none: one puff moves a pixel at most 12/128 of the way, and
    // a few over each other a good deal more.
    const Palette smoke = Particles({200, 200, 200}, {220, 220, 220}, 20, 0, 1, 0.6);
    const Palette marks = Marks();
    const Vec heading = Add(to, from, -1);
    EXPECT_GE(CountShown(run, level, after->first, lo, hi, heading, smoke, marks), 10)
        << "tyre smoke starts at game frame " << first->frame << "; its colours behind the car at " << after->first;
    EXPECT_EQ(CountShown(run, level, before, lo, hi, Vec{1, 0, 0}, smoke, marks), 0)
        << "tyre smoke starts at game frame " << first->frame << "; its colours at " << before;
}

} // namespace
