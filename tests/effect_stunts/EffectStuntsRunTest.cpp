// The special-effect stunts (London's burning yard, Switzerland's chimney, Egypt's tank barrage)
// played through the program, headless: each by its winning and its failing driving scripts
// (data/scripts/stunts/CITY/NAME.txt and NAME-fails*.txt), and what each run set off, told by the
// run's census: every effect kind and hard-coded node type the stunt holds must have started.
//
// Each new stunt is played in the place of a listed stunt of its level (--mission NAME:LISTED). The
// tank barrage takes Egypt's second stunt's place: the driver's ejection is scripted by stunt
// number, and that stunt's is the truck driver's bale-out with the door flung open.
#include <algorithm>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "content/StuntScriptRuns.h"

namespace {

struct EffectStunt {
    const char* city;   // the folder under stunts\ and data/scripts/stunts/
    const char* name;   // the new mission, without ".mps"
    const char* listed; // the listed stunt of its level whose place it takes
    const char* script; // under data/scripts/stunts/CITY/
};
void PrintTo(const EffectStunt& s, std::ostream* os) { *os << s.city << "/" << s.name << " driven by " << s.script; }

// The switch's value: the new stunt in the listed one's place.
std::string ListedMission(const EffectStunt& s) {
    return std::string(s.city) + "/" + s.name + ".mps:" + s.city + "/" + s.listed + ".mps";
}

// A test name from the script's: "fxfire-fails-time.txt" -> "fxfire_fails_time".
std::string ScriptName(const ::testing::TestParamInfo<EffectStunt>& info) {
    std::string name = info.param.script;
    name = name.substr(0, name.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class EffectStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<EffectStunt> {};

TEST_P(EffectStunts, TheDrivingScriptEndsTheStuntAsItExpects) {
    const EffectStunt& s = GetParam();
    const std::string listed = ListedMission(s);
    Play(s.city, kvtest::StuntDrive{listed.c_str(), s.script});
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectStunts,
                         ::testing::Values(EffectStunt{"London", "fxfire", "stunt2", "fxfire.txt"},
                                           EffectStunt{"London", "fxfire", "stunt2", "fxfire-fails.txt"},
                                           EffectStunt{"London", "fxfire", "stunt2", "fxfire-fails-time.txt"},
                                           EffectStunt{"Switz", "fxsnow", "stunt13", "fxsnow.txt"},
                                           EffectStunt{"Switz", "fxsnow", "stunt13", "fxsnow-fails.txt"},
                                           EffectStunt{"Egypt", "fxtank", "stunt18", "fxtank.txt"},
                                           EffectStunt{"Egypt", "fxtank", "stunt18", "fxtank-fails.txt"}),
                         ScriptName);

// What a won run of each stunt started: the effect kinds (by "pType") and the hard-coded node
// types, all of those its description holds and no other.
struct Census {
    EffectStunt stunt;
    std::vector<std::string> entries;
};
void PrintTo(const Census& c, std::ostream* os) { PrintTo(c.stunt, os); }

class EffectStuntCensus : public kvtest::GameRunTest, public ::testing::WithParamInterface<Census> {};

TEST_P(EffectStuntCensus, AWonRunStartsEveryEffectKindAndNodeTypeTheStuntHolds) {
    const Census& c = GetParam();
    const std::string census = (root / "census.txt").string();
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/" + c.stunt.city + "/" + c.stunt.script;
    kvtest::Child game = Run({"--mission", ListedMission(c.stunt), "--input", script, "--frames", "520", "--census", census});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    ASSERT_NE(game.Out().find("stunt complete"), std::string::npos) << game.Out();
    std::ifstream in(census);
    ASSERT_TRUE(in) << census;
    std::set<std::string> started;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("effect ", 0) == 0 || line.rfind("hardcoded ", 0) == 0) started.insert(line);
    EXPECT_EQ(started, std::set<std::string>(c.entries.begin(), c.entries.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Effects, EffectStuntCensus,
    ::testing::Values(
        // The shed, the petrol station and its big explosion, the drain, the fire line, the road
        // impact and both debris series; the three cannon rolls, the debug timer, the roof watch and
        // the three ignore switches.
        Census{{"London", "fxfire", "stunt2", "fxfire.txt"},
               {"effect 1", "effect 2", "effect 4", "effect 10", "effect 13", "effect 19", "effect 20", "effect 22",
                "hardcoded 1", "hardcoded 3", "hardcoded 4", "hardcoded 6", "hardcoded 11", "hardcoded 12", "hardcoded 18",
                "hardcoded 19"}},
        // The chimney's smoke and blast, both brick series, the snow bank, the lip's snow impact and
        // the landing's snow cloud; the nitro, the view settings, the car-jump handling and the
        // facing watch.
        Census{{"Switz", "fxsnow", "stunt13", "fxsnow.txt"},
               {"effect 8", "effect 11", "effect 14", "effect 15", "effect 17", "effect 18", "hardcoded 2", "hardcoded 7",
                "hardcoded 9", "hardcoded 10", "hardcoded 15", "hardcoded 16", "hardcoded 17"}},
        // The strafing, the tank's flash, the shell's impact and explosion, the gun's smoke, the
        // landing's dust cloud and the small blast; the kick off the line, the barrel-roll handling
        // and the driver's readying and ejection.
        Census{{"Egypt", "fxtank", "stunt18", "fxtank.txt"},
               {"effect 3", "effect 5", "effect 6", "effect 7", "effect 9", "effect 12", "effect 16", "hardcoded 5",
                "hardcoded 8", "hardcoded 13", "hardcoded 14"}}),
    [](const ::testing::TestParamInfo<Census>& info) { return std::string(info.param.stunt.name); });

} // namespace
