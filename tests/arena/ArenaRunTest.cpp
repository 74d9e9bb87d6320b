// A drive in the stunt arena through the program, headless, with its pad script: the arena's hub
// loads the level, the mission and the sample layout, the editor hands the layout to a drive that
// the pads drive off the podium along the floor and whose views select steps through, RESTART
// drives again in a fresh arena play, WATCH REPLAY plays that drive back car position for car
// position, EXIT at the replay's end goes back to the editor and its EXIT ARENA to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "Process.h"

namespace {

using ArenaRun = kvtest::GameRunTest;

// The car's logged positions of each run of the play, in order.
std::vector<std::vector<std::string>> CarLinesByRun(const std::string& log) {
    std::vector<std::vector<std::string>> runs;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("mission: begun:", 0) == 0) runs.emplace_back();
        else if (line.rfind("mission: car at ", 0) == 0 && !runs.empty()) runs.back().push_back(line);
    }
    return runs;
}

TEST_F(ArenaRun, ADriveRestartsPlaysBackAndLeavesForTheMainMenu) {
    kvtest::Child game = Run({"--mission", "Arena/Arena.mps", "--input", KV_SOURCE_DIR "/data/scripts/ArenaDrive.txt",
                              "--frames", "1900", "--log-states", "--no-draw"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(log, {
                                   ": 1 90\n",
                                   ": 1 10101 3\n",
                                   ": 1 10101 33100\n",
                                   ": 1 10101 7e\n",
                                   // The sample layout: the toy cars (the launcher's, the stack's four wrecks, the billboard's
                                   // truck) are cars, the rest props.
                                   "CArenaGameState: 9 toy groups of the layout built, 14 world instances, 8 of them props, 6 cars",
                                   ": 1 10101 7e 700000\n",
                                   "mission: car at 11.000 0.021 16.000 at game frame 50\n", // on the podium
                                   "looking through CCarRigCamera (camera id 1)",
                                   "looking through CCarRigCamera (camera id 2)",
                                   "looking through CDropCamera (camera id 9)",
                                   "looking through CDropZoomCamera (camera id 10)",
                                   "looking through CChaseCamera (camera id 8)",
                                   ": 1 10101 7e 700000 1612\n", // paused
                                   ": 1 10101 7e 700000\n",      // RESTART
                                   ": 1 10101 7e 700000 1612\n", // paused
                                   ": 1 10101 7e 700000\n",      // WATCH REPLAY
                                   ": 1 10101 7e 700000 1612\n", // the replay over
                                   ": 1 10101 7e\n",            // EXIT: the editor again
                                   "the arena closes",           // EXIT ARENA
                                   ": 1 90\n",
                               });
    const auto runs = CarLinesByRun(log);
    ASSERT_EQ(runs.size(), 3u) << log;
    // Driven: off the podium and along the arena's flat floor before the pause, its wheels on the
    // ground (the car's centre 0.02 above it) until it meets the sample layout's low ramp, whose
    // lip stands at x = 45 (data/layouts/Sample.txt) and whose slope starts 6 m before it.
    ASSERT_FALSE(runs[0].empty());
    float farthest = 0.0f;
    for (const std::string& line : runs[0]) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        ASSERT_EQ(std::sscanf(line.c_str(), "mission: car at %f %f %f", &x, &y, &z), 3) << line;
        if (x < 39.0f) {
            EXPECT_NEAR(y, 0.02f, 0.01f) << line;
        }
        farthest = std::max(farthest, x);
    }
    EXPECT_GT(farthest, 40.0f) << log;
    ASSERT_FALSE(runs[1].empty());
    EXPECT_EQ(runs[2], runs[1]) << "the replay is the drive just made";
}

} // namespace
