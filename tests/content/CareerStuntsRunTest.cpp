// The career's stunts played through the program, headless, each in one run: its failing drive
// (data/scripts/stunts/FOLDER/NAME-fails.txt) fails it with the reason the stunt gives, cross on
// the score screen and RESTART on the end menu start it again, and its winning drive (NAME.txt)
// completes it. Each script's "# expect:" lines are what the log must show, in order. London's
// stunts 2 to 5 and the arena's five shows keep their drives this way (London's first stunt is
// driven by the whole-game tests, Louisiana's by LouisStuntsRunTest).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"

namespace {

// A driving script as its file holds it: under --mission its first event after the plug is at the
// pad frame where the stunt's game frame 50 falls; the later ones count from it ("+N").
struct DrivingScript {
    std::vector<std::string> events; // without the plug line and comments
    std::vector<std::string> expected;
};

DrivingScript Read(const std::string& folder, const std::string& name) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/" + folder + "/" + name);
    EXPECT_TRUE(in) << folder << "/" << name;
    DrivingScript script;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# expect: ", 0) == 0) script.expected.push_back(line.substr(10));
        else if (!line.empty() && line[0] != '#' && line.find("plug") == std::string::npos) script.events.push_back(line);
    }
    return script;
}

// The script's events with the first one moved to pad frame `at`.
std::string MovedTo(const DrivingScript& script, int at) {
    std::string out;
    for (size_t i = 0; i < script.events.size(); ++i) {
        std::string line = script.events[i];
        if (i == 0) line = std::to_string(at) + line.substr(line.find_first_of(" \t"));
        out += line + "\n";
    }
    return out;
}

// Under --mission the stunt's game frame F falls on pad frame F + 190 (frame 50 on 240): none of
// these stunts has a fly-by.
constexpr int kPadOfFrameZero = 190;

struct Stunt {
    const char* folder;
    const char* name;
    int failFrame; // the game frame the failing drive fails the stunt on
    int endFrame;  // a game frame by which the winning drive's last expected line is logged
};

void PrintTo(const Stunt& stunt, std::ostream* os) { *os << stunt.folder << "/" << stunt.name; }

class CareerStunts : public kvtest::GameRunTest, public ::testing::WithParamInterface<Stunt> {};

TEST_P(CareerStunts, FailDriveFailsRestartAndWinDriveCompletes) {
    const Stunt& stunt = GetParam();
    const DrivingScript fail = Read(stunt.folder, std::string(stunt.name) + "-fails.txt");
    const DrivingScript win = Read(stunt.folder, std::string(stunt.name) + ".txt");
    ASSERT_FALSE(fail.events.empty());
    ASSERT_FALSE(win.events.empty());
    // The score screen comes up some 200 frames after the failure: cross takes it, the end menu
    // comes up at once, and cross there (RESTART) begins the stunt again at once; the winning drive
    // starts 50 frames into the new play, as it does under --mission.
    const int failPad = stunt.failFrame + kPadOfFrameZero;
    const int restart = failPad + 520;
    std::ostringstream pads;
    pads << "0 1 plug dualshock2\n"
         << MovedTo(fail, 240) << failPad + 400 << " 1 release all\n"
         << failPad + 440 << " 1 tap cross\n"
         << restart << " 1 tap cross\n"
         << MovedTo(win, restart + 50);
    const std::filesystem::path script = root / "pads.txt";
    std::ofstream(script) << pads.str();
    const std::string mission = std::string(stunt.folder) + "/" + stunt.name + ".mps";
    kvtest::Child game = Run({"--mission", mission, "--no-draw", "--input", script.string(), "--frames",
                              std::to_string(restart - 58 + stunt.endFrame)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    std::vector<std::string> lines = fail.expected;
    lines.push_back("mission: begun");
    lines.insert(lines.end(), win.expected.begin(), win.expected.end());
    kvtest::ExpectInOrder(game.Out(), lines);
}

std::string Name(const ::testing::TestParamInfo<Stunt>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(London, CareerStunts,
                         ::testing::Values(Stunt{"London", "stunt2", 624, 622 + 60}, Stunt{"London", "stunt3", 283, 354 + 60},
                                           Stunt{"London", "stunt4", 433, 397 + 60}, Stunt{"London", "stunt5", 251, 309 + 60}),
                         Name);

// A show is over within 700 frames.
INSTANTIATE_TEST_SUITE_P(Arena, CareerStunts,
                         ::testing::Values(Stunt{"Arena", "astunt1", 433, 700}, Stunt{"Arena", "astunt2", 322, 700},
                                           Stunt{"Arena", "astunt3", 440, 700}, Stunt{"Arena", "astunt4", 484, 700},
                                           Stunt{"Arena", "astunt5", 382, 700}),
                         Name);

} // namespace
