// The precision tests (auto tests 1 to 5) and the arena speed test on the arena's floor, played
// through the program, headless, each by its winning and its failing driving script
// (data/scripts/stunts/Minigame/NAME.txt and NAME-fails.txt), whose "# expect:" lines the log must
// show in order: each gate counted as it is passed, each touched cone's penalty with the total so
// far, and the test completed by its last gate or failed when its time (less the penalties) runs
// out; the speed test's gates and laps, then its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

size_t CountStarting(const std::vector<std::string>& lines, const std::string& head) {
    size_t n = 0;
    for (const std::string& line : lines) n += line.rfind(head, 0) == 0;
    return n;
}

class ArenaTestDrives : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<StuntDrive> {};

TEST_P(ArenaTestDrives, TheDrivingScriptPassesTheGatesAndEndsTheTestAsItExpects) {
    const StuntDrive& drive = GetParam();
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/Minigame/" + drive.script;
    const std::vector<std::string> expected = kvtest::ExpectedStuntLines(script);
    ASSERT_FALSE(expected.empty()) << drive.script << " expects nothing";
    kvtest::Child game = Run({"--mission", drive.mission, "--no-draw", "--input", script, "--frames",
                              std::to_string(kvtest::LastExpectedFrame(expected) + kvtest::kTicksPastStuntFrame)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(log, expected);
    const bool wins = std::string(drive.script).find("-fails") == std::string::npos;
    EXPECT_EQ(log.find(wins ? "stunt failed" : "stunt complete"), std::string::npos) << log;
    // A gate counts once as it is passed and a cone charges once, whatever else touches them; the
    // expected lines are all of them.
    EXPECT_EQ(Count(log, "CArenaGames: gate "), CountStarting(expected, "CArenaGames: gate ")) << log;
    EXPECT_EQ(Count(log, "CArenaGames: penalty "), CountStarting(expected, "CArenaGames: penalty ")) << log;
}

INSTANTIATE_TEST_SUITE_P(Minigame, ArenaTestDrives,
                         ::testing::Values(StuntDrive{"Minigame/autotst1.mps", "autotst1.txt"},
                                           StuntDrive{"Minigame/autotst1.mps", "autotst1-fails.txt"},
                                           StuntDrive{"Minigame/autotst2.mps", "autotst2.txt"},
                                           StuntDrive{"Minigame/autotst2.mps", "autotst2-fails.txt"},
                                           StuntDrive{"Minigame/autotst3.mps", "autotst3.txt"},
                                           StuntDrive{"Minigame/autotst3.mps", "autotst3-fails.txt"},
                                           StuntDrive{"Minigame/autotst4.mps", "autotst4.txt"},
                                           StuntDrive{"Minigame/autotst4.mps", "autotst4-fails.txt"},
                                           StuntDrive{"Minigame/autotst5.mps", "autotst5.txt"},
                                           StuntDrive{"Minigame/autotst5.mps", "autotst5-fails.txt"},
                                           StuntDrive{"Minigame/speed7.mps", "speed7.txt"},
                                           StuntDrive{"Minigame/speed7.mps", "speed7-fails.txt"}),
                         kvtest::StuntDriveName);

} // namespace
