// kvcheck config prints the arena's high-score tables after the film tables and course locks, as
// the game's block loader takes them from the file: a line per course of each mini-game and one
// for the race tracks' fastest laps; the writer's defaults, a filled block and a stored name
// without its NUL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "career/CheckRun.h"
#include "saves/SaveFileWriter.h"

namespace {

constexpr size_t kFirstArenaLine = 9; // the options, seven film tables and the course locks come first
constexpr size_t kArenaLines = 3 + 7 + 1 + 5;

std::vector<std::string> ArenaLines(const std::vector<uint8_t>& block) {
    kvsave::ConfigRecord c;
    c.arenaHighScores = block;
    const kvtest::CheckOutcome o = kvtest::RunCheck("config", kvsave::ConfigFile(c));
    EXPECT_EQ(o.status, 0) << o.error;
    EXPECT_EQ(o.records.size(), kFirstArenaLine + kArenaLines);
    if (o.records.size() < kFirstArenaLine) return {};
    return {o.records.begin() + kFirstArenaLine, o.records.end()};
}

TEST(ConfigArenaCheck, PrintsEachCoursesTableAsTheGameLoadsIt) {
    kvsave::ArenaScores filled;
    filled.barrelChase[0][0] = {7, "UloA", 356, 3, 0};
    filled.barrelChase[0][1] = {7, "UloAA", 401, -2, 0};
    filled.raceTrack[6][2] = {110, "RACER", 4000, 12, 0};
    filled.fastestLap[1] = {9, "LAPPER", 801, 0, 0};
    filled.autoTest[4][0] = {112, "PRECISE", 2500, 6, 35};
    const struct {
        const char* what;
        std::vector<uint8_t> block;
        size_t line; // 0-2 barrel chase, 3-9 race track, 10 fastest laps, 11-15 auto test
        const char* text;
    } cases[] = {
        {"the defaults: barrel chase", kvsave::ArenaScoreBlock({}), 0,
         "barrel chase 1: [, car 1, 0 frames, 0 tokens] [, car 2, 0 frames, 0 tokens] [, car 0, 0 frames, 0 tokens]"},
        {"the defaults: race track", kvsave::ArenaScoreBlock({}), 9,
         "race track 7: [, car 1, 0 frames, 0 gates] [, car 0, 0 frames, 0 gates] [, car 2, 0 frames, 0 gates]"},
        {"the defaults: fastest laps", kvsave::ArenaScoreBlock({}), 10,
         "fastest laps: [, car 0, 0 frames] [, car 2, 0 frames] [, car 1, 0 frames] [, car 0, 0 frames] [, car 1, 0 frames]"
         " [, car 2, 0 frames] [, car 0, 0 frames]"},
        {"the defaults: auto test", kvsave::ArenaScoreBlock({}), 15,
         "auto test 5: [, car 1, 0 frames, 0 gates, 0 penalties] [, car 0, 0 frames, 0 gates, 0 penalties]"
         " [, car 2, 0 frames, 0 gates, 0 penalties]"},
        {"filled: barrel chase", kvsave::ArenaScoreBlock(filled), 0,
         "barrel chase 1: [UloA, car 7, 356 frames, 3 tokens] [UloAA, car 7, 401 frames, -2 tokens] [, car 0, 0 frames, 0 tokens]"},
        {"filled: race track", kvsave::ArenaScoreBlock(filled), 9,
         "race track 7: [, car 1, 0 frames, 0 gates] [, car 0, 0 frames, 0 gates] [RACER, car 110, 4000 frames, 12 gates]"},
        {"filled: fastest laps", kvsave::ArenaScoreBlock(filled), 10,
         "fastest laps: [, car 0, 0 frames] [LAPPER, car 9, 801 frames] [, car 1, 0 frames] [, car 0, 0 frames]"
         " [, car 1, 0 frames] [, car 2, 0 frames] [, car 0, 0 frames]"},
        {"filled: auto test", kvsave::ArenaScoreBlock(filled), 15,
         "auto test 5: [PRECISE, car 112, 2500 frames, 6 gates, 35 penalties] [, car 0, 0 frames, 0 gates, 0 penalties]"
         " [, car 2, 0 frames, 0 gates, 0 penalties]"},
        {"a name without its NUL", kvsave::ArenaScoreBlock({}, kvsave::ArenaScoreDamage::NameWithoutNul), 0,
         "barrel chase 1: [ABCDEFG, car 1, 0 frames, 0 tokens] [, car 2, 0 frames, 0 tokens] [, car 0, 0 frames, 0 tokens]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = ArenaLines(c.block);
        ASSERT_EQ(lines.size(), kArenaLines);
        EXPECT_EQ(lines[c.line], c.text);
    }
}

} // namespace
