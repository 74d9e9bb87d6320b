// A drive in the stunt arena through the program, headless, with its pad script: the arena's hub
// loads the level and the mission, the editor's placeholder hands the arena to a drive that the
// pads drive off the podium and whose views select steps through, RESTART drives again in a fresh
// arena play, and EXIT closes the arena back to the main menu.
#include <gtest/gtest.h>

#include <string>

#include "app/GameRun.h"
#include "Process.h"

namespace {

using ArenaRun = kvtest::GameRunTest;

TEST_F(ArenaRun, ADriveOffThePodiumRestartsAndLeavesForTheMainMenu) {
    kvtest::Child game = Run({"--mission", "Arena/Arena.mps", "--input", KV_SOURCE_DIR "/data/scripts/ArenaDrive.txt",
                              "--frames", "1000", "--log-states", "--no-draw"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(log, {
                                   ": 1 90\n",
                                   ": 1 10101 3\n",
                                   ": 1 10101 33100\n",
                                   ": 1 10101 7e\n",
                                   ": 1 10101 7e 700000\n",
                                   "mission: car at 11.000 0.021 16.000 at game frame 50\n", // on the podium
                                   "looking through CCarRigCamera (camera id 1)",
                                   "looking through CCarRigCamera (camera id 2)",
                                   "looking through CDropCamera (camera id 9)",
                                   "looking through CDropZoomCamera (camera id 10)",
                                   "looking through CChaseCamera (camera id 8)",
                                   ": 1 10101 7e 700000 1612\n",                             // paused
                                   ": 1 10101 7e 700000\n",                                  // RESTART
                                   "mission: car at 11.000 0.021 16.000 at game frame 50\n", // the podium again
                                   ": 1 10101 7e 700000 1612\n",
                                   "the arena closes",                                       // EXIT
                                   ": 1 10101 7e\n",
                                   ": 1 90\n",
                               });
    // Driven: off the podium and up the run-up's ramp before the pause.
    EXPECT_NE(log.find("mission: car at 21."), std::string::npos) << log;
}

} // namespace
