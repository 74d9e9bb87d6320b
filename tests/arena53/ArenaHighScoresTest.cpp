// The arena's high-score tables: the 1,012-byte block (a fresh program's bytes, a filled block
// back byte for byte, names from the card without their NUL), the rank order of each game, which
// entries count as filled, the offered name, and a table's place and insertion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/Arena/ArenaHighScores.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The top byte is widened before its shift because a uint8_t promotes to int, where 0x80 or more
// shifted by 24 would reach the sign bit. Bytes CC BB AA 99 read as 0x99AABBCC.
u32 Word(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24; }

// Returns the live tables as bytes. The size check is an EXPECT because gtest's ASSERT macros
// return void and cannot be used in a function that returns a value.
Bytes HighScoresBlock() {
    Bytes b(static_cast<size_t>(agGetHighscoresSize()));
    EXPECT_EQ(agCopyHighscoresToBuffer(b.data()), 1012);
    return b;
}

// The tables outlive a single test, so the defaults are restored on both sides: each test starts
// from them, and none leaves its entries to whatever runs next.
class HighScores : public ::testing::Test {
protected:
    void SetUp() override { agSetDefaultHighscores(); }
    void TearDown() override { agSetDefaultHighscores(); }
};

TEST_F(HighScores, AFreshProgramsBlockHoldsOnlyTheVehicleIds) {
    ASSERT_EQ(agGetHighscoresSize(), 1012);
    Bytes expected(1012, 0);
    auto put = [&](size_t at, u32 v) { std::memcpy(expected.data() + at, &v, 4); };
    // Three barrel chases of three 20-byte entries fill bytes 0 to 179. The vehicle id opens an
    // entry, so chase 2, rank 1 puts its 2 at (2 * 3 + 1) * 20 = 140.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) put((c * 3 + i) * 20, std::vector<u32>{1, 2, 0}[i]);
    for (int c = 0; c < 7; ++c)
        for (int i = 0; i < 3; ++i) put(180 + (c * 3 + i) * 20, std::vector<u32>{1, 0, 2}[i]);
    // Fastest laps hold one 16-byte entry per track, seven in all, which moves the auto tests to
    // 600 + 7 * 16 = 712.
    for (int c = 0; c < 7; ++c) put(600 + c * 16, std::vector<u32>{0, 2, 1, 0, 1, 2, 0}[c]);
    for (int c = 0; c < 5; ++c)
        for (int i = 0; i < 3; ++i) put(712 + (c * 3 + i) * 20, std::vector<u32>{1, 0, 2}[i]);
    // Comparing the whole block also proves that each default name, time and count is zero.
    EXPECT_EQ(HighScoresBlock(), expected);
    EXPECT_STREQ(agGetDefaultHighScoreName()->szName, "Ulo");
}

TEST_F(HighScores, EveryFieldLandsAtItsOffsetAndAFilledBlockComesBackByteForByte) {
    // Four different bytes in the id, as in the times below, make a swapped byte order visible.
    SScorePlayerInfo who = {0x01020304, {{'A', 'B', 'C', 0, 0, 0, 0, 0}}};
    agGetHSbarrelChase(2)->rScore(1) = {who, {0x11223344, -3, {7, 8, 9}}};
    agGetHSraceTrack(6)->rScore(2) = {who, {0x55667788, -2, {5, 6}}};
    *agGetHSraceTrackFastLap(4) = {who, {0x99AABBCC}};
    agGetHSautoTest(3)->rScore(0) = {who, {0x0A0B0C0D, 300, -1}};
    Bytes b = HighScoresBlock();
    // These come to 140, 580, 664 and 892. Inside an entry the id is at 0, the name at 4 and the
    // rank at 12.
    const size_t barrel = (2 * 3 + 1) * 20, race = 180 + (6 * 3 + 2) * 20, lap = 600 + 4 * 16, autoTest = 712 + 3 * 3 * 20;
    for (size_t at : {barrel, race, lap, autoTest}) {
        EXPECT_EQ(Word(b, at), 0x01020304u) << at;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at + 4])), "ABC") << at;
    }
    // The barrel count is one signed byte, so -3 is FD and three reserved bytes follow. A race
    // count takes two, so -2 is FE FF and only two reserved bytes are left.
    EXPECT_EQ(Bytes(b.begin() + barrel + 12, b.begin() + barrel + 20), (Bytes{0x44, 0x33, 0x22, 0x11, 0xFD, 7, 8, 9}));
    EXPECT_EQ(Bytes(b.begin() + race + 12, b.begin() + race + 20), (Bytes{0x88, 0x77, 0x66, 0x55, 0xFE, 0xFF, 5, 6}));
    EXPECT_EQ(Word(b, lap + 12), 0x99AABBCCu);
    EXPECT_EQ(Bytes(b.begin() + autoTest + 12, b.begin() + autoTest + 20), (Bytes{0x0D, 0x0C, 0x0B, 0x0A, 0x2C, 0x01, 0xFF, 0xFF}));

    // Every byte that is not a name's last comes back as it was, reserved bytes too.
    Bytes filled(1012);
    // 13 is odd, so the pattern repeats only after 256 bytes, and a field that moved by a few
    // bytes would not match.
    for (size_t i = 0; i < filled.size(); ++i) filled[i] = static_cast<uint8_t>(i * 13 + 5);
    // Steps by entry size, 16 within the laps and 20 elsewhere, and zeroes the last name byte.
    // Loading forces that byte to NUL, so any other value would break the comparison below.
    for (size_t at = 0; at < filled.size(); at += at >= 600 && at < 712 ? 16 : 20) filled[at + 11] = 0;
    EXPECT_EQ(agCopyBufferToHighscores(filled.data()), 1012);
    EXPECT_EQ(HighScoresBlock(), filled);
    // The block's last two bytes, 4F and 5C in this pattern, must read as 0x5C4F through the last
    // auto test's third entry.
    EXPECT_EQ(agGetHSautoTest(4)->rRefScore(2).rank.penaltiesAwarded,
              static_cast<s16>(filled[1010] | filled[1011] << 8));
}

TEST_F(HighScores, ANameFromTheCardWithoutItsEndIsCutAtSevenCharacters) {
    Bytes card = HighScoresBlock();
    // Fills all eight name bytes of each entry, leaving no NUL for the loader to find.
    for (size_t at = 0; at < card.size(); at += at >= 600 && at < 712 ? 16 : 20) std::memset(&card[at + 4], 'Z', 8);
    agCopyBufferToHighscores(card.data());
    EXPECT_STREQ(agGetHSbarrelChase(0)->rRefScore(0).player.name.szName, "ZZZZZZZ");
    EXPECT_STREQ(agGetHSraceTrack(6)->rRefScore(2).player.name.szName, "ZZZZZZZ");
    EXPECT_STREQ(agGetHSraceTrackFastLap(6)->player.name.szName, "ZZZZZZZ");
    EXPECT_STREQ(agGetHSautoTest(4)->rRefScore(2).player.name.szName, "ZZZZZZZ");
}

TEST(HighScoreOrder, TimesRankFirstThenCountsThenPenalties) {
    struct Case {
        // The auto test rank has the figures of the other two plus penalties, so one struct can
        // feed all three compares.
        SAutoTestScoreRank a, b;
        int barrel, race, autoTest; // the three compares of the same figures
    };
    // A result of 1 puts a above b, -1 puts it below and 0 is a tie. A time of 0 marks a failed
    // run, so it must not count as the fastest.
    const Case cases[] = {
        {{100, 3, 0}, {100, 2, 0}, 1, 1, 1},    // equal times: more first
        {{999, 1, 0}, {0, 9, 0}, 1, 1, 1},      // any time before a failed run
        {{0, 9, 0}, {999, 1, 0}, -1, -1, -1},
        {{0, 4, 0}, {0, 3, 0}, 1, 1, 1},        // failed runs by how far they got
        {{200, 3, 0}, {100, 3, 0}, -1, -1, -1}, // faster first
        {{100, 3, 1}, {100, 3, 2}, 0, 0, 1},    // fewer penalties first (auto test only)
        {{100, 3, 1}, {100, 3, 1}, 0, 0, 0},    // a full tie
        {{0, 0, 0}, {0, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.raceTime) + " vs " + std::to_string(c.b.raceTime));
        // The count narrows to the signed byte a barrel rank stores; brace initialisation would
        // refuse the s16 without the cast.
        const SBarrelChaseScoreRank ba{c.a.raceTime, static_cast<s8>(c.a.gatesPassed), {}};
        const SBarrelChaseScoreRank bb{c.b.raceTime, static_cast<s8>(c.b.gatesPassed), {}};
        const SRaceTrackScoreRank ra{c.a.raceTime, c.a.gatesPassed, {}}, rb{c.b.raceTime, c.b.gatesPassed, {}};
        EXPECT_EQ(barrelChaseScoreCompare(ba, bb), c.barrel);
        EXPECT_EQ(raceTrackScoreCompare(ra, rb), c.race);
        EXPECT_EQ(autoTestScoreCompare(c.a, c.b), c.autoTest);
    }
    // A non-zero count is what makes an entry filled, even a negative one. A time or penalties
    // alone do not.
    EXPECT_FALSE(barrelChaseScoreValidate({500, 0, {}}));
    EXPECT_TRUE(barrelChaseScoreValidate({0, -1, {}}));
    EXPECT_FALSE(raceTrackScoreValidate({500, 0, {}}));
    EXPECT_TRUE(autoTestScoreValidate({0, 1, 0}));
    EXPECT_FALSE(autoTestScoreValidate({100, 0, 4}));
}

// B enters first, A goes above it and C takes third. D ties with B at 3500, lands below it and
// pushes C out. E is slower than all three, and F's zero time is a failed run, so both get -1.
TEST_F(HighScores, ARunTakesItsPlaceBelowEqualsAndTheLastFallsOff) {
    CRaceTrackHighScores* t = agGetHSraceTrack(3);
    EXPECT_FALSE(t->isScoreValid(0)) << "a default entry is not shown";
    SScorePlayerInfo who = {5, {}};
    const struct {
        const char* name;
        u32 time;
        int place;
    } runs[] = {{"B", 3500, 0}, {"A", 3000, 0}, {"C", 3600, 2}, {"D", 3500, 2}, {"E", 4000, -1}, {"F", 0, -1}};
    for (const auto& r : runs) {
        agSetHighScoreName(&who.name, r.name);
        // Each run has the same count of 8, so the time alone decides its place.
        EXPECT_EQ(t->tryAddingScore(who, {r.time, 8, {}}), r.place) << r.name;
    }
    std::string order;
    for (int i = 0; i < 3; ++i) order += t->rRefScore(i).player.name.szName;
    EXPECT_EQ(order, "ABD");
    EXPECT_TRUE(t->isScoreValid(2));
    EXPECT_FALSE(t->isScoreValid(3));
    // Each getter returns null for the first index past its tables: 7 race tracks, 3 barrel
    // chases, 5 auto tests and 7 laps.
    EXPECT_EQ(agGetHSraceTrack(7), nullptr);
    EXPECT_EQ(agGetHSbarrelChase(3), nullptr);
    EXPECT_EQ(agGetHSautoTest(5), nullptr);
    EXPECT_EQ(agGetHSraceTrackFastLap(7), nullptr);
}

TEST_F(HighScores, ALongNameIsKeptAsItsFirstSevenAndOfferedNext) {
    SHighScoreName entry;
    // Non-zero filler shows whether setting a name writes all eight bytes or leaves old ones
    // behind.
    std::memset(&entry, 0x7F, sizeof entry);
    agSetHighScoreName(&entry, "ABCDEFGHIJ");
    // The explicit length of 8 brings the NUL into the comparison; a plain C string would stop
    // before it.
    EXPECT_EQ(std::string(entry.szName, 8), std::string("ABCDEFG\0", 8));
    EXPECT_EQ(std::string(agGetDefaultHighScoreName()->szName, 8), std::string("ABCDEFG\0", 8));
    agSetHighScoreName(&entry, "KV");
    EXPECT_EQ(std::string(entry.szName, 8), std::string("KV\0\0\0\0\0\0", 8));
}

} // namespace
