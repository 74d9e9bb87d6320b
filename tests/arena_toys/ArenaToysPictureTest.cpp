// The sample layout's high ramp and hoop drawn through the program where their data puts them: a
// drive of data/scripts/ArenaRampJump.txt, at a camera the mission logs as the car runs at the
// high ramp, shows the ramp's slope painted the ramps' blue where the layout's place and the toy
// description's size put it (beside and above the car, which hides its middle), and the hoop's red
// ring round the height of its gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "app/PlayView.h"
#include "app/Screenshots.h"

namespace {

using ArenaToysPicture = kvtest::GameRunTest;
using kvtest::playview::Camera;
using kvtest::playview::Vec;

constexpr int kFrame = 300; // a logged camera as the car runs at the high ramp
// The toy table's model ids (fixed by the game) of the high ramp and the hoop.
constexpr int kHighRampModel = 9, kHoopModel = 10;

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The statement of the toy description that the arena mission gives a toy model as its prop.
std::vector<std::string> ToyStatement(int model) {
    int prop = -1;
    for (const std::string& line : Lines(KV_SOURCE_DIR "/data/missions/Arena/Arena.txt")) {
        int m = 0, p = 0;
        if (std::sscanf(line.c_str(), "arenatoy %d %d", &m, &p) == 2 && m == model) prop = p;
    }
    int index = 0;
    for (std::string line : Lines(KV_SOURCE_DIR "/data/layouts/ToyModels.txt")) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> out;
        for (std::string w; words >> w;) out.push_back(w);
        if (out.empty()) continue;
        if (index++ == prop) return out;
    }
    return {};
}

// A group's place in the sample layout.
std::optional<std::array<double, 4>> LayoutGroup(const std::string& name) {
    for (const std::string& line : Lines(KV_SOURCE_DIR "/data/layouts/Sample.txt")) {
        std::istringstream words(line);
        std::string n;
        std::array<double, 4> v{};
        if (words >> n >> v[0] >> v[1] >> v[2] >> v[3] && n == name) return v;
    }
    return std::nullopt;
}

uint32_t PixelAt(const tsc::Image& picture, int x, int y) {
    x = std::clamp(x, 0, int(picture.width) - 1);
    y = std::clamp(y, 0, int(picture.height) - 1);
    return picture.pixels[size_t(y) * picture.width + size_t(x)];
}

// Whether the pixel at a projected point, or one beside it, passes the test.
template <class Test> bool Around(const tsc::Image& picture, const std::array<double, 2>& at, int reach, Test test) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const uint32_t p = PixelAt(picture, int(at[0]) + dx, int(at[1]) + dy);
            if (test(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF))) return true;
        }
    return false;
}

TEST_F(ArenaToysPicture, TheHighRampAndTheHoopAreDrawnWhereTheLayoutPutsThem) {
    const std::vector<std::string> ramp = ToyStatement(kHighRampModel), hoop = ToyStatement(kHoopModel);
    ASSERT_EQ(ramp.size(), 4u);
    ASSERT_EQ(ramp[0], "ramp");
    ASSERT_EQ(hoop.size(), 2u);
    ASSERT_EQ(hoop[0], "hoop");
    const double width = std::stod(ramp[1]), height = std::stod(ramp[2]), length = std::stod(ramp[3]);
    const double ringRadius = std::stod(hoop[1]);
    const auto rampAt = LayoutGroup("Ramp_High"), hoopAt = LayoutGroup("Hoop");
    ASSERT_TRUE(rampAt && hoopAt);
    // Both face +x (heading 0.75), the drive's way.
    ASSERT_EQ((*rampAt)[3], 0.75);
    ASSERT_EQ((*hoopAt)[3], 0.75);

    const std::filesystem::path shots = root / "shots";
    constexpr int kEvery = 411; // the drive begins at tick 522: its frame 300 is tick 822
    kvtest::Child game =
        Run({"--mission", "Arena/Arena.mps", "--input", KV_SOURCE_DIR "/data/scripts/ArenaRampJump.txt", "--frames",
             "830", "--log-states", "--screenshots", shots.string(), "--screenshot-every", std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    int playTick = -1;
    {
        std::istringstream in(log);
        for (std::string line; std::getline(in, line) && playTick < 0;)
            if (line.find(" 7e 700000") != std::string::npos) std::sscanf(line.c_str(), "states %d:", &playTick);
    }
    ASSERT_GE(playTick, 0) << log;
    const kvtest::playview::PlayLog run = kvtest::playview::ReadPlayLog(log);
    ASSERT_TRUE(run.cameras.count(kFrame) && run.cars.count(kFrame)) << log;
    const Camera& camera = run.cameras.at(kFrame);
    ASSERT_EQ((playTick + kFrame) % kEvery, 0) << "the picture of the logged camera's frame";
    const tsc::Image picture = kvtest::ShotAt(shots, playTick + kFrame, kEvery);
    ASSERT_EQ(picture.width, unsigned(kvtest::playview::kW));

    // The car in front of the camera hides what lies behind it: its body (the sample car's box,
    // 4.44 by 1.84 and 0.87 up, van::CanonicalCar) and its seated driver, up to 1.4: a point
    // whose pixel falls inside either box's picture is not looked at. The car runs along +x.
    const Vec car = run.cars.at(kFrame);
    struct Box {
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    };
    std::vector<Box> occluders;
    // Each box as its least and greatest offsets from the car's place: along, up, across.
    const std::array<std::array<double, 6>, 2> boxes = {
        {{-2.25, 0.0, -0.95, 2.25, 0.9, 0.95}, {-0.7, 0.0, -0.45, 0.3, 1.4, 0.45}}};
    for (const auto& extent : boxes) {
        Box box;
        for (int k = 0; k < 8; ++k) {
            const Vec corner{car[0] + extent[k & 1 ? 3 : 0], car[1] + extent[k & 2 ? 4 : 1],
                             car[2] + extent[k & 4 ? 5 : 2]};
            const auto p = kvtest::playview::Project(camera, corner);
            ASSERT_TRUE(p.has_value());
            for (int i = 0; i < 2; ++i)
                box.lo[i] = std::min(box.lo[i], (*p)[i]), box.hi[i] = std::max(box.hi[i], (*p)[i]);
        }
        occluders.push_back(box);
    }
    auto hidden = [&](const std::array<double, 2>& p) {
        for (const Box& b : occluders)
            if (p[0] > b.lo[0] - 3 && p[0] < b.hi[0] + 3 && p[1] > b.lo[1] - 3 && p[1] < b.hi[1] + 3) return true;
        return false;
    };
    auto inPicture = [&](const std::array<double, 2>& p) {
        return p[0] >= 2 && p[1] >= 2 && p[0] < picture.width - 2 && p[1] < picture.height - 2;
    };

    // The slope's face, from its foot to just short of its lip, across all but its edges.
    int rampPoints = 0;
    for (double f = 0.1; f < 0.96; f += 0.1)
        for (double across = -(width / 2 - 0.4); across <= width / 2 - 0.4 + 1e-9; across += (width - 0.8) / 4) {
            const Vec on{(*rampAt)[0] - length * (1.0 - f), height * f, (*rampAt)[2] + across};
            const auto p = kvtest::playview::Project(camera, on);
            if (!p || !inPicture(*p) || hidden(*p)) continue;
            ++rampPoints;
            int r = 0, g = 0, b = 0;
            const uint32_t px = PixelAt(picture, int((*p)[0]), int((*p)[1]));
            r = px & 0xFF, g = (px >> 8) & 0xFF, b = (px >> 16) & 0xFF;
            EXPECT_TRUE(Around(picture, *p, 1, [](int r, int g, int b) { return b > r + 40 && b > g + 10; }))
                << "the slope at " << on[0] << " " << on[1] << " " << on[2] << " draws " << r << " " << g << " " << b
                << " around " << (*p)[0] << " " << (*p)[1];
        }
    EXPECT_GE(rampPoints, 8) << "the slope shows beside and above the car";

    // The hoop's ring, either side of its centre at the height the hoop's fire burns (its gate's
    // band, 4.377 to 8.57 up, lies inside the ring).
    constexpr double kRingCentre = 6.473;
    int ringPoints = 0;
    for (double side : {-1.0, 1.0}) {
        const Vec on{(*hoopAt)[0], kRingCentre, (*hoopAt)[2] + side * (ringRadius + 0.1)};
        const auto p = kvtest::playview::Project(camera, on);
        ASSERT_TRUE(p && inPicture(*p) && !hidden(*p)) << side;
        ++ringPoints;
        EXPECT_TRUE(Around(picture, *p, 2, [](int r, int g, int b) { return r > g + 50 && r > b + 50; }))
            << "the ring's side " << side << " around " << (*p)[0] << " " << (*p)[1];
        // Inside the ring, between its sides, no ring: the way through is open.
        const Vec inside{(*hoopAt)[0], kRingCentre - 1.0, (*hoopAt)[2] + side * 0.5 * ringRadius};
        const auto q = kvtest::playview::Project(camera, inside);
        ASSERT_TRUE(q.has_value());
        EXPECT_FALSE(Around(picture, *q, 0, [](int r, int g, int b) { return r > g + 50 && r > b + 50; }))
            << "inside the ring at " << (*q)[0] << " " << (*q)[1];
    }
    EXPECT_EQ(ringPoints, 2);
}

} // namespace
