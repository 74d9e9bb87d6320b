// The sample disc's second London stunt played through the program as a player would, with the
// throttle held at the men standing in the car's way (data/scripts/DriveAtPedestrians.txt): every
// character logs its state changes, each one leaving the state the one before entered; the man in
// the car's line jumps clear first and stands again, and the pigeon flies off.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"

namespace {

class PedestrianRun : public kvtest::GameRunTest {};

TEST_F(PedestrianRun, DrivenAtThePedestriansJumpClearAndTheirLogFollowsThem)
{
    kvtest::Child game = Run({"--mission", "London/stunt2.mps", "--input",
                              std::string(KV_SOURCE_DIR) + "/data/scripts/DriveAtPedestrians.txt", "--frames", "550"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    // "CCharacter N: FROM -> TO at game frame F"
    std::map<int, std::vector<std::string>> states;
    std::map<int, unsigned> lastFrame;
    std::istringstream out(game.Out());
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("CCharacter ", 0) != 0 || line.find(" -> ") == std::string::npos) continue;
        const int who = std::stoi(line.substr(11));
        const size_t colon = line.find(": "), arrow = line.find(" -> "), at = line.find(" at game frame ");
        const std::string from = line.substr(colon + 2, arrow - colon - 2), to = line.substr(arrow + 4, at - arrow - 4);
        const unsigned frame = static_cast<unsigned>(std::stoul(line.substr(at + 15)));
        std::vector<std::string>& s = states[who];
        if (s.empty()) s.push_back(from);
        EXPECT_EQ(from, s.back()) << line;
        EXPECT_GE(frame, lastFrame[who]) << line;
        lastFrame[who] = frame;
        s.push_back(to);
    }
    ASSERT_EQ(states.count(2), 1u) << game.Out();
    const std::vector<std::string>& man = states[2];
    ASSERT_GE(man.size(), 3u);
    EXPECT_EQ(man[0], "idle");
    EXPECT_EQ(man[1], "jump");
    EXPECT_EQ(man.back(), "idle") << "he stands again";
    ASSERT_EQ(states.count(4), 1u) << game.Out();
    EXPECT_EQ(states[4], (std::vector<std::string>{"idle", "jump", "fly"})) << "the pigeon";
    EXPECT_GE(states.size(), 4u) << "the car passes close to four of the five";
}

} // namespace
