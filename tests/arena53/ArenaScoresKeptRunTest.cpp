// The arena's high scores keep with the options file on the card, through the program, headless,
// on one card folder: a fresh card's "Config" holds the default tables byte for byte; SKILL TEST 1
// won and its name entered writes the entry to the card; a second start of the game loads it, and
// a slower run entered under another name ranks below it on the card.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "app/UnlockedCard.h"
#include "saves/ArenaScoreBlock.h"

namespace {

using ArenaScoresKept = kvtest::GameRunTest;

constexpr size_t kArenaBlockAt = 5328; // after the options, the film tables and the course locks

// SKILL TEST 1 as TrainingSkillTest.txt plays it, but the throttle taken some 45 frames after
// "GO!", from which the chase's clock runs, and the name "UloAA": circle twice.
constexpr const char* kSlowerRun = R"(0 1 plug dualshock2
300 1 tap down
+10 1 tap down
+10 1 tap down
+10 1 tap down
+10 1 tap cross
+30 1 tap down
+10 1 tap down
+10 1 tap cross
640 1 hold cross
800 1 release cross
900 1 hold circle
+2 1 release circle
+20 1 hold circle
+2 1 release circle
+20 1 hold cross
+2 1 release cross
1000 1 tap down
+10 1 tap down
+10 1 tap cross
)";

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ArenaScoresKept, AnEnteredScoreIsOnTheCardAndOutlivesARestart) {
    const std::filesystem::path card = root / "card", config = card / "BESLES-12345KVCONFIG" / "Config";
    auto block = [&]() -> std::optional<kvsave::ArenaScores> {
        const std::vector<uint8_t> file = ReadFile(config);
        if (file.size() != kArenaBlockAt + kvsave::kArenaScoreBlockSize) return std::nullopt;
        return kvsave::ReadArenaScoreBlock(file.data() + kArenaBlockAt, kvsave::kArenaScoreBlockSize);
    };

    // A fresh card: the card check writes the options with the default tables.
    {
        kvtest::Child game = Run({"--frames", "200", "--card", card.string()});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        const std::vector<uint8_t> file = ReadFile(config);
        ASSERT_EQ(file.size(), kArenaBlockAt + kvsave::kArenaScoreBlockSize);
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + kArenaBlockAt, file.end()), kvsave::ArenaScoreBlock(kvsave::ArenaScores{}));
    }
    // The first barrel chase, locked on a fresh card, opened as a player who has won it would find it.
    kvtest::WriteUnlockedTrainingOptions(card);
    ASSERT_TRUE(block()) << "the options' default tables";

    {
        kvtest::Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/TrainingSkillTest.txt", "--frames", "1000",
                                  "--card", card.string()});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
    }
    const auto first = block();
    ASSERT_TRUE(first);
    const kvsave::ArenaScore won = first->barrelChase[0][0];
    EXPECT_EQ(won.name, "UloA");
    EXPECT_EQ(won.count, 3) << "every barrel hit";
    EXPECT_GT(won.time, 0u) << "a completed chase has its time";
    EXPECT_EQ(first->barrelChase[0][1].name, "") << "the default rows below it";

    const std::filesystem::path slower = root / "slower.txt";
    std::ofstream(slower) << kSlowerRun;
    {
        kvtest::Child game = Run({"--input", slower.string(), "--frames", "1100", "--card", card.string()});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
    }
    const auto second = block();
    ASSERT_TRUE(second);
    // The first entry was loaded at start-up: had it not been, the slower run would be first.
    const kvsave::ArenaScore& top = second->barrelChase[0][0];
    EXPECT_EQ(top.name, won.name);
    EXPECT_EQ(top.time, won.time);
    const kvsave::ArenaScore& below = second->barrelChase[0][1];
    EXPECT_EQ(below.name, "UloAA");
    EXPECT_EQ(below.count, 3);
    EXPECT_GT(below.time, won.time);
    // Nothing else of the tables moved: the rest of the block is a fresh program's.
    kvsave::ArenaScores expected;
    expected.barrelChase[0] = second->barrelChase[0];
    EXPECT_EQ(kvsave::ArenaScoreBlock(*second), kvsave::ArenaScoreBlock(expected));
}

} // namespace
