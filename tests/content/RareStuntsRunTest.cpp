// The stunts that take play where no other stunt goes, played through the program, headless, each by
// its winning and its failing driving scripts (data/scripts/stunts/CITY/NAME.txt and NAME-fails*.txt):
// the scripted driver's exits of the stunt numbers that have their own (a snowmobile rider's roll in
// stunt 12, the door flung open in stunt 20, the roof torn off in stunt 23), a car that splashes
// into the bayou and goes on to win, a standing start whose wheels spin on grass, a crash that
// knocks the engine off and a hard landing that throws a snowmobile's rider. Each script's "# expect:" lines name what its run must show
// (the exit's lines, the splash, the panel that comes off); the table adds what must not be there.
//
// Each new stunt is played in the place of a listed stunt of its level (--mission NAME:LISTED),
// whose number is the one the game's scripted exits go by.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "content/StuntScriptRuns.h"

namespace {

struct RareStunt {
    const char* city;   // the folder under stunts\ and data/scripts/stunts/
    const char* name;   // the new mission, without ".mps"
    const char* listed; // the listed stunt of its level whose place it takes
    const char* script; // under data/scripts/stunts/CITY/
    std::vector<std::string> switches = {};  // the logs the script's expectations need
    std::vector<std::string> never = {};     // what the run's log must not hold
};
void PrintTo(const RareStunt& s, std::ostream* os) { *os << s.city << "/" << s.name << " driven by " << s.script; }

std::string ListedMission(const RareStunt& s) {
    return std::string(s.city) + "/" + s.name + ".mps:" + s.city + "/" + s.listed + ".mps";
}

// A test name from the script's: "roofoff-fails.txt" -> "roofoff_fails".
std::string ScriptName(const ::testing::TestParamInfo<RareStunt>& info) {
    std::string name = info.param.script;
    name = name.substr(0, name.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class RareStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<RareStunt> {};

TEST_P(RareStunts, TheDrivingScriptReachesWhatItExpects) {
    const RareStunt& s = GetParam();
    const std::string listed = ListedMission(s);
    const std::string log = Play(s.city, kvtest::StuntDrive{listed.c_str(), s.script}, s.switches);
    for (const std::string& line : s.never)
        EXPECT_EQ(log.find(line), std::string::npos) << "\"" << line << "\" in\n" << log;
}

// The roof stunt's exit is its own: no bale-out motion to wait for, nor the log of a stunt that
// scripts none.
const std::vector<std::string> kRoofExitOnly = {"the driver bales out", "scripts no ejection"};

INSTANTIATE_TEST_SUITE_P(
    Exits, RareStunts,
    ::testing::Values(RareStunt{"Switz", "sledbale", "stunt13", "sledbale.txt"},
                      RareStunt{"Switz", "sledbale", "stunt13", "sledbale-fails.txt"},
                      RareStunt{"Monaco", "bailout", "stunt22", "bailout.txt"},
                      RareStunt{"Monaco", "bailout", "stunt22", "bailout-fails.txt"},
                      RareStunt{"Monaco", "roofoff", "stunt25", "roofoff.txt", {}, kRoofExitOnly},
                      RareStunt{"Monaco", "roofoff", "stunt25", "roofoff-fails.txt", {}, kRoofExitOnly}),
    ScriptName);

// The splash is seen in play: the won run splashes and then wins; the failed one clears the water.
INSTANTIATE_TEST_SUITE_P(
    Water, RareStunts,
    ::testing::Values(RareStunt{"Louis", "splash", "stunt7", "splash.txt", {"--log-effects"}},
                      RareStunt{"Louis", "splash", "stunt7", "splash-fails.txt", {"--log-effects"},
                                {"splashes into water", "effect splash"}}),
    ScriptName);

// Wheelspin on grass throws cut grass: from a standstill on the marsh, in the won and the failed run.
INSTANTIATE_TEST_SUITE_P(
    Grass, RareStunts,
    ::testing::Values(RareStunt{"Louis", "grass", "stunt6", "grass.txt", {"--log-effects"}},
                      RareStunt{"Louis", "grass", "stunt6", "grass-fails.txt", {"--log-effects"}}),
    ScriptName);

// What breaks off in a crash: the engine, whose loss wrecks the car, and a snowmobile's rider. The
// won runs lose nothing.
INSTANTIATE_TEST_SUITE_P(
    Crashes, RareStunts,
    ::testing::Values(RareStunt{"London", "engine", "stunt2", "engine.txt", {}, {"comes off"}},
                      RareStunt{"London", "engine", "stunt2", "engine-fails.txt"},
                      RareStunt{"Switz", "sledland", "stunt13", "sledland.txt", {}, {"thrown off"}},
                      RareStunt{"Switz", "sledland", "stunt13", "sledland-fails.txt"}),
    ScriptName);

} // namespace
