// The vehicle stunts played through the program, headless, each by its winning and failing
// driving scripts (data/scripts/stunts/London/NAME.txt and NAME-fails*.txt), whose expected lines
// name what the vehicle must do: the sidecar bike lands from up high upright, or throws its rider
// at the side wall; the crumpling muscle car's engine smokes on landing, and one crash into the far
// wall sets it on fire, breaks a front wheel off with its wing, takes the car to full damage (the
// stunt fails with reason 4) and throws the passenger forwards; the rigged sports car loses its four wheels on landing; the monster truck
// lands on two parked cars and rides over them; the snowmobile
// clears Switzerland's ravine and lands upright, or drops short into it.
//
// Each stunt is outside the level list: --mission plays it in the place of its city's first stunt.
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "content/StuntScriptRuns.h"

namespace {

class VehicleStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<kvtest::StuntDrive> {};

TEST_P(VehicleStunts, TheDrivingScriptEndsTheStuntAsItExpects) { Play("London", GetParam()); }

INSTANTIATE_TEST_SUITE_P(London, VehicleStunts,
                         ::testing::Values(kvtest::StuntDrive{"London/bike.mps", "bike.txt"},
                                           kvtest::StuntDrive{"London/bike.mps", "bike-fails.txt"},
                                           kvtest::StuntDrive{"London/wreck.mps", "wreck.txt"},
                                           kvtest::StuntDrive{"London/wreck.mps", "wreck-fails.txt"},
                                           kvtest::StuntDrive{"London/fallapart.mps", "fallapart.txt"},
                                           kvtest::StuntDrive{"London/fallapart.mps", "fallapart-fails.txt"},
                                           kvtest::StuntDrive{"London/crusher.mps", "crusher.txt"},
                                           kvtest::StuntDrive{"London/crusher.mps", "crusher-fails.txt"}),
                         kvtest::StuntDriveName);

// The snowmobile over Switzerland's ravine, in the place of that film's first stunt.
class SledStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<kvtest::StuntDrive> {};

TEST_P(SledStunts, TheDrivingScriptEndsTheStuntAsItExpects) { Play("Switz", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Switz, SledStunts,
                         ::testing::Values(kvtest::StuntDrive{"Switz/sled.mps", "sled.txt"},
                                           kvtest::StuntDrive{"Switz/sled.mps", "sled-fails.txt"}),
                         kvtest::StuntDriveName);

// A won jump keeps the rider on and the wheels on: what the failing scripts show is not what
// every run shows.
class VehicleStuntOutcomes : public kvtest::GameRunTest {
protected:
    std::string Play(const std::string& mission, const std::string& script, int frames) {
        const std::string path = std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/London/" + script;
        kvtest::Child game = Run({"--mission", mission, "--input", path, "--frames", std::to_string(frames)});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return game.Out();
    }
};

TEST_F(VehicleStuntOutcomes, AWonBikeJumpKeepsItsRider) {
    const std::string log = Play("London/bike.mps", "bike.txt", 254 + kvtest::kTicksPastStuntFrame);
    EXPECT_EQ(log.find("the driver is thrown off"), std::string::npos) << log;
}

TEST_F(VehicleStuntOutcomes, TheCrumpleZoneStoppedInTimeNeitherBurnsNorLosesAWheel) {
    const std::string log = Play("London/wreck.mps", "wreck.txt", 381 + kvtest::kTicksPastStuntFrame);
    EXPECT_EQ(log.find("the engine catches fire"), std::string::npos) << log;
    EXPECT_EQ(log.find("a wheel comes off"), std::string::npos) << log;
}

// The game frame of each of the log's lines that hold `what` ("... at game frame N").
std::vector<int> FramesOf(const std::string& log, const std::string& what) {
    std::vector<int> frames;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(what);
        if (at != std::string::npos && line.find(" at game frame ", at) != std::string::npos)
            frames.push_back(std::atoi(line.c_str() + line.find(" at game frame ", at) + 15));
    }
    return frames;
}

TEST_F(VehicleStuntOutcomes, OneCrashIntoTheWallBurnsTheEngineAndShedsAWheel) {
    // The crumple zone's car at full throttle: the landing dents the bonnet into smoke (and the
    // wing a front wheel hangs on) and leaves every wheel on. The one crash into the far wall then
    // sets the engine on fire and breaks the wing off with its wheel: both in the same game frame,
    // the only wheel to go.
    const std::string log = Play("London/wreck.mps", "wreck-fails.txt", 309 + kvtest::kTicksPastStuntFrame);
    const std::vector<int> smoke = FramesOf(log, "Car (vehicle 5): the engine smokes");
    const std::vector<int> fire = FramesOf(log, "Car (vehicle 5): the engine catches fire");
    const std::vector<int> wheels = FramesOf(log, "Car (vehicle 5): a wheel comes off");
    ASSERT_EQ(smoke.size(), 1u) << log;
    ASSERT_EQ(fire.size(), 1u) << log;
    ASSERT_EQ(wheels.size(), 1u) << log;
    EXPECT_EQ(wheels[0], fire[0]) << log;
    EXPECT_GT(fire[0], smoke[0] + 10) << "the landing and the crash are two knocks" << log;
}

} // namespace
