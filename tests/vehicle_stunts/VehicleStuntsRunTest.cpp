// The vehicle stunts played through the program, headless, each by its winning and failing
// driving scripts (data/scripts/stunts/London/NAME.txt and NAME-fails*.txt), whose expected lines
// name what the vehicle must do: the sidecar bike lands from up high upright, or throws its rider
// at the side wall; the crumpling muscle car's engine smokes on landing, and a crash into the far
// wall sets it on fire, takes the car to full damage (the stunt fails with reason 4) and throws the
// passenger forwards; the rigged sports car loses its four wheels on landing; the monster truck
// lands on two parked cars and rides over them; the snowmobile
// clears Switzerland's ravine and lands upright, or drops short into it.
//
// Each stunt is outside the level list: --mission plays it in the place of its city's first stunt.
#include <ostream>
#include <string>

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

TEST_F(VehicleStuntOutcomes, AnUnriggedCarKeepsItsWheelsThroughTheSameLanding) {
    // The crumple zone's car lands the same jump at the same speed without the rig.
    const std::string log = Play("London/wreck.mps", "wreck-fails.txt", 309 + kvtest::kTicksPastStuntFrame);
    EXPECT_EQ(log.find("a wheel comes off"), std::string::npos) << log;
}

} // namespace
