// Skill tests 2 and 3, the barrel chases on the arena's floor, played through the program,
// headless, each by its winning and its failing driving script (data/scripts/stunts/Minigame/
// NAME.txt and NAME-fails.txt), whose "# expect:" lines the log must show in order: each barrel
// counted as it is touched, then the chase completed by the last or failed when its time runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"

namespace {

std::string ScriptPath(const std::string& name) { return std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/Minigame/" + name; }

std::vector<std::string> ExpectedLines(const std::string& name) {
    std::ifstream in(ScriptPath(name));
    EXPECT_TRUE(in) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# expect: ", 0) == 0) lines.push_back(line.substr(10));
    return lines;
}

int LastFrame(const std::vector<std::string>& lines) {
    int last = 0;
    for (const std::string& line : lines) {
        const size_t at = line.find("game frame ");
        if (at != std::string::npos) last = std::max(last, std::atoi(line.c_str() + at + 11));
    }
    return last;
}

// Under --mission a game frame F is logged by tick F + 132; 60 ticks more leave room.
constexpr int kTicksPastFrame = 132 + 60;

struct Chase {
    const char* mission;
    const char* script;
    int barrels;  // placed in the mission
    int hits;     // touched by the script's drive
};
void PrintTo(const Chase& c, std::ostream* os) { *os << c.mission << " driven by " << c.script; }

class SkillTests : public kvtest::GameRunTest, public ::testing::WithParamInterface<Chase> {};

TEST_P(SkillTests, TheDrivingScriptCountsTheBarrelsAndEndsTheChaseAsItExpects) {
    const Chase& chase = GetParam();
    const std::vector<std::string> expected = ExpectedLines(chase.script);
    ASSERT_FALSE(expected.empty()) << chase.script << " expects nothing";
    kvtest::Child game = Run({"--mission", chase.mission, "--no-draw", "--input", ScriptPath(chase.script), "--frames",
                              std::to_string(LastFrame(expected) + kTicksPastFrame)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(log, expected);
    // Each barrel counts once, and no barrel beyond those the drive touched.
    const std::string of = " of " + std::to_string(chase.barrels) + " hit";
    size_t count = 0;
    for (size_t at = log.find("CArenaGames: token "); at != std::string::npos; at = log.find("CArenaGames: token ", at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find(of), std::string::npos) << line;
        ++count;
    }
    EXPECT_EQ(count, static_cast<size_t>(chase.hits)) << log;
    const bool wins = chase.hits == chase.barrels;
    EXPECT_EQ(log.find(wins ? "stunt failed" : "stunt complete"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Minigame, SkillTests,
                         ::testing::Values(Chase{"Minigame/bchase2.mps", "bchase2.txt", 5, 5},
                                           Chase{"Minigame/bchase2.mps", "bchase2-fails.txt", 5, 2},
                                           Chase{"Minigame/bchase3.mps", "bchase3.txt", 6, 6},
                                           Chase{"Minigame/bchase3.mps", "bchase3-fails.txt", 6, 2}),
                         [](const ::testing::TestParamInfo<Chase>& info) {
                             std::string name = info.param.script;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
