// The sample disc's second London stunt played through the program as a player would, the pad
// plugged in and left alone: the stunt starts its non-player car at game frame 50, and the
// --mission log names each change of the car AI's state and each waypoint passed, in game-frame
// order, while the player's car stands where the stunt put it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Process.h"

namespace {

class NonPlayerCarRun : public kvtest::GameRunTest {};

TEST_F(NonPlayerCarRun, TheStuntsCarDrivesItsRouteAndTheLogFollowsIt) {
    kvtest::Child game = Run({"--mission", "London/stunt2.mps", "--input",
                              std::string(KV_SOURCE_DIR) + "/data/scripts/StandAndWatch.txt", "--frames", "900"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    std::istringstream out(game.Out());
    std::vector<std::string> events;
    std::vector<unsigned> frames;
    std::string player;
    for (std::string line; std::getline(out, line);) {
        const std::string head = "mission: car AI of actor 1: ";
        if (line.rfind(head, 0) == 0) {
            const size_t at = line.rfind(" at game frame ");
            events.push_back(line.substr(head.size(), at - head.size()));
            frames.push_back(static_cast<unsigned>(std::stoul(line.substr(at + 15))));
        }
        if (line.rfind("mission: car at ", 0) == 0) player = line.substr(16, line.find(" at game") - 16);
    }
    const std::vector<std::string> expected{"started, route time 0 at frame 52", "drive -> hbrake", "hbrake -> drive",
                                            "waypoint 1 passed", "waypoint 2 passed", "waypoint 3 passed",
                                            "drive -> brake", "brake -> wait"};
    EXPECT_EQ(events, expected) << game.Out();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), 50u) << "the start node starts it";
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_LE(frames[i - 1], frames[i]) << events[i];
    EXPECT_EQ(player, "6.500 0.023 10.000") << "the player's car is left alone";
}

} // namespace
