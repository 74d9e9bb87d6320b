// A locked training test chosen on a fresh card, through the whole program (data/scripts/
// TrainingLockedCourse.txt on an empty card folder): going for the first speed test, which a fresh
// card keeps locked, starts nothing and the menus go on; the open first precision test chosen
// later from the same menus starts the training loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameRun.h"

namespace {

class TrainingLockRun : public kvtest::GameRunTest {
protected:
    // The state stacks of the script's run as far as `frames`, drawing nothing.
    std::vector<kvtest::TimedStack> Play(int frames) {
        const std::filesystem::path card = root / ("card" + std::to_string(runs));
        std::filesystem::create_directories(card);
        kvtest::Child game = Run({"--card", card.string(), "--input",
                                  std::string(KV_SOURCE_DIR) + "/data/scripts/TrainingLockedCourse.txt", "--frames",
                                  std::to_string(frames), "--log-states"});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return kvtest::TimedStateStacks(game.Out());
    }
};

TEST_F(TrainingLockRun, ALockedTestStartsNothingAndAnOpenOneStarts) {
    // Both presses on the locked course and BACK are over by tick 600; the open test is chosen
    // after it.
    const std::vector<kvtest::TimedStack> locked = Play(600);
    ASSERT_FALSE(locked.empty());
    EXPECT_EQ(locked.back().states, "1 90") << "the front end was left for the locked course";
    const std::vector<kvtest::TimedStack> whole = Play(900);
    const auto menus = std::find_if(whole.begin(), whole.end(), [](const kvtest::TimedStack& s) { return s.states == "1 90"; });
    ASSERT_NE(menus, whole.end());
    ASSERT_NE(menus + 1, whole.end()) << "the open precision test did not start";
    EXPECT_GT((menus + 1)->tick, 600);
    EXPECT_NE((menus + 1)->states.find("25022002"), std::string::npos) << "not the training loop: " << (menus + 1)->states;
}

} // namespace
