// The stunt arena entered through the program, headless, with no pad: the editor opens the arena
// with the boundary boxes in the edit physics, the cursor off and the show's camera in view, on the
// disc's sample layout (the preset the developer switch enters), and with no pad it stays in its
// opening show: it neither leaves it nor hands the arena to a drive.
#include <gtest/gtest.h>

#include <string>

#include "app/GameRun.h"
#include "Process.h"

namespace {

using ArenaOpeningRun = kvtest::GameRunTest;

TEST_F(ArenaOpeningRun, TheArenaOpensWithItsBoundariesCursorAndShowCameraAndWaitsForAPad) {
    kvtest::Child game = Run({"--mission", "Arena/Arena.mps", "--frames", "400", "--log-states", "--no-draw"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(log, {
                                   // Made in the editor's first frame, logged before the state
                                   // line of that tick.
                                   "CArenaEditState: the opening show: 27 boundary boxes, the cursor off, the "
                                   "show's camera in view; 9 toy groups placed\n",
                                   ": 1 10101 7e\n",
                               });
    EXPECT_EQ(log.find("CArenaEditState: sub-flow"), std::string::npos) << log;
    EXPECT_EQ(log.find(": 1 10101 7e 700000"), std::string::npos) << log;
}

} // namespace
