// The crumple zone's muscle car in the program's own picture, standing at the start with its
// driver and passenger (London/wreck.mps, no pad input): each figure's head shows where its seat
// point, taken through the car's logged place and its heading, puts it; the passenger's shirt
// shows on the passenger's side; and nothing of either figure shows outside the cabin, whose box
// comes from the car's own description (tools/lib/van/VanModels.h). A head is a skin-coloured
// pixel and the passenger's shirt a teal one, which nothing else near the car is.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/PlayView.h"
#include "tsc/TscWriter.h"
#include "van/VanModels.h"

namespace {

namespace fs = std::filesystem;
using namespace kvtest::playview;

constexpr int kFrame = 100; // the car stands still from its first frame; the log places it every 50
constexpr int kCarId = 5;   // the mission's car (data/missions/London/wreck.txt), yaw 90: facing +x

bool IsSkin(uint32_t p) {
    const int r = int(p & 0xFF), g = int(p >> 8 & 0xFF), b = int(p >> 16 & 0xFF);
    return r >= 170 && r - g >= 30 && r - g <= 80 && g - b >= 20 && g - b <= 80;
}
bool IsTeal(uint32_t p) {
    const int r = int(p & 0xFF), g = int(p >> 8 & 0xFF), b = int(p >> 16 & 0xFF);
    return g - r >= 60 && b - r >= 50 && std::abs(g - b) <= 40;
}

// The car's frame at yaw 90: its forward (+z) is the world's +x and its left (+x) the world's -z.
Vec ToWorld(const Vec& car, const van::Vec3& local) { return {car[0] + local[2], car[1] + local[1], car[2] - local[0]}; }

class CabinPictureTest : public kvtest::GameRunTest {
protected:
    static std::string Script() { return std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/London/fallapart-fails.txt"; }
};

TEST_F(CabinPictureTest, TheFiguresSitOnTheirSeatsInsideTheCabin) {
    kvtest::Child log = Run({"--mission", "London/wreck.mps", "--input", Script(), "--frames", "300", "--log-states"});
    ASSERT_EQ(log.Wait(), 0) << log.Err();
    const PlayLog play = ReadPlayLog(log.Out());
    ASSERT_GE(play.playTick, 0) << log.Out();
    ASSERT_TRUE(play.cameras.count(kFrame) && play.cars.count(kFrame)) << log.Out();
    const Camera& camera = play.cameras.at(kFrame);
    const Vec car = play.cars.at(kFrame);

    const fs::path dir = root / "shots";
    kvtest::Child game = Run({"--mission", "London/wreck.mps", "--input", Script(), "--frames", std::to_string(play.playTick + kFrame),
                              "--screenshots", dir.string(), "--screenshot-every", "100000"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", play.playTick + kFrame);
    tsc::Image shot;
    std::string why;
    ASSERT_TRUE(tsc::ReadPng((dir / name).string(), shot, why)) << why;
    ASSERT_EQ(shot.width, uint32_t(kW));

    // Where the seats' heads are: the head's middle stands 0.67 m over the seat point.
    const van::Vehicle vehicle = van::VehicleFor(kCarId);
    std::array<std::array<double, 2>, 2> heads{};
    for (int i = 0; i < 2; ++i) {
        const int type = i == 0 ? 17 : 22;
        const van::Part* seat = nullptr;
        for (const van::Part& p : vehicle.root.children)
            if (p.type == type) seat = &p;
        ASSERT_NE(seat, nullptr) << "seat " << type;
        const van::Vec3& at = seat->cosmetic.position;
        const auto head = Project(camera, ToWorld(car, {at[0], at[1] + 0.67f, at[2]}));
        ASSERT_TRUE(head) << "seat " << type << " is behind the eye";
        heads[size_t(i)] = *head;
    }
    // The cabin's box on the screen.
    const van::Box3 inside = van::CabinOf(van::KindOfVehicle(kCarId)).inside;
    double x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    for (int corner = 0; corner < 8; ++corner) {
        const van::Vec3 local{corner & 1 ? inside.max[0] : inside.min[0], corner & 2 ? inside.max[1] : inside.min[1],
                              corner & 4 ? inside.max[2] : inside.min[2]};
        const auto at = Project(camera, ToWorld(car, local));
        ASSERT_TRUE(at);
        x0 = std::min(x0, (*at)[0]), x1 = std::max(x1, (*at)[0]);
        y0 = std::min(y0, (*at)[1]), y1 = std::max(y1, (*at)[1]);
    }

    std::array<int, 2> headPixels{};
    int teal = 0, tealOnPassengerSide = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = shot.At(uint32_t(x), uint32_t(y));
            const bool skin = IsSkin(p), shirt = IsTeal(p);
            if (!skin && !shirt) continue;
            // Only what stands near the car counts: the head-up display's corners are far off.
            if (x < x0 - 60 || x > x1 + 60 || y < y0 - 60 || y > y1 + 60) continue;
            if (x < x0 - 2 || x > x1 + 2 || y < y0 - 2 || y > y1 + 2) ++outside;
            for (size_t i = 0; i < 2; ++i)
                if (skin && std::fabs(x - heads[i][0]) <= 8 && std::fabs(y - heads[i][1]) <= 8) ++headPixels[i];
            if (shirt) {
                ++teal;
                tealOnPassengerSide += std::fabs(x - heads[1][0]) < std::fabs(x - heads[0][0]);
            }
        }
    EXPECT_GE(headPixels[0], 10) << "the driver's head at (" << heads[0][0] << ", " << heads[0][1] << ")";
    EXPECT_GE(headPixels[1], 10) << "the passenger's head at (" << heads[1][0] << ", " << heads[1][1] << ")";
    EXPECT_GE(teal, 5) << "the passenger's shirt";
    EXPECT_EQ(tealOnPassengerSide, teal) << "the passenger's shirt shows on the driver's side";
    EXPECT_EQ(outside, 0) << "figure pixels outside the cabin's box (" << x0 << ", " << y0 << ")..(" << x1 << ", " << y1 << ")";
}

} // namespace
