// kvcheck on the save files: the career's fields, a trailer file's header and the options with
// the high-score tables printed one line per record, or the loader's reason with exit 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "career/CheckRun.h"
#include "saves/SaveFileWriter.h"

namespace {

using Outcome = kvtest::CheckOutcome;

// RunCheck writes the bytes to a temporary file named after the process id, captures both outputs
// and removes the file before it returns. Calls in one process therefore share a path and must run
// one after another. The format has to be a name kvcheck::Find knows, since its result is
// dereferenced.
Outcome Check(const char* format, const std::vector<uint8_t>& bytes) { return kvtest::RunCheck(format, bytes); }

TEST(CheckSaves, GoodFilesPrintTheirFields) {
    kvsave::CareerRecord r;
    r.name = "ALICE";
    r.level = 2;
    r.mission = 1;
    r.cityPercentages[0] = 96;
    // The order is percentage, seconds left, chase flag, rank, as the "stunt 0" line below prints
    // them.
    r.stunts[0] = {96, 12.5f, 0, 0};
    Outcome career = Check("career", kvsave::CareerFile(r));
    ASSERT_EQ(career.status, 0) << career.error;
    // One name line, 11 cities, 29 stunts, 6 clip lines and one lock line make 48 records. Stunts
    // thus start at index 12 and clips at 12 + 29 = 41. The count is asserted because the fixed
    // indexes below would run past a shorter list.
    ASSERT_EQ(career.records.size(), 1u + 11 + 29 + 6 + 1);
    EXPECT_EQ(career.records[0], "name \"ALICE\", level 2, mission 1, rank at start of film 0");
    EXPECT_EQ(career.records[1], "London percentages: 96 0 0 0 0");
    EXPECT_EQ(career.records[12], "stunt 0: 96%, 12.50 s left, chase 0, rank 0");
    EXPECT_EQ(career.records[41], "London clips: 1 2 1024 4096 64 2048");
    EXPECT_EQ(career.records.back(), "toys: 25 locked, 0 unlocked, 9 new; cars: 51 locked, 0 unlocked, 1 new");

    // A film with no trailer yet is still a good file: exit 0 and a single line, with no clip
    // lines.
    Outcome empty = Check("trailer", kvsave::EmptyTrailerFile(1));
    ASSERT_EQ(empty.status, 0) << empty.error;
    EXPECT_EQ(empty.records, std::vector<std::string>{"sLouisiana: no trailer yet (\"iiii\")"});
    // The used length counts the 8 bytes ahead of the stream, so a stream of 1000 prints as 1008.
    // The clip sizes add up to 4 * 196 + 200 = 984, so 16 bytes of the stream belong to no printed
    // clip size.
    Outcome trailer = Check("trailer", kvsave::TrailerFile(4, kvsave::TrailerStream(5, 1000)));
    ASSERT_EQ(trailer.status, 0) << trailer.error;
    EXPECT_EQ(trailer.records, (std::vector<std::string>{"sEgypt: 1008 bytes used of 107520, 5 clips (the film has 5 slots)",
                                                         "clip 1: 196 bytes", "clip 2: 196 bytes", "clip 3: 196 bytes",
                                                         "clip 4: 196 bytes", "clip 5: 200 bytes"}));

    kvsave::ConfigRecord c;
    // Only two bytes of the last field are given; the rest are zero, so it prints as 1234 followed
    // by twelve zeros.
    c.tables[0][0] = {"ALICE", "Rookie", 4700, {0x12, 0x34}};
    Outcome config = Check("config", kvsave::ConfigFile(c));
    ASSERT_EQ(config.status, 0) << config.error;
    ASSERT_EQ(config.records.size(), 9u + 16); // and the arena's tables
    EXPECT_EQ(config.records[0], "options: flags 0 1 0 1 1 0, volumes 0.70 1.00 1.00, vibration 0, screen 0 0, subtitles 0, camera 0");
    // rfind from position 0 can match only at the start, so this tests a prefix: the filled row
    // and the first empty one. The rest of the line is not compared.
    EXPECT_EQ(config.records[1].rfind("London: [ALICE, Rookie, $4700, 1234000000000000] [, , $0, ]", 0), 0u) << config.records[1];
    EXPECT_EQ(config.records[8], "course locks: tracks 0 0 0 0 0 0 0, auto tests 2 0 0 0 0, barrel chases 0 0 0");
}

TEST(CheckSaves, CareerValuesTheGameBoundsWhereItReadsThemAreLoaded) {
    // Each value the career check once refused, loaded as stored: an eight-character name keeps
    // seven; ranks, percentages, seconds, chase flags, clips and lock values past their usual
    // ranges are shown as they are.
    auto with = [](void (*change)(kvsave::CareerRecord&)) {
        // Each case starts from a fresh default record, so only the values its lambda sets differ.
        // The file is laid out after the change, not patched afterwards.
        kvsave::CareerRecord r;
        change(r);
        return kvsave::CareerFile(r);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t record; // 0 the name, 1-11 the percentages, 12 + i stunt i, 41-46 the clips, 47 the locks
        // The whole record must match. In the lock lines a changed value moves between groups
        // while the total stays: 25 + 9 toys become 25 + 8 + 1, and 51 + 1 cars become 50 + 1 + 1.
        const char* line;
    } cases[] = {
        {"a name of eight characters", kvsave::CareerFile({}, kvsave::CareerDamage::NameWithoutNul), 0,
         "name \"ABCDEFG\", level 0, mission 0, rank at start of film 0"},
        {"a rank at the start of a film of 9", with([](kvsave::CareerRecord& r) { r.rankAtStartOfFilm = 9; }), 0,
         "name \"PLAYER\", level 0, mission 0, rank at start of film 9"},
        {"a percentage of 5000 and one of -3",
         with([](kvsave::CareerRecord& r) { r.cityPercentages[0] = 5000, r.cityPercentages[1] = -3; }), 1,
         "London percentages: 5000 -3 0 0 0"},
        {"a stunt's rank of 6", kvsave::CareerFile({}, kvsave::CareerDamage::Rank6), 12 + 3, "stunt 3: 0%, 0.00 s left, chase 0, rank 6"},
        {"a stunt's seconds of -2 and chase flag of 7", with([](kvsave::CareerRecord& r) { r.stunts[5] = {50, -2.0f, 7, 1}; }),
         12 + 5, "stunt 5: 50%, -2.00 s left, chase 7, rank 1"},
        {"a clip no slot offers", with([](kvsave::CareerRecord& r) { r.clips[0] = 12345; }), 41, "London clips: 12345 2 1024 4096 64 2048"},
        {"a car's lock value of 3", kvsave::CareerFile({}, kvsave::CareerDamage::Lock3), 47,
         "toys: 25 locked, 0 unlocked, 9 new; cars: 50 locked, 0 unlocked, 1 new, 1 of other values"},
        {"a toy's lock value of 77", with([](kvsave::CareerRecord& r) { r.toyLocks[0] = 77; }), 47,
         "toys: 25 locked, 0 unlocked, 8 new, 1 of other values; cars: 51 locked, 0 unlocked, 1 new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Check("career", c.bytes);
        // A failed ASSERT ends the whole test, so later cases do not run; a wrong line at the
        // EXPECT below lets them go on.
        ASSERT_EQ(o.status, 0) << o.error;
        ASSERT_EQ(o.records.size(), 1u + 11 + 29 + 6 + 1);
        EXPECT_EQ(o.records[c.record], c.line);
    }
}

TEST(CheckSaves, DamagedFilesGiveTheReason) {
    struct Case {
        const char* format;
        std::vector<uint8_t> bytes;
        // Part of the error text, enough to tell which check refused the file. A row must
        // therefore pass whatever checks come before the one it names.
        const char* reason;
    } cases[] = {
        {"career", kvsave::CareerFile({}, kvsave::CareerDamage::Short), "not 1,064 bytes"},
        {"career", kvsave::CareerFile({}, kvsave::CareerDamage::SizeWord), "size word"},
        {"career", kvsave::CareerFile({}, kvsave::CareerDamage::FlippedByte), "checksum"},
        // The career hub walks the level list to the saved position: one outside it is never reached.
        {"career", kvsave::CareerFile({}, kvsave::CareerDamage::Level58), "level out of range"},
        {"career",
         [] {
             kvsave::CareerRecord r;
             // Level 1 is itself in range, so the refusal has to come from the mission number.
             r.level = 1;
             r.mission = 2;
             return kvsave::CareerFile(r);
         }(),
         "mission out of range"},
        {"trailer", kvsave::TrailerFile(0, kvsave::TrailerStream(6, 100), kvsave::TrailerDamage::UsedUnder8), "used length"},
        {"trailer", kvsave::TrailerFile(0, kvsave::TrailerStream(6, 100), kvsave::TrailerDamage::WrongSum), "checksum"},
        {"trailer", kvsave::TrailerFile(0, kvsave::TrailerStream(6, 100), kvsave::TrailerDamage::WrongFileSize), "no film's"},
        {"trailer", kvsave::EmptyTrailerFile(0, kvsave::TrailerDamage::WrongFileSize), "no film's"},
        {"config", kvsave::ConfigFile({}, kvsave::ConfigDamage::Long), "not 6,340 bytes"},
        {"config", kvsave::ConfigFile({}, kvsave::ConfigDamage::FlippedByte), "checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Outcome o = Check(c.format, c.bytes);
        // Exit 1 alone would not show that the intended check fired, so the reason is looked for
        // as well.
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.error.find(c.reason), std::string::npos) << o.error;
    }
}

} // namespace
