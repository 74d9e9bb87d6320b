// The arena editor through the program, headless, on an empty card folder, with
// data/scripts/ArenaEditor.txt: the way in from the main menu and the opening show; a locked toy
// and a toy with no space refused with their texts; a ramp placed, turned, picked and carried
// until the far wall holds it; a crate held back by the ramp, and its duplicate not dropped while
// the two clash; the layout saved as "a-ACE", which the game's own loader (kvcheck) reads back
// with the same four groups, cleared and loaded again; a car chosen and the layout driven; the
// editor rebuilt from its edit buffer after the drive; and the way out to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"

namespace {

using ArenaEditorRun = kvtest::GameRunTest;

TEST_F(ArenaEditorRun, ToysArePlacedRefusedSavedLoadedDrivenAndTheArenaLeft) {
    const std::filesystem::path card = root / "card";
    kvtest::Child game = Run({"--card", card.string(), "--input", KV_SOURCE_DIR "/data/scripts/ArenaEditor.txt", "--frames",
                              "3400", "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();

    const std::vector<std::string> stacks = kvtest::StateStacks(log);
    const auto menu = std::find(stacks.begin(), stacks.end(), "1 90");
    ASSERT_NE(menu, stacks.end()) << log;
    const std::vector<std::string> expected = {
        "1 90",                   // the main menu
        "1 10101 3",              // STUNT ARENA: the level...
        "1 10101 33100",          // ...and the mission
        "1 10101 7e",             // the editor
        "1 10101 7e 270402",      // SAVE LAYOUT
        "1 10101 7e",             //
        "1 10101 7e 270402",      // LOAD LAYOUT
        "1 10101 7e",             //
        "1 10101 7e 700000",      // the drive
        "1 10101 7e 700000 1612", // paused
        "1 10101 7e",             // EXIT: back in the editor
        "1 90",                   // EXIT ARENA
    };
    EXPECT_EQ(std::vector<std::string>(menu, stacks.end()), expected) << log;

    kvtest::ExpectInOrder(
        log, {
                 // A new arena holds the podium alone.
                 "CArenaEditState: the opening show: 27 boundary boxes, the cursor off, the show's camera in view; 1 toy "
                 "groups placed\n",
                 "CArenaEditState: sub-flow 0 -> 11\n",
                 "CArenaEditState: sub-flow 11 -> 1\n",
                 "CArenaEditState: \"Toy is Locked : Progress further in the game to unlock\"\n",
                 "CArenaEditState: toy group 1 placed at the cursor (0.0, 0.0), 2 groups\n",
                 // Two steps of a 24th of a turn.
                 "CArenaEditState: toy group 1 dropped at (0.0, 0.0) heading 0.0833\n",
                 "CArenaEditState: sub-flow 9 -> 14\n", // picked: the glide...
                 "CArenaEditState: sub-flow 14 -> 6\n", // ...then "TOYE"
                 "CArenaEditState: sub-flow 6 -> 10\n", // MOVE
                 // The far wall's boxes stand from z = -127 on; the ramp's 6 m slope, behind its lip,
                 // meets them first.
                 "CArenaEditState: the carried toy is held back at (-0.0, -121.5)\n",
                 "CArenaEditState: toy group 1 dropped at (-0.0, -121.5) heading 0.0833\n",
                 "CArenaEditState: \"There is not space for this toy here, move your cursor\"\n",
                 "CArenaEditState: toy group 3 placed at the cursor (-7.4, -127.1), 3 groups\n",
                 // The crate (1 m) stops short of the ramp's foot, turned against the wall near x = 0.
                 "CArenaEditState: the carried toy is held back at (-0.6, -127.1)\n",
                 "CArenaEditState: toy group 3 dropped at (-11.4, -127.1)",
                 "CArenaEditState: toy group 3 placed at the cursor (-11.4, -127.1), 4 groups\n", // the duplicate
                 "CArenaEditState: the carried toy clashes with a placed one: not dropped\n",
                 "CArenaEditState: sub-flow 10 -> 6\n",
                 "CArenaEditState: toy group 3 dropped at (-22.5, -127.1)",
                 "CArenaEditState: back from the card menus, 4 toy groups placed\n", // saved
                 "CArenaEditState: the arena cleared\n",
                 "CArenaEditState: back from the card menus, 4 toy groups placed\n", // loaded
                 "CArenaEditState: sub-flow 1 -> 12\n",
                 "CArenaEditState: sub-flow 12 -> 7\n",
                 "CArenaEditState: sub-flow 7 -> 8\n", // the car chosen
                 "CArenaEditState: 4 toy groups handed to the drive\n",
                 "CArenaGameState: 4 toy groups of the layout built",
                 "CArenaEditState: back from the drive, 4 toy groups rebuilt from the edit buffer\n",
                 "CArenaEditState: the arena closes\n",
             });

    // The saved layout, read by the game's own loader.
    const std::filesystem::path file = card / "BESLES-12345ARENA" / "a-ACE";
    ASSERT_TRUE(std::filesystem::exists(file)) << log;
    const std::filesystem::path scratch = root / "check";
    std::filesystem::create_directories(scratch);
    kvtest::Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"layout", file.string()}, scratch / "out.txt",
                        scratch / "err.txt");
    ASSERT_EQ(check.Wait(), 0) << check.Err();
    kvtest::ExpectInOrder(check.Out(), {
                                           "4 toy groups\n",
                                           "   0 Podium ",
                                           "   1 Ramp_Low                 at -0.000 0.000 -121.499 heading 0.0833\n",
                                           "   2 Crate                    at -11.396 0.000 -127.118 heading 0.0000\n",
                                           "   3 Crate                    at -22.509 0.000 -127.118 heading 0.0000\n",
                                       });
}

} // namespace
