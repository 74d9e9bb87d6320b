// The sample disc's fourth London stunt played through the program: the jump of the first,
// staged. At full throttle the intro counts in and hands the car to the pads at "ACTION!", the
// take-off cuts to the camera over the gap and back, and the landing wins the stunt; with the
// throttle let go on the ramp the car drops short into the pit, whose watch fails the stunt with
// "you've missed the target". The same pad script gives the same log every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Process.h"

namespace {

using kvtest::ExpectInOrder;

class StagedJumpRun : public kvtest::GameRunTest {
protected:
    std::string Play(const std::string& script) {
        const std::string pad = (root / "pad.txt").string();
        std::FILE* f = std::fopen(pad.c_str(), "w");
        if (!f) return {};
        std::fputs(script.c_str(), f);
        std::fclose(f);
        kvtest::Child game = Run({"--mission", "London/stunt4.mps", "--input", pad, "--frames", "1000", "--no-draw"});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return game.Out();
    }
};

TEST_F(StagedJumpRun, TheIntroCountsInTheCameraCutsAndTheLandingWins) {
    const std::string script = "0 1 plug dualshock2\n0 1 hold cross\n";
    const std::string log = Play(script);
    ExpectInOrder(log, {
                           "node 0 (CStartNode) succeeded at game frame 50",
                           "node 18 (CTrailerClipStartNode) succeeded at game frame 50",
                           "Mission intro: ACTION!",
                           "node 6 (MissionIntroNode) succeeded at game frame 201",
                           "node 5 (CPadControlNode) succeeded at game frame 201",
                           "node 13 (CTriggerNode) succeeded",
                           "node 14 (CCameraNode) succeeded",
                           "looking through CChaseCamera",
                           "node 1 (CSkillJumpNode) succeeded",
                           "node 9 (CTrailerClipEndNode) succeeded",
                           ", score 100;",
                       });
    EXPECT_EQ(log.find("CAreaWatchNode"), std::string::npos) << "the pit is never entered";
    EXPECT_EQ(Play(script), log);
}

TEST_F(StagedJumpRun, ThrottleLetGoOnTheRampDropsTheCarIntoThePitAndFailsTheStunt) {
    const std::string log = Play("0 1 plug dualshock2\n0 1 hold cross\n510 1 release cross\n");
    ExpectInOrder(log, {
                           "node 7 (CAreaWatchNode) succeeded",
                           "node 8 (CStuntFailNode) failed",
                           "stunt failed at game frame",
                           ", status 9, score 0;",
                           "SCENE FAILED : YOU'VE MISSED THE TARGET!",
                       });
}

} // namespace
