// SPEED TEST 1 played from the main menu through the program, headless, with its pad script: the
// training loop loads the level and the mission once, the race ends on its table over the end
// menu, RESTART and a chosen car each play the test again without a level load, a cancelled car
// choice leaves the menu open, and EXIT returns to the front end. PRECISION TEST 1 played, left for
// the main menu and chosen again in the same run plays a second time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/UnlockedCard.h"
#include "Process.h"
#include "saves/ArenaScoreBlock.h"

namespace {

using TrainingRun = kvtest::GameRunTest;

size_t Count(const std::string& log, const std::string& line) {
    size_t n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
}

TEST_F(TrainingRun, SpeedTestOneFromTheMainMenuRestartsAndChangesCarWithoutReloading) {
    kvtest::WriteUnlockedTrainingOptions(root / "card");
    kvtest::Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/TrainingSpeedTest.txt", "--frames", "2300",
                              "--log-states", "--card", (root / "card").string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(log, {
                                   ": 1 90\n",
                                   ": 1 25022002 3\n",
                                   ": 1 25022002 33100\n",
                                   ": 1 25022002 700002\n",
                                   ": 1 25022002 700002 1612\n",         // the race table over the end menu
                                   ": 1 25022002 700002\n",              // RESTART: a fresh play
                                   ": 1 25022002 700002 1612 2042002\n", // the car choice...
                                   ": 1 25022002 700002 1612\n",         // ...cancelled: the menu stays
                                   ": 1 25022002 700002 1612 2042002\n",
                                   ": 1 25022002 700002\n",              // a car chosen: a fresh play
                                   ": 1 25022002 700002 1612\n",
                                   ": 1 90\n",                           // EXIT
                               });
    EXPECT_EQ(Count(log, ": 1 25022002 3\n"), 1u) << "the level is loaded once";
}

// data/scripts/TrainingPrecisionTwice.txt: the first precision test won and left for the main menu,
// then the same choice again. The test starts a second time (its level loaded again, a fresh play)
// and is played through its three gates to its table; on the card, that course's table holds both
// runs, the first under "UloA", the second under "UloAA", and no other course has a row.
TEST_F(TrainingRun, TheSamePrecisionTestStartedAgainAfterLeavingItIsPlayedASecondTime) {
    const std::filesystem::path card = root / "card", config = card / "BESLES-12345KVCONFIG" / "Config";
    kvtest::Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/TrainingPrecisionTwice.txt", "--frames", "1950",
                              "--no-draw", "--log-states", "--card", card.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    std::vector<std::string> twice;
    for (int run = 0; run < 2; ++run)
        for (const char* line : {": 1 90\n", ": 1 25022002 3\n", ": 1 25022002 700002\n", "CArenaGames: gate 1 of 3 passed",
                                 "CArenaGames: gate 2 of 3 passed", "CArenaGames: gate 3 of 3 passed",
                                 ": 1 25022002 700002 1612\n"})
            twice.push_back(line);
    kvtest::ExpectInOrder(log, twice);
    EXPECT_EQ(Count(log, ": 1 25022002 700002\n"), 2u) << "two plays: " << log;
    EXPECT_EQ(Count(log, "CArenaGames: gate 3 of 3 passed"), 2u) << log;

    std::ifstream in(config, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr size_t kArenaBlockAt = 5328; // after the options, the film tables and the course locks
    ASSERT_EQ(file.size(), kArenaBlockAt + kvsave::kArenaScoreBlockSize);
    const auto scores = kvsave::ReadArenaScoreBlock(file.data() + kArenaBlockAt, kvsave::kArenaScoreBlockSize);
    ASSERT_TRUE(scores);
    const auto& rows = scores->autoTest[0];
    EXPECT_EQ(rows[0].name, "UloA");
    EXPECT_EQ(rows[1].name, "UloAA") << "the second run is the same course's second row";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(rows[size_t(i)].count, 3) << "every gate passed in run " << i + 1;
    kvsave::ArenaScores expected;
    expected.autoTest[0] = rows;
    EXPECT_EQ(kvsave::ArenaScoreBlock(*scores), kvsave::ArenaScoreBlock(expected)) << "no other course has a row";
}

} // namespace
