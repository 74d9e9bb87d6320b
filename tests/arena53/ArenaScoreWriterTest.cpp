// The save-file writer's arena high-score block against the game's own block loader: the
// writer's defaults are a fresh program's bytes, a filled block lands field by field in the
// game's tables and comes back from them byte for byte, and a name stored without its NUL is
// cut to seven characters by the game while the writer's reader shows what the card holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Arena/ArenaHighScores.h"
#include "saves/ArenaScoreBlock.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the buffer size from the game itself, so the writer's own size constant is tested against
// it and not assumed.
Bytes GameBlock() {
    Bytes b(static_cast<size_t>(agGetHighscoresSize()));
    agCopyHighscoresToBuffer(b.data());
    return b;
}

// The first test compares the live tables without loading anything, so it depends on this reset;
// the one afterwards removes the entries the other tests load.
class ArenaScoreWriter : public ::testing::Test {
protected:
    void SetUp() override { agSetDefaultHighscores(); }
    void TearDown() override { agSetDefaultHighscores(); }
};

TEST_F(ArenaScoreWriter, TheDefaultsAreAFreshProgramsBlock) {
    const Bytes written = kvsave::ArenaScoreBlock(kvsave::ArenaScores{});
    // Checks the length first, so a block of the wrong size is reported as such and not as a long
    // byte difference.
    ASSERT_EQ(written.size(), kvsave::kArenaScoreBlockSize);
    EXPECT_EQ(written, GameBlock());
}

TEST_F(ArenaScoreWriter, AFilledBlockLandsInTheGamesTablesAndComesBackByteForByte) {
    // Starts from the defaults and replaces seven entries. Both indexes count from zero, table
    // then rank, so raceTrack[3][1] is the second entry of track 4.
    kvsave::ArenaScores s;
    s.barrelChase[0][0] = {7, "UloA", 356, 3, 0};
    s.barrelChase[2][2] = {104, "SEVENCH", 1, -5, 0};  // a negative count in its signed byte
    s.raceTrack[3][1] = {110, "RACER", 4000, 12, 0};
    // The largest time a u32 holds, with a count too low for a signed byte, shows that race
    // entries keep all four time bytes and a 16-bit count.
    s.raceTrack[6][2] = {2, "X", 0xFFFFFFFFu, -300, 0};
    s.fastestLap[5] = {9, "LAPPER", 801, 0, 0};
    s.autoTest[4][0] = {112, "PRECISE", 2500, 6, 35};
    s.autoTest[1][2] = {1, "LONGNAMEHERE", 77, 1, -2}; // written as its first seven
    const Bytes written = kvsave::ArenaScoreBlock(s);
    ASSERT_EQ(agCopyBufferToHighscores(written.data()), 1012);

    // One shape for all four kinds of entry. The int fields are wide enough for the barrel's
    // signed byte and the 16-bit counts and penalties.
    struct Entry {
        u32 vehicle;
        std::string name;
        u32 time;
        int count, penalties;
    };
    // Callers pass 0 for a figure their kind lacks: penalties outside the auto tests, and the
    // count too for a fastest lap.
    auto got = [](const SScorePlayerInfo& p, u32 time, int count, int penalties) {
        return Entry{p.vehicleId, p.name.szName, time, count, penalties};
    };
    // These refer to the game's live tables, so they show what the load above put there; the cases
    // below then copy the figures out.
    const auto& barrel1 = agGetHSbarrelChase(0)->rRefScore(0);
    const auto& barrel3 = agGetHSbarrelChase(2)->rRefScore(2);
    const auto& race4 = agGetHSraceTrack(3)->rRefScore(1);
    const auto& race7 = agGetHSraceTrack(6)->rRefScore(2);
    const auto& lap6 = *agGetHSraceTrackFastLap(5);
    const auto& auto5 = agGetHSautoTest(4)->rRefScore(0);
    const auto& auto2 = agGetHSautoTest(1)->rRefScore(2);
    const struct {
        const char* what;
        Entry game, expected;
    } cases[] = {
        {"barrel chase 1, first", got(barrel1.player, barrel1.rank.raceTime, barrel1.rank.tokensHit, 0), {7, "UloA", 356, 3, 0}},
        {"barrel chase 3, third", got(barrel3.player, barrel3.rank.raceTime, barrel3.rank.tokensHit, 0), {104, "SEVENCH", 1, -5, 0}},
        {"race track 4, second", got(race4.player, race4.rank.raceTime, race4.rank.gatesPassed, 0), {110, "RACER", 4000, 12, 0}},
        {"race track 7, third", got(race7.player, race7.rank.raceTime, race7.rank.gatesPassed, 0), {2, "X", 0xFFFFFFFFu, -300, 0}},
        {"fastest lap 6", got(lap6.player, lap6.rank.lapTime, 0, 0), {9, "LAPPER", 801, 0, 0}},
        {"auto test 5, first", got(auto5.player, auto5.rank.raceTime, auto5.rank.gatesPassed, auto5.rank.penaltiesAwarded),
         {112, "PRECISE", 2500, 6, 35}},
        {"auto test 2, third", got(auto2.player, auto2.rank.raceTime, auto2.rank.gatesPassed, auto2.rank.penaltiesAwarded),
         {1, "LONGNAM", 77, 1, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.game.vehicle, c.expected.vehicle);
        EXPECT_EQ(c.game.name, c.expected.name);
        EXPECT_EQ(c.game.time, c.expected.time);
        EXPECT_EQ(c.game.count, c.expected.count);
        EXPECT_EQ(c.game.penalties, c.expected.penalties);
    }
    // An untouched entry keeps its default.
    EXPECT_EQ(agGetHSraceTrack(0)->rRefScore(2).player.vehicleId, 2u);

    // The load ends each name at seven characters, but the writer had already cut LONGNAMEHERE to
    // LONGNAM, so nothing changes on the way through the game.
    EXPECT_EQ(GameBlock(), written);
    // The result converts to false when the block is refused, so it is asserted before it is
    // dereferenced.
    const auto read = kvsave::ReadArenaScoreBlock(written.data(), written.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->autoTest[1][2].name, "LONGNAM");
    EXPECT_EQ(read->barrelChase[2][2].count, -5);
    EXPECT_EQ(read->raceTrack[6][2].count, -300);
    EXPECT_EQ(read->autoTest[4][0].penalties, 35);
    // Writing the read scores again covers the entries and fields not checked one by one above.
    EXPECT_EQ(kvsave::ArenaScoreBlock(*read), written);
}

// The same eight stored letters, ABCDEFGH, give seven in the game, which needs the last byte for
// its NUL, and eight in the reader.
TEST_F(ArenaScoreWriter, ANameWithoutItsNulIsCutByTheGameAndShownWholeByTheReader) {
    const Bytes damaged = kvsave::ArenaScoreBlock(kvsave::ArenaScores{}, kvsave::ArenaScoreDamage::NameWithoutNul);
    agCopyBufferToHighscores(damaged.data());
    EXPECT_STREQ(agGetHSbarrelChase(0)->rRefScore(0).player.name.szName, "ABCDEFG");
    const auto read = kvsave::ReadArenaScoreBlock(damaged.data(), damaged.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->barrelChase[0][0].name, "ABCDEFGH");

    // The reader accepts neither a block that is too short nor one that is too long; the printed
    // size tells which of the two failed.
    for (auto damage : {kvsave::ArenaScoreDamage::Short, kvsave::ArenaScoreDamage::Long}) {
        const Bytes wrong = kvsave::ArenaScoreBlock(kvsave::ArenaScores{}, damage);
        EXPECT_FALSE(kvsave::ReadArenaScoreBlock(wrong.data(), wrong.size())) << wrong.size();
    }
}

} // namespace
