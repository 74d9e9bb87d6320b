// The arena mini-game results table: the place a new result earns against the compare order, the
// rows as text, the extra line for each game, the lap record, name entry with its refused letters
// and sounds, the blink, and the next course opening only for a run with a time.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaGames.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/ArenaGameTable.h"
#include "Game/SaveGameFiles.h"
#include "System/Heap/Heap.h"
#include "System/SystemUtilities.h"
#include "sound/SoundProbe.h"

namespace {

void PutEntry(unsigned type, unsigned course, int i, const char* name, u32 frames, int count, int pens = 0) {
    SScorePlayerInfo player = {};
    std::strncpy(player.name.szName, name, 7);
    switch (type) {
    case AG_BARREL_CHASE: agGetHSbarrelChase(course)->rScore(i) = {player, {frames, static_cast<s8>(count), {}}}; break;
    case AG_RACE_TRACK: agGetHSraceTrack(course)->rScore(i) = {player, {frames, static_cast<s16>(count), {}}}; break;
    case AG_AUTO_TEST:
        agGetHSautoTest(course)->rScore(i) = {player, {frames, static_cast<s16>(count), static_cast<s16>(pens)}};
        break;
    default: break;
    }
}

// The running game's result as the mini-game left it.
struct Result {
    unsigned type, course;
    u32 frames;
    u32 barrels = 0, gates = 0, penalties = 0, fastLap = 0;
};
void SetResult(const Result& r) {
    CArenaGames& g = agGetArenaGames();
    g = CArenaGames();
    g.m_gameType = static_cast<EMS_MissionSubType>(r.type);
    g.m_mission = r.course;
    g.m_minigameStats = {r.frames != 0, r.frames};
    g.m_barrelHunt.barrelsHit = r.barrels;
    g.m_autoTest.currentGate = r.type == AG_AUTO_TEST ? r.gates : 0;
    g.m_raceTrack.currentGate = r.type == AG_RACE_TRACK ? r.gates : 0;
    g.m_autoTest.penalties = r.penalties;
    g.m_raceTrack.fastLapTime = r.fastLap;
}

class ArenaTable : public ::testing::Test {
protected:
    void SetUp() override {
        agSetDefaultHighscores();
        agGetArenaGames() = CArenaGames();
        SaveGameFiles = CSaveGameFiles();
        if (!heap) HeapInit(); // the sound driver lives in the game heap
        m_pSound = std::make_unique<kvtest::SoundProbe>();
        table = CArenaGameTable();
    }
    void TearDown() override { m_pSound.reset(); }
    // The front end's sounds the table played since the last look.
    static std::vector<int> Sounds() { return kvtest::SoundProbe::TakePlayed(); }
    CArenaGameTable table;
    std::unique_ptr<kvtest::SoundProbe> m_pSound;
};

TEST_F(ArenaTable, EqualToSecondButBetterThanThirdTakesTheThirdRow) {
    PutEntry(AG_RACE_TRACK, 2, 0, "AAA", 3000, 10);
    PutEntry(AG_RACE_TRACK, 2, 1, "BBB", 3500, 10);
    PutEntry(AG_RACE_TRACK, 2, 2, "CCC", 3600, 10);
    SetResult({AG_RACE_TRACK, 2, 3500, 0, 10}); // a race's result stores the race's own gate count
    table.Initalise(AG_RACE_TRACK, 2, true);
    EXPECT_EQ(table.m_isScoreEligible, 2);
    table.AddScoreToScoreboard("NEW");
    table.SetupTableData();
    EXPECT_STREQ(table.GetName(0), "AAA");
    EXPECT_STREQ(table.GetName(1), "BBB");
    EXPECT_STREQ(table.GetName(2), "NEW");
    EXPECT_STREQ(table.GetTime(2), " 1'10\"00");
    EXPECT_STREQ(table.GetGates(2), "10");
    EXPECT_STREQ(table.GetPens(2), "--");
    EXPECT_STREQ(agGetDefaultHighScoreName()->szName, "NEW");
    EXPECT_STREQ(table.GetScoreInfo(), "Your Time  1'10\"00\n");
}

TEST_F(ArenaTable, LapRecordAndNoPlace) {
    PutEntry(AG_RACE_TRACK, 0, 0, "AAA", 100, 10);
    PutEntry(AG_RACE_TRACK, 0, 1, "BBB", 200, 10);
    PutEntry(AG_RACE_TRACK, 0, 2, "CCC", 300, 10);
    SetResult({AG_RACE_TRACK, 0, 400, 0, 10, 0, 900});
    table.Initalise(AG_RACE_TRACK, 0, true);
    EXPECT_EQ(table.m_isScoreEligible, -1);
    EXPECT_TRUE(table.m_bIsLapEligible); // the lap record holds no time
    table.AddScoreToScoreboard("LAPPER");
    EXPECT_EQ(agGetHSraceTrackFastLap(0)->rank.lapTime, 900u);
    EXPECT_STREQ(agGetHSraceTrackFastLap(0)->player.name.szName, "LAPPER");
    agGetArenaGames().m_raceTrack.fastLapTime = 950;
    table.Initalise(AG_RACE_TRACK, 0, true);
    EXPECT_FALSE(table.m_bIsLapEligible);
    EXPECT_FALSE(table.m_miniGameUnlocked); // the race track opens nothing
}

TEST_F(ArenaTable, AutoTestLinesAndTheNextCourse) {
    SetResult({AG_AUTO_TEST, 1, 3025, 0, 12, 3});
    table.Initalise(AG_AUTO_TEST, 1, true);
    EXPECT_STREQ(table.GetScoreInfo(), "Your Time  1'00\"50 (+3\") =  1'03\"50\n");
    EXPECT_TRUE(table.m_miniGameUnlocked);
    EXPECT_EQ(SaveGameFiles.m_aAutoTestGameLockStatus[2], static_cast<u32>(SA_ELS_Newly_Unlocked));
    EXPECT_EQ(table.m_isScoreEligible, 0);
    table.AddScoreToScoreboard("PREC");
    table.SetupTableData();
    EXPECT_STREQ(table.GetTime(0), " 1'03\"50"); // penalty frames added
    EXPECT_STREQ(table.GetPens(0), "3");
    // A failed test: no time, the line says so, and no course opens.
    SetResult({AG_AUTO_TEST, 2, 0, 0, 4, 5});
    table.Initalise(AG_AUTO_TEST, 2, true);
    EXPECT_STREQ(table.GetScoreInfo(), "Failed (+5\")");
    EXPECT_FALSE(table.m_miniGameUnlocked);
    EXPECT_EQ(SaveGameFiles.m_aAutoTestGameLockStatus[3], static_cast<u32>(SA_ELS_Locked));
    // The last auto test opens nothing further.
    SetResult({AG_AUTO_TEST, 4, 1000, 0, 4, 0});
    table.Initalise(AG_AUTO_TEST, 4, true);
    EXPECT_FALSE(table.m_miniGameUnlocked);
}

TEST_F(ArenaTable, RowsWithoutACountAndSignedBarrels) {
    PutEntry(AG_BARREL_CHASE, 0, 0, "NEG", 500, -3);
    SetResult({AG_BARREL_CHASE, 0, 0, 2});
    table.Initalise(AG_BARREL_CHASE, 0, false);
    EXPECT_STREQ(table.GetGates(0), "-3");
    for (int i = 1; i < 3; ++i) {
        EXPECT_STREQ(table.GetName(i), "--");
        EXPECT_STREQ(table.GetTime(i), "--");
        EXPECT_STREQ(table.GetGates(i), "--");
        EXPECT_STREQ(table.GetPens(i), "--");
    }
}

TEST_F(ArenaTable, NameEntry) {
    for (char c : std::string("*?/_|}{@")) EXPECT_FALSE(CArenaGameTable::CheckLetter(c)) << c;
    EXPECT_FALSE(CArenaGameTable::CheckLetter('\n'));
    EXPECT_FALSE(CArenaGameTable::CheckLetter(static_cast<char>(200)));
    EXPECT_TRUE(CArenaGameTable::CheckLetter('A'));
    EXPECT_TRUE(CArenaGameTable::CheckLetter(' '));
    table.Initalise(AG_BARREL_CHASE, 0, false);
    EXPECT_STREQ(table.m_newName, "Ulo");
    table.m_newName[0] = 0;
    table.m_currentLetter = '>';
    table.NextLetter(); // '?' and '@' are refused
    EXPECT_EQ(table.m_currentLetter, 'A');
    table.PrevLetter();
    EXPECT_EQ(table.m_currentLetter, '>');
    for (int i = 0; i < 6; ++i) table.AddLetterToName();
    EXPECT_STREQ(table.m_newName, ">>>>>>");
    kvtest::SoundProbe::Clear();
    table.AddLetterToName();
    EXPECT_STREQ(table.m_newName, ">>>>>>");
    EXPECT_EQ(Sounds(), std::vector<int>{0});
    // Blink: the offered letter for the first 12 of every 24 calls.
    int shown = 0;
    for (int i = 0; i < 24; ++i) shown += std::strlen(table.GetNewName()) == 7;
    EXPECT_EQ(shown, 12);
    for (int i = 0; i < 6; ++i) table.DelLetterFromName();
    kvtest::SoundProbe::Clear();
    table.DelLetterFromName();
    EXPECT_EQ(Sounds(), std::vector<int>{0});
}

} // namespace
