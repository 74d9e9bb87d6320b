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
// The sparks and the debris of a crash start where the car meets what it hits, inside or behind the
// car's body from the chase camera; they show once the car has gone on. The arena's pad recording
// driven at full speed into the low barrier at a shallow angle (data/scripts/ArenaBarrierScrape.txt)
// scrapes on along it, and a static camera a few metres back along the lane sees both at the
// barrier's foot: the sparks in their emitter's colours, the debris in the car's paints lit as the
// renderer lights a model. Two runs of that drive draw them the same, byte for byte.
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
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Actors/CarControl.h"
#include "Process.h"
#include "Sfx/SfxBursts.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxTuning.h"
#include "app/GameRun.h"
#include "app/PlayView.h"
#include "app/ShotPlan.h"
#include "camlist/CamlistWriter.h"
#include "tsc/CarDebrisSet.h"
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

// The same from the emitter's tuning row: the larger of its start and end common variations, and
// at most its start alpha (with its variation) of the way, 128 being the whole way.
Palette Particles(const SSfxEmitterTuning& t) {
    return Particles({t.startColour[0], t.startColour[1], t.startColour[2]}, {t.endColour[0], t.endColour[1], t.endColour[2]},
                     std::max(t.startVarRGB, t.endVarRGB), 0, 1, (t.startColour[3] + t.startVarA) / 128.0);
}

// The colours a car's debris is drawn in, as the effects driver loads cardebri.tsc and the set's
// writer paints it: the paints of its model's debris code (a paint of kind k in material k + 1),
// or the bare metal of the fragments every code throws too (material 0).
Rgb DebrisColour(u32 material) {
    const std::array<uint8_t, 3> c = tsc::CarDebrisColour(material);
    return {double(c[0]), double(c[1]), double(c[2])};
}
std::vector<Rgb> DebrisPaints(u32 model) {
    const tCSfxDebrisCode& code = gSfxCarDebrisCode[SpinDebrisCode(model)];
    std::vector<Rgb> paints;
    for (u32 i = 0; i < code.nTags && i < 4; ++i)
        if (code.tag[i] < CSFXDEBRIS_PAINT_LAST) paints.push_back(DebrisColour(code.tag[i] + 1u));
    return paints;
}

double Dot3(const Rgb& x, const Rgb& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

// The level's own light and shade scale the bare colour b a little, so a pixel of an effect must
// lie clearly off the line through black and b.
bool ClearlyOff(const Rgb& b, const Rgb& p) {
    const double bb = Dot3(b, b);
    if (bb < 1.0) return false;
    const double s = Dot3(p, b) / bb;
    Rgb off{};
    for (int k = 0; k < 3; ++k) off[size_t(k)] = p[size_t(k)] - s * b[size_t(k)];
    return std::sqrt(Dot3(off, off)) >= 8.0;
}

// Whether pixel p shows one of the palette's colours over the bare colour b: clearly off b (the
// level's scaling of b is within 25 % either way), and close to the way from b to one of the
// colours: p = u b + a c with 0 < a <= the palette's share and u the rest of the blend, 1 - a,
// give or take that scaling.
bool Shows(const Palette& palette, const Rgb& b, const Rgb& p) {
    if (!ClearlyOff(b, p)) return false;
    const double bb = Dot3(b, b);
    for (const Rgb& c : palette.colours) {
        // Least squares of p over b and c.
        const double bc = Dot3(b, c), cc = Dot3(c, c), pb = Dot3(p, b), pc = Dot3(p, c);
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

// Whether pixel p is an opaque piece in one of the paints, lit as the renderer lights a model with
// the camera's lights: the picture's colour (its rim at three quarters, the filter anywhere
// between) times the ambient light plus any part of the sun's (the piece tumbles), give or take 6;
// and clearly off the bare colour.
bool Lit(const std::vector<Rgb>& paints, const Camera& c, const Rgb& b, const Rgb& p) {
    if (!ClearlyOff(b, p)) return false;
    for (const Rgb& paint : paints)
        for (double rim = 0.75; rim <= 1.0 + 1e-9; rim += 0.05)
            for (double sun = 0; sun <= 1.0 + 1e-9; sun += 0.025) {
                bool near = true;
                for (size_t k = 0; k < 3 && near; ++k)
                    near = std::fabs(std::min(255.0, paint[k] * rim * (c.ambient[k] + sun * c.light[k])) - p[k]) <= 6.0;
                if (near) return true;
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

// What counts as an effect's pixel: the frame's camera, the pixel's bare colour and its colour.
using Shown = std::function<bool(const Camera&, const Rgb& bare, const Rgb& got)>;

// The palette's colours, and not the rival's.
Shown Against(const Palette& pal, const Palette& rival) {
    return [pal, rival](const Camera&, const Rgb& bare, const Rgb& got) { return Shows(pal, bare, got) && !Shows(rival, bare, got); };
}

// The pixels an effect shows in the frame of the camera logged at game frame f, inside the screen
// box that the world box lo-hi projects to. The car and its shadow are left out: a box around the
// body (5.2 long, 2.6 wide, 2.2 high with the driver) and a footprint of 6.4 x 4 for its shadow,
// along the heading given.
int CountShown(const DrawnRun& run, const kvlevel::Level& level, int f, const Vec& lo, const Vec& hi, const Vec& heading,
               const Shown& shown) {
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
            if (!shown(c, bare, got)) continue;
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

// Where a drive goes: its mission, its pad script (data/scripts) and how many ticks it runs.
struct Course {
    std::string mission = "London/stunt1.mps", script = "WheelspinRampSideWall.txt";
    int ticks = kTicks;
};

class SfxEffectColoursRun : public kvtest::GameRunTest {
protected:
    // A drive's arguments; without `shots` it draws nothing.
    std::vector<std::string> Args(const fs::path& shots, const std::vector<std::string>& extra, const Course& course,
                                  kvtest::ShotRun plan = {kTicks, kEvery}) {
        if (plan.frames == kTicks) plan.frames = course.ticks;
        std::vector<std::string> args = {"--mission", course.mission, "--input",
                                         std::string(KV_SOURCE_DIR) + "/data/scripts/" + course.script, "--log-effects",
                                         "--log-states", "--frames", std::to_string(plan.frames)};
        if (!shots.empty())
            args.insert(args.end(), {"--screenshots", shots.string(), "--screenshot-every", std::to_string(plan.every)});
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    // A drive's log, from a run that draws nothing: the checks choose the frames they read from it.
    DrawnRun Log(const std::string& name, const std::vector<std::string>& extra = {}, const Course& course = {}) {
        kvtest::Child game = Run(Args({}, extra, course));
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return ReadRun(game.Out(), root / name);
    }
    // Then the pictures of those game frames (the ticks a screenshot every kEvery ticks takes for
    // them), from runs of the same drive that draw only as far as they must.
    void Picture(const DrawnRun& run, const std::vector<int>& frames, const std::vector<std::string>& extra = {},
                 const Course& course = {}) {
        std::vector<int> ticks;
        for (int f : frames) ticks.push_back((run.playTick + f) - (run.playTick + f) % kEvery);
        for (const kvtest::ShotRun& plan : kvtest::PlanShots(ticks)) {
            kvtest::Child game = Run(Args(run.shots, extra, course, plan));
            EXPECT_EQ(game.Wait(), 0) << game.Err();
            EXPECT_TRUE(kvtest::LoggedAsFarAs(run.out, game.Out())) << "the drawing run to tick " << plan.frames
                                                                     << " logged another drive:\n" << game.Out();
        }
    }
    // The same drive twice, side by side.
    std::pair<DrawnRun, DrawnRun> DriveTwice(const std::string& name, const std::vector<std::string>& extra, const Course& course) {
        kvtest::Child a = Run(Args(root / (name + "-a"), extra, course)), b = Run(Args(root / (name + "-b"), extra, course));
        EXPECT_EQ(a.Wait(), 0) << a.Err();
        EXPECT_EQ(b.Wait(), 0) << b.Err();
        return {ReadRun(a.Out(), root / (name + "-a")), ReadRun(b.Out(), root / (name + "-b"))};
    }
    // A replay camera list of the cuts, as the camera list writer writes it, for --camera-list.
    std::string CameraList(const std::string& name, const std::vector<camlist::Entry>& cuts) {
        const fs::path list = root / name;
        const std::vector<uint8_t> bytes = camlist::Write(cuts);
        std::ofstream(list, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return list.string();
    }
};

TEST_F(SfxEffectColoursRun, TheDustShowsItsColoursAroundTheCarOnceTheLogPlacesIt) {
    const DrawnRun run = Log("shots");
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
                          centre.dir, Against(pal, rival));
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
    Picture(run, {after->first, before});
    ASSERT_FALSE(HasFailure());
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
    const std::vector<std::string> cameras = {"--camera-list", CameraList("beside-the-start.cam", cuts)};
    const DrawnRun run = Log("static", cameras);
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
    Picture(run, {after->first, before}, cameras);
    ASSERT_FALSE(HasFailure());

    // From the first smoke's place to the car: 3 m to either side, 0.5 m below to 2.5 m above.
    const Vec lo{first->at[0] - 1.5, -0.5, std::min(first->at[2], to[2]) - 3}, hi{to[0], 2.5, std::max(first->at[2], to[2]) + 3};
    // The smoke's tuning: 200 turning 220 on all three, +- 20; its start alpha, 6 or 12 of 128
    // as the wheel sets it, fading to none: one puff moves a pixel at most 12/128 of the way, and
    // a few over each other a good deal more.
    const Palette smoke = Particles({200, 200, 200}, {220, 220, 220}, 20, 0, 1, 0.6);
    const Palette marks = Marks();
    const Vec heading = Add(to, from, -1);
    EXPECT_GE(CountShown(run, level, after->first, lo, hi, heading, Against(smoke, marks)), 10)
        << "tyre smoke starts at game frame " << first->frame << "; its colours behind the car at " << after->first;
    EXPECT_EQ(CountShown(run, level, before, lo, hi, Vec{1, 0, 0}, Against(smoke, marks)), 0)
        << "tyre smoke starts at game frame " << first->frame << "; its colours at " << before;
}

// The car's heading at game frame f, from its logged places at f and at the next logged frame
// (or the one before).
Vec Heading(const DrawnRun& run, int f) {
    const auto at = run.cars.find(f);
    if (at == run.cars.end()) return {1, 0, 0};
    const auto next = std::next(at);
    const Vec d = next != run.cars.end() ? Add(next->second, at->second, -1)
                  : at != run.cars.begin() ? Add(at->second, std::prev(at)->second, -1)
                                           : Vec{1, 0, 0};
    return std::hypot(d[0], d[2]) > 0.1 ? d : Vec{1, 0, 0};
}

// The arena's pad recording for its third show (nothing to win or fail, so the play stays on
// screen) driven across the floor into the low barrier's south face at full speed
// (data/scripts/ArenaBarrierScrape.txt): the car's right front corner strikes the barrier, and the
// car scrapes on along it, leaving the hit's sparks and debris at the barrier's foot. A static
// camera of a replay camera list looks along the lane at that place from a few metres back, from
// game frame 300 on. At the first camera logged after the log places the sparks, and the debris,
// their colours show inside the screen box around the place of the hit; at the camera logged
// before, none do. The sparks' colours are their emitter's tuning; the debris is opaque, in the
// paints of the car's debris code, lit with the logged camera's light as the renderer lights a
// model (a pixel the bare metal of the fragments thrown with it explains as well is not counted);
// the debris smoke of the same hit, the sparks, the debris and the tyre marks are each other's
// rivals.
TEST_F(SfxEffectColoursRun, TheSparksAndDebrisOfAHitOnTheBarrierShowWhereTheCarLeftThem) {
    std::vector<camlist::Entry> cuts(1);
    cuts[0].frame = 300;
    cuts[0].type = 0; // static
    cuts[0].position = {-3.0f, 1.5f, 83.5f};
    cuts[0].matrix = camlist::LookingAt(cuts[0].position, {1.5f, 0.5f, 88.0f});
    // The play starts at tick 132; the hit is near game frame 431, the camera after it logged at 450.
    const Course course{"Arena/as3rec1.mps", "ArenaBarrierScrape.txt", 584};
    const auto [run, again] = DriveTwice("barrier", {"--camera-list", CameraList("along-the-barrier.cam", cuts)}, course);
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(run.playTick, 0) << run.out;
    ASSERT_EQ(run.playTick, again.playTick);
    const kvlevel::Level level = SampleLevel("Arena");

    constexpr u32 kCarModel = 0; // the recording's car (its mission's pCarModel)
    const Palette sparks = Particles(CSfxSparks::s_Tuning), smoke = Particles(CSfxDebrisSmoke::s_Tuning), marks = Marks();
    const std::vector<Rgb> paints = DebrisPaints(kCarModel), fragments = {DebrisColour(0)};
    ASSERT_FALSE(paints.empty());
    auto rival = [&](const Rgb& b, const Rgb& p) { return Shows(smoke, b, p) || Shows(marks, b, p); };
    const Shown sparksShown = [&](const Camera& c, const Rgb& b, const Rgb& p) {
        return Shows(sparks, b, p) && !rival(b, p) && !Lit(paints, c, b, p) && !Lit(fragments, c, b, p);
    };
    const Shown debrisShown = [&](const Camera& c, const Rgb& b, const Rgb& p) {
        return Lit(paints, c, b, p) && !Lit(fragments, c, b, p) && !rival(b, p) && !Shows(sparks, b, p);
    };

    struct Case {
        const char* what;
        std::vector<std::string> names; // the log's names of its starts
        const Shown& shown;
    };
    for (const Case& x : {Case{"sparks", {"sparks"}, sparksShown}, Case{"debris", {"debris", "spin debris"}, debrisShown}}) {
        SCOPED_TRACE(x.what);
        const auto first = std::find_if(run.effects.begin(), run.effects.end(), [&](const Effect& e) {
            return std::find(x.names.begin(), x.names.end(), e.name) != x.names.end();
        });
        ASSERT_NE(first, run.effects.end()) << "the hit throws none:\n" << run.out;
        // At the barrier's south face, z = 88, near its foot and after the static camera's cut.
        EXPECT_NEAR(first->at[2], 88.0, 2.0);
        EXPECT_LT(first->at[1], 1.5);
        EXPECT_GT(first->frame, int(cuts[0].frame) + 50) << "the camera logged before the hit must be the static camera's";
        const auto after = run.cameras.lower_bound(first->frame);
        ASSERT_NE(after, run.cameras.end());
        ASSERT_NE(after, run.cameras.begin());
        const int before = std::prev(after)->first;
        ASSERT_TRUE(run.cars.count(after->first) && run.cars.count(before)) << run.out;
        EXPECT_EQ(run.cameras.at(before), after->second) << "the static camera holds still";

        // From 2.5 m either way along the barrier and out from it, up to 2 m above the hit.
        const Vec lo{first->at[0] - 2.5, first->at[1] - 0.3, first->at[2] - 2.5}, hi{first->at[0] + 2.5, first->at[1] + 2.0, 88.0};
        EXPECT_GE(CountShown(run, level, after->first, lo, hi, Heading(run, after->first), x.shown), 20)
            << x.what << " start at game frame " << first->frame << "; their colours at " << after->first;
        EXPECT_EQ(CountShown(run, level, before, lo, hi, Heading(run, before), x.shown), 0)
            << x.what << " start at game frame " << first->frame << "; their colours at " << before;

        // The other run draws them the same, byte for byte, from the frame before they start to the
        // one looked at.
        int compared = 0;
        for (int tick = run.playTick + first->frame - kEvery; tick <= run.playTick + after->first; ++tick) {
            char file[32];
            std::snprintf(file, sizeof file, "frame-%06d.png", tick);
            if (!fs::exists(run.shots / file)) continue;
            ASSERT_TRUE(kvtest::ReadText(run.shots / file) == kvtest::ReadText(again.shots / file)) << file;
            ++compared;
        }
        EXPECT_GE(compared, (after->first - first->frame) / kEvery);
    }
    // And logs the same effects.
    ASSERT_EQ(run.effects.size(), again.effects.size());
    for (size_t i = 0; i < run.effects.size(); ++i) {
        EXPECT_EQ(run.effects[i].name, again.effects[i].name) << i;
        EXPECT_EQ(run.effects[i].at, again.effects[i].at) << i;
        EXPECT_EQ(run.effects[i].frame, again.effects[i].frame) << i;
    }
}

} // namespace
