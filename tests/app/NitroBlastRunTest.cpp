// The sample disc's fifth London stunt played through the program, headless: the nitro node holds
// the car's power for its 151 updates from the start, the guide marker is hidden when the car
// takes off, the landing sets off the big explosion with the default blast, and the stunt
// completes. The London speed test driven round its two laps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRun.h"
#include "Process.h"

namespace {

using kvtest::ExpectInOrder;

class NitroBlastRun : public kvtest::GameRunTest {
protected:
    std::string Play(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--mission", "London/stunt5.mps", "--no-draw"};
        args.insert(args.end(), extra.begin(), extra.end());
        kvtest::Child game = Run(args);
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return game.Out();
    }
};

TEST_F(NitroBlastRun, DrivenOverTheGapTheLandingBlowsUpAndTheStuntCompletes) {
    const std::string log = Play({"--input", KV_SOURCE_DIR "/data/scripts/NitroBlastJump.txt", "--frames", "520"});
    ExpectInOrder(log, {
                           "node 7 (ObjectActivityNode) succeeded at game frame 50", // the marker shown
                           "node 8 (CTriggerNode) succeeded",                        // the take-off
                           "node 9 (ObjectActivityNode) succeeded",                  // the marker hidden
                           "node 6 (CHardCodedNode) succeeded at game frame 200",   // 151 updates from 50
                           "node 10 (CTriggerNode) succeeded",                       // the landing
                           "SpecialEffect: explosion of type 13 at (52.00, 7.00, 16.00)",
                           "SpecialEffect: blast of range 30.0 and force 1700.0",
                           "node 1 (CSkillJumpNode) succeeded",
                           "stunt complete",
                       });
}

// The London speed test: two laps of two gates out along the run-up and back over the lap line;
// the lap line's second pass ends the race through its failure output, which completes it.
TEST_F(NitroBlastRun, TheSpeedTestsSecondPassOfTheLapLineEndsTheRace) {
    kvtest::Child game = Run({"--mission", "Minigame/speed1.mps", "--no-draw", "--input",
                              KV_SOURCE_DIR "/data/scripts/SpeedTestLaps.txt", "--frames", "1100"});
    EXPECT_EQ(game.Wait(), 0) << game.Err();
    ExpectInOrder(game.Out(), {
                                  "Mission intro: GO!",
                                  "node 3 (CRaceTrackGate) succeeded",
                                  "node 4 (CRaceTrackGate) succeeded",
                                  "node 2 (CRaceTrackLap) succeeded",
                                  "node 3 (CRaceTrackGate) succeeded",
                                  "node 4 (CRaceTrackGate) succeeded",
                                  "node 2 (CRaceTrackLap) failed",
                                  "node 7 (CCompleteNode) succeeded",
                                  "stunt complete",
                              });
}

} // namespace
