// The vehicle stunts played through the program, headless, each by its winning and failing
// driving scripts (data/scripts/stunts/London/NAME.txt and NAME-fails*.txt), whose expected lines
// name what the vehicle must do: the sidecar bike lands from up high upright, or throws its rider
// at the side wall; the crumpling muscle car's engine smokes on landing, and one crash into the far
// wall sets it on fire, breaks a front wheel off with its wing, takes the car to full damage (the
// stunt fails with reason 4) and throws the passenger forwards; the rigged sports car loses its four wheels on landing; the monster truck
// lands on two parked cars and rides over them; the snowmobile
// clears Switzerland's ravine and lands upright, or drops short into it.
//
// Every wheel and panel the sports car and the crumpling muscle car lose falls, bounces and lies on
// the landing: where each rests (or, still settling, lies as the stunt ends) is a number, above the
// level's ground beneath it (its description's surfaces, cast through) and no higher than the
// part's own size.
//
// Each stunt is outside the level list: --mission plays it in the place of its city's first stunt.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/PlayView.h"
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

// "Car (vehicle N): a loose KIND rests at (X, Y, Z)" or "... lies at (X, Y, Z) moving at S m/s as the
// stunt ends".
struct LoosePart {
    std::string kind;
    double x = 0, y = 0, z = 0, speed = 0;
    bool rests = false;
};

std::vector<LoosePart> LooseParts(const std::string& log) {
    std::vector<LoosePart> parts;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("a loose ");
        if (at == std::string::npos) continue;
        LoosePart p;
        char kind[16] = {}, verb[8] = {};
        float x = 0, y = 0, z = 0, speed = 0;
        const int n = std::sscanf(line.c_str() + at, "a loose %15s %7s at (%f, %f, %f) moving at %f", kind, verb, &x, &y, &z, &speed);
        EXPECT_GE(n, 5) << line;
        p.kind = kind;
        p.rests = std::string(verb) == "rests";
        p.x = x, p.y = y, p.z = z, p.speed = speed;
        parts.push_back(p);
    }
    return parts;
}

TEST_F(VehicleStuntOutcomes, EveryPartKnockedOffFallsAndLiesOnTheGround) {
    const kvlevel::Level london = kvtest::playview::SampleLevel("London");
    const struct {
        const char* mission;
        const char* script;
        int frames;
        int vehicle;
    } runs[] = {{"London/fallapart.mps", "fallapart.txt", 462 + kvtest::kTicksPastStuntFrame, 16},
                {"London/wreck.mps", "wreck-fails.txt", 509 + kvtest::kTicksPastStuntFrame, 5}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.script);
        const std::string log = Play(r.mission, r.script, r.frames);
        const std::string car = "Car (vehicle " + std::to_string(r.vehicle) + "): ";
        const size_t wheels = FramesOf(log, car + "a wheel comes off").size(), panels = FramesOf(log, car + "a panel comes off").size();
        EXPECT_GE(wheels, 1u) << log;
        const std::vector<LoosePart> parts = LooseParts(log);
        size_t wheelsSeen = 0, panelsSeen = 0;
        for (const LoosePart& p : parts) {
            (p.kind == "wheel" ? wheelsSeen : panelsSeen) += 1;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << log;
            const kvtest::playview::Hit ground = kvtest::playview::Cast(london, {{p.x, p.y + 3.0, p.z}, {0.0, -1.0, 0.0}});
            ASSERT_TRUE(std::isfinite(ground.distance)) << "nothing beneath (" << p.x << ", " << p.z << ")";
            const double above = p.y - (p.y + 3.0 - ground.distance);
            // A wheel lies flat (its half-width, 0.1) or stands on its edge (its radius); a panel
            // on its thinnest side or its widest.
            EXPECT_GE(above, 0.05) << p.kind << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
            EXPECT_LE(above, 0.95) << p.kind << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
            if (!p.rests) EXPECT_LT(p.speed, 0.5) << p.kind << " still rolling at the end";
        }
        EXPECT_EQ(wheelsSeen, wheels) << log;
        EXPECT_EQ(panelsSeen, panels) << log;
    }
}

} // namespace
