// Bangkok's stunts and speed test played through the program, headless: each by its winning script
// and its failing ones (data/scripts/stunts/Bangkok/NAME.txt and NAME-...fails.txt), whose
// "# expect:" lines are what the log must show, in order: the goals' nodes, the score entries and
// the end line with its status (the failure's reason) and score. The failures cover each way the
// stunts' descriptions say they are lost: too slow into a skill's volume, the chase car lost, the
// signal missed, the crates' middle pile missed, a drop into the river, a late arrival, a
// wrong-way reverse and the clock.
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

std::string ScriptPath(const std::string& name) {
    return std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/Bangkok/" + name;
}

std::vector<std::string> ExpectedLines(const std::string& name) {
    std::ifstream in(ScriptPath(name));
    EXPECT_TRUE(in) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# expect: ", 0) == 0) lines.push_back(line.substr(10));
    return lines;
}

// The last game frame the expected lines name: the run goes on a little beyond it.
int LastFrame(const std::vector<std::string>& lines) {
    int last = 0;
    for (const std::string& line : lines) {
        const size_t at = line.find("game frame ");
        if (at != std::string::npos) last = std::max(last, std::atoi(line.c_str() + at + 11));
    }
    return last;
}

// Under --mission a stunt's game frame F is logged by tick F + 132 (the career's states, the loads
// and the pads' 58 frames of lead); 60 ticks more leave room.
constexpr int kTicksPastFrame = 132 + 60;

struct Drive {
    const char* mission;
    const char* script;
};
void PrintTo(const Drive& d, std::ostream* os) { *os << d.mission << " driven by " << d.script; }

class BangkokStunts : public kvtest::GameRunTest, public ::testing::WithParamInterface<Drive> {};

TEST_P(BangkokStunts, TheDrivingScriptEndsTheStuntAsItExpects) {
    const Drive& drive = GetParam();
    const std::vector<std::string> expected = ExpectedLines(drive.script);
    ASSERT_FALSE(expected.empty()) << drive.script << " expects nothing";
    const int last = LastFrame(expected);
    ASSERT_GT(last, 0) << drive.script << " names no game frame";
    kvtest::Child game = Run({"--mission", drive.mission, "--no-draw", "--input", ScriptPath(drive.script), "--frames",
                              std::to_string(last + kTicksPastFrame)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    kvtest::ExpectInOrder(game.Out(), expected);
    // A won stunt logs no failure and a failed one no completion.
    const bool wins = std::string(drive.script).find("-fails") == std::string::npos;
    EXPECT_EQ(game.Out().find(wins ? "stunt failed" : "stunt complete"), std::string::npos) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(
    Bangkok, BangkokStunts,
    ::testing::Values(Drive{"Bangkok/stunt9.mps", "stunt9.txt"}, Drive{"Bangkok/stunt9.mps", "stunt9-fails.txt"},
                      Drive{"Bangkok/stunt9.mps", "stunt9-canal-fails.txt"},
                      Drive{"Bangkok/stunt10.mps", "stunt10.txt"}, Drive{"Bangkok/stunt10.mps", "stunt10-fails.txt"},
                      Drive{"Bangkok/stunt11.mps", "stunt11.txt"}, Drive{"Bangkok/stunt11.mps", "stunt11-fails.txt"},
                      Drive{"Bangkok/stunt11.mps", "stunt11-crates-fails.txt"},
                      Drive{"Bangkok/stunt12.mps", "stunt12.txt"}, Drive{"Bangkok/stunt12.mps", "stunt12-fails.txt"},
                      Drive{"Bangkok/stunt12.mps", "stunt12-river-fails.txt"},
                      Drive{"Bangkok/stunt12.mps", "stunt12-late-fails.txt"},
                      Drive{"Minigame/speed3.mps", "speed3.txt"}, Drive{"Minigame/speed3.mps", "speed3-fails.txt"},
                      Drive{"Minigame/speed3.mps", "speed3-wrongway-fails.txt"}),
    [](const ::testing::TestParamInfo<Drive>& info) {
        std::string name = info.param.script;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
