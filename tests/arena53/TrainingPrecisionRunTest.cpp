// PRECISION TEST 1 played from the main menu through the program, headless, with its pad script
// (data/scripts/TrainingPrecisionTest.txt): TRAINING's first button starts the first auto test,
// the car passes its three gates, the last completes the test, its table takes the name, EXIT
// returns to the front end; on the card the course's table holds the run as its first row and the
// second precision test is open.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "saves/ArenaScoreBlock.h"

namespace {

using TrainingPrecisionRun = kvtest::GameRunTest;

constexpr size_t kArenaBlockAt = 5328; // after the options, the film tables and the course locks
constexpr uint32_t kLimitFrames = 15 * 50; // the first auto test's limit

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(TrainingPrecisionRun, TheCarPassesEveryGateAndTheTestEndsOnItsTableKeptOnTheCard) {
    const std::filesystem::path card = root / "card", config = card / "BESLES-12345KVCONFIG" / "Config";
    kvtest::Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/TrainingPrecisionTest.txt", "--frames", "1150",
                              "--no-draw", "--log-states", "--card", card.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    kvtest::ExpectInOrder(game.Out(), {
                                          ": 1 90\n",
                                          ": 1 25022002 700002\n",
                                          "CArenaGames: gate 1 of 3 passed",
                                          "CArenaGames: gate 2 of 3 passed",
                                          "CArenaGames: gate 3 of 3 passed",
                                          ": 1 25022002 700002 1612\n", // the test won: its table
                                          ": 1 90\n",                   // EXIT
                                      });
    EXPECT_EQ(game.Out().find("CArenaGames: penalty"), std::string::npos) << "no cone is touched";

    const std::vector<uint8_t> file = ReadFile(config);
    ASSERT_EQ(file.size(), kArenaBlockAt + kvsave::kArenaScoreBlockSize);
    const auto scores = kvsave::ReadArenaScoreBlock(file.data() + kArenaBlockAt, kvsave::kArenaScoreBlockSize);
    ASSERT_TRUE(scores);
    const kvsave::ArenaScore& won = scores->autoTest[0][0];
    EXPECT_EQ(won.name, "UloA");
    EXPECT_EQ(won.count, 3) << "every gate passed";
    EXPECT_EQ(won.penalties, 0);
    EXPECT_GT(won.time, 0u) << "a completed test has its time";
    EXPECT_LT(won.time, kLimitFrames) << "inside the test's limit";
    // Nothing else of the tables moved.
    kvsave::ArenaScores expected;
    expected.autoTest[0] = scores->autoTest[0];
    EXPECT_EQ(kvsave::ArenaScoreBlock(*scores), kvsave::ArenaScoreBlock(expected));

    // The won course opens the next: the card's course locks, as the options loader reads them.
    kvtest::Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"config", config.string()}, root / "check.txt",
                        root / "check-err.txt");
    ASSERT_EQ(check.Wait(), 0) << check.Err();
    EXPECT_NE(check.Out().find("auto tests 1 2 0 0 0"), std::string::npos) << check.Out();
}

} // namespace
