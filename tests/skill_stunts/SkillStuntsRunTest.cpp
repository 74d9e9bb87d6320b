// The arena's skill courses (data/missions/Minigame/sk*.txt) played through the program headless,
// each by its winning and failing driving scripts (data/scripts/stunts/Minigame/NAME*.txt), and the
// called route's random choice reached both ways.
#include "content/StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

class SkillCourses : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<StuntDrive> {};

TEST_P(SkillCourses, TheDrivingScriptEndsTheCourseAsItExpects) { Play("Minigame", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Minigame, SkillCourses,
                         ::testing::Values(StuntDrive{"Minigame/skburn.mps", "skburn.txt"},
                                           StuntDrive{"Minigame/skburn.mps", "skburn-fails.txt"},
                                           StuntDrive{"Minigame/skburn.mps", "skburn-late-fails.txt"},
                                           StuntDrive{"Minigame/skswerve.mps", "skswerve.txt"},
                                           StuntDrive{"Minigame/skswerve.mps", "skswerve-fails.txt"},
                                           StuntDrive{"Minigame/skhbrake.mps", "skhbrake.txt"},
                                           StuntDrive{"Minigame/skhbrake.mps", "skhbrake-fails.txt"},
                                           StuntDrive{"Minigame/skroute.mps", "skroute.txt"},
                                           StuntDrive{"Minigame/skroute.mps", "skroute-right.txt"},
                                           StuntDrive{"Minigame/skroute.mps", "skroute-fails.txt"},
                                           StuntDrive{"Minigame/skroute.mps", "skroute-nopress-fails.txt"},
                                           StuntDrive{"Minigame/skroute.mps", "skroute-held-fails.txt"}),
                         kvtest::StuntDriveName);

// The random node chooses by the game frame the call line is crossed on: the two winning drives
// cross it a frame apart, and each shows one gate only (node 4 the left gate, node 5 the right)
// and counts only that gate.
class CalledRoute : public kvtest::GameRunTest {
protected:
    std::string Drive(const char* script) {
        auto game = Run({"--mission", "Minigame/skroute.mps", "--input",
                          std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/Minigame/" + script, "--frames", "540"});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return game.Out();
    }
};

TEST_F(CalledRoute, EachOfTheTwoGatesIsChosenByTheFrameTheCallLineIsCrossedOn) {
    struct Case {
        const char* script;
        const char* chosen;
        const char* notChosen;
        const char* gate;
    };
    for (const Case& c : {Case{"skroute.txt", "node 4 (ActorEnableDisable) succeeded at game frame 175",
                               "node 5 (ActorEnableDisable)", "node 6 (CTriggerNode) succeeded"},
                          Case{"skroute-right.txt", "node 5 (ActorEnableDisable) succeeded at game frame 174",
                               "node 4 (ActorEnableDisable)", "node 7 (CTriggerNode) succeeded"}}) {
        SCOPED_TRACE(c.script);
        const std::string out = Drive(c.script);
        EXPECT_NE(out.find(c.chosen), std::string::npos) << out;
        EXPECT_EQ(out.find(c.notChosen), std::string::npos) << "both gates shown\n" << out;
        EXPECT_NE(out.find(c.gate), std::string::npos) << out;
        EXPECT_NE(out.find("stunt complete"), std::string::npos) << out;
    }
}

} // namespace
