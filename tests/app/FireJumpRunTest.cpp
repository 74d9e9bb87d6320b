// The sample disc's third London stunt played through the program as a player would, at full
// throttle from the start: the car jumps the gap through the flaming hoop (the --mission log's
// position at game frame 250 lies inside the ring), smashes the burning gate, whose first hard
// hit silences its fire, and drives into the piles of crates, whose hits wake the crates resting
// on them, which wins the stunt. The same pad script gives the same log every run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Process.h"

namespace {

class FireJumpRun : public kvtest::GameRunTest {};

// The hoop of data/missions/London/stunt3.txt: placed at (42.5, 2.4, 16.3), its ring of inner
// radius 2.5 centred 6.473 above that, across the course.
constexpr double kHoopX = 42.5, kRingY = 2.4 + 6.473, kRingZ = 16.3, kRingRadius = 2.5;
// Half the car's height: its centre must be at least that far inside the ring.
constexpr double kCarHalfHeight = 0.7;

TEST_F(FireJumpRun, TheCarFliesThroughTheHoopSmashesTheGateAndScattersTheCrates) {
    const std::string pad = (root / "pad.txt").string();
    std::FILE* f = std::fopen(pad.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("0 1 plug dualshock2\n0 1 hold cross\n", f);
    std::fclose(f);
    std::string logs[2];
    for (std::string& log : logs) {
        kvtest::Child game = Run({"--mission", "London/stunt3.mps", "--input", pad, "--frames", "600"});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        log = game.Out();
    }
    std::istringstream out(logs[0]);
    double x = NAN, y = NAN, z = NAN;
    int silenced = 0, wakes = 0;
    bool complete = false;
    for (std::string line; std::getline(out, line);) {
        if (line.find(" at game frame 250") != std::string::npos)
            std::sscanf(line.c_str(), "mission: car at %lf %lf %lf", &x, &y, &z);
        if (line.rfind("Fire gate: a hard hit silences its fire", 0) == 0) ++silenced;
        if (line.rfind("Clutter: a hit wakes the clutter resting on it", 0) == 0) ++wakes;
        if (line.rfind("mission: stunt complete at game frame ", 0) == 0) complete = line.find(", score 100;") != std::string::npos;
    }
    EXPECT_NEAR(x, kHoopX, 1.0) << logs[0];
    EXPECT_LT(std::hypot(y - kRingY, z - kRingZ), kRingRadius - kCarHalfHeight) << logs[0];
    EXPECT_EQ(silenced, 1) << "once, at the first hard hit";
    EXPECT_GT(wakes, 0) << "the car's hit on a bottom crate woke those above";
    EXPECT_TRUE(complete) << logs[0];
    EXPECT_EQ(logs[1], logs[0]);
}

} // namespace
