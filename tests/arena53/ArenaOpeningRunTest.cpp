// The stunt arena entered through the program, headless: before its drive the editor's
// placeholder opens the arena as the editor does, with the boundary boxes in the edit physics, the
// cursor off and the show's camera in view, for the show's first fifty frames, and takes them all
// down again before the drive begins.
#include <gtest/gtest.h>

#include <string>

#include "app/GameRun.h"
#include "Process.h"

namespace {

using ArenaOpeningRun = kvtest::GameRunTest;

TEST_F(ArenaOpeningRun, TheArenaOpensWithItsBoundariesCursorAndShowCameraBeforeTheDrive) {
    kvtest::Child game = Run({"--mission", "Arena/Arena.mps", "--frames", "260", "--log-states", "--no-draw"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    kvtest::ExpectInOrder(game.Out(), {
                                          // Made in the editor's first frame, logged before the
                                          // state line of that tick.
                                          "CArenaEditState: the opening show: 27 boundary boxes, the cursor off, the "
                                          "show's camera in view\n",
                                          ": 1 10101 7e\n",
                                          "CArenaEditState: the opening show over after 50 frames\n",
                                          ": 1 10101 7e 700000\n",
                                      });
}

} // namespace
