// The way into the stunt arena from the main menu, through the program, headless: EXTRAS' STUNT
// ARENA ends the front end with the new-arena exit, which the routing hub sends to the arena's
// hub; it loads the arena's level and mission and opens the editor on an empty arena, whose drive
// is paused and left, back to the editor, whose EXIT ARENA brings the main menu back. Every state the run passes through from the main menu on,
// in order: nothing else comes between.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"

namespace {

using MainMenuToArena = kvtest::GameRunTest;

TEST_F(MainMenuToArena, StuntArenaOpensTheArenasHubAndItsExitComesBackToTheMainMenu) {
    kvtest::Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/MainMenuToArena.txt", "--frames", "1400", "--no-draw",
                              "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<std::string> stacks = kvtest::StateStacks(game.Out());
    const auto menu = std::find(stacks.begin(), stacks.end(), "1 90");
    ASSERT_NE(menu, stacks.end()) << game.Out();
    const std::vector<std::string> expected = {
        "1 90",                   // the main menu
        "1 10101 3",              // STUNT ARENA: the arena's hub loads the level...
        "1 10101 33100",          // ...and the mission
        "1 10101 7e",             // the editor
        "1 10101 7e 700000",      // its drive
        "1 10101 7e 700000 1612", // paused
        "1 10101 7e",             // EXIT: the drive ends, back in the editor
        "1 90",                   // EXIT ARENA: the main menu again
    };
    EXPECT_EQ(std::vector<std::string>(menu, stacks.end()), expected) << game.Out();
}

} // namespace
