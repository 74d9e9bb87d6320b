// The arena replay's automatic camera through the program, headless: select in a replay steps
// from the car's cameras to the automatic one, which takes the camera of the zone holding the car;
// the run ends back on the main menu, after the replay's EXIT.
#include <gtest/gtest.h>

#include <string>

#include "app/GameRun.h"
#include "Process.h"

namespace {

using AutoCameraRun = kvtest::GameRunTest;

TEST_F(AutoCameraRun, TheReplaysAutomaticCameraTakesTheDollyOfTheZoneHoldingTheCar) {
    kvtest::Child game = Run({"--mission", "Arena/Arena.mps", "--input",
                              KV_SOURCE_DIR "/data/scripts/ArenaReplayAutoCam.txt", "--frames", "1900", "--log-states",
                              "--no-draw"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    // The live drive never looks through the dolly: the replay's zone choice does.
    const size_t replay = log.find(": 1 10101 7e 700000 1612\n", log.find(": 1 10101 7e 700000 1612\n") + 1);
    ASSERT_NE(replay, std::string::npos);
    EXPECT_EQ(log.find("looking through CDollyCamera"), log.find("looking through CDollyCamera", replay));
    kvtest::ExpectInOrder(log.substr(replay), {
                                                  "looking through CCarRigCamera (camera id 1)",
                                                  "looking through CCarRigCamera (camera id 2)",
                                                  "looking through CDollyCamera (camera id 12)",
                                              });
}

} // namespace
