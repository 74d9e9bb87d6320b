// SKILL TEST 1 played from the main menu through the program, headless, with its pad script: the
// car drives through the three barrels, the last one completes the chase (the minute's limit is
// far off, so the end menu can only come from the chase's success), its table takes the name, and
// EXIT returns to the front end. Every barrel's feedback sound is on the disc.
#include <gtest/gtest.h>

#include <string>

#include "app/GameRun.h"
#include "app/UnlockedCard.h"
#include "Process.h"

namespace {

using SkillTestRun = kvtest::GameRunTest;

TEST_F(SkillTestRun, TheCarHitsEveryBarrelAndTheChaseEndsOnItsTable) {
    kvtest::WriteUnlockedTrainingOptions(root / "card");
    kvtest::Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/TrainingSkillTest.txt", "--frames", "1000",
                              "--no-draw", "--log-states", "--card", (root / "card").string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    kvtest::ExpectInOrder(game.Out(), {
                                          ": 1 90\n",
                                          ": 1 25022002 3\n",
                                          ": 1 25022002 700002\n",
                                          ": 1 25022002 700002 1612\n", // the chase won: its table
                                          ": 1 90\n",                   // EXIT
                                      });
    // Each barrel rings the mini-games' feedback chime, which the training play loads.
    EXPECT_EQ(game.Out().find("non-existant sample"), std::string::npos) << game.Out();
}

} // namespace
