// SPEED TEST 1 played from the main menu through the program, headless, with its pad script: the
// training loop loads the level and the mission once, the race ends on its table over the end
// menu, RESTART and a chosen car each play the test again without a level load, a cancelled car
// choice leaves the menu open, and EXIT returns to the front end.
#include <gtest/gtest.h>

#include <string>

#include "app/GameRun.h"
#include "app/UnlockedCard.h"
#include "Process.h"

namespace {

using TrainingRun = kvtest::GameRunTest;

size_t Count(const std::string& log, const std::string& line) {
    size_t n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
}

TEST_F(TrainingRun, SpeedTestOneFromTheMainMenuRestartsAndChangesCarWithoutReloading) {
    kvtest::WriteUnlockedTrainingOptions(root / "card");
    kvtest::Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/TrainingSpeedTest.txt", "--frames", "2300",
                              "--log-states", "--card", (root / "card").string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(log, {
                                   ": 1 90\n",
                                   ": 1 25022002 3\n",
                                   ": 1 25022002 33100\n",
                                   ": 1 25022002 700002\n",
                                   ": 1 25022002 700002 1612\n",         // the race table over the end menu
                                   ": 1 25022002 700002\n",              // RESTART: a fresh play
                                   ": 1 25022002 700002 1612 2042002\n", // the car choice...
                                   ": 1 25022002 700002 1612\n",         // ...cancelled: the menu stays
                                   ": 1 25022002 700002 1612 2042002\n",
                                   ": 1 25022002 700002\n",              // a car chosen: a fresh play
                                   ": 1 25022002 700002 1612\n",
                                   ": 1 90\n",                           // EXIT
                               });
    EXPECT_EQ(Count(log, ": 1 25022002 3\n"), 1u) << "the level is loaded once";
}

} // namespace
