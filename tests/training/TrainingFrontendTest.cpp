// The front end's ways into training and the arena's tables: a test's button plays it when the
// disc holds it (recording on, the loop's exit reason) and is refused otherwise, its lock reply;
// the tables' courses stepped with wrapping, their names, and the rows a result fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "Frontend/FEArenaTables.h"
#include "Frontend/FECommands.h"
#include "Frontend/FEReply.h"
#include "Frontend/FEViewerState.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaGames.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/InitialiseState.h"
#include "Game/GameStateIds.h"
#include "Game/LevelList.h"
#include "Game/SaveGameFiles.h"
#include "SystemSupport.h"

namespace {

// Asks the table's handler for an item's text with message 128. The handler marks a text reply
// with 0xFFFE in data[0], and the characters are then read from FEReplyText() up to the zero.
// Anything else gives "<no text>", which matches none of the strings expected below. Each 16-bit
// character is cut to a char, so this suits plain Latin text only.
std::string Text(unsigned short id) {
    unsigned short data[4] = {};
    if (!HandleArenaTableItem(128, id, data) || data[0] != 0xFFFE) return "<no text>";
    std::string s;
    for (const unsigned short* p = FEReplyText(); *p; ++p) s += static_cast<char>(*p);
    return s;
}

// Turns a game path into the form the disc is built with: "levels\abc" becomes "LEVELS/ABC". The
// cast to unsigned char is needed because toupper is undefined for negative values.
std::string Archived(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

class TrainingFrontendTest : public ::testing::Test {
protected:
    // The level list, locks, scores and exit flags are globals shared by every test, so each test
    // starts from known values. Level 3 is the marker a refused choice must leave in place, and
    // recording starts off so that a test can see a button turn it on.
    void SetUp() override {
        kvtest::ResetConsole();
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(3);
        exitReason = 0;
        g_bRemoveGameState = 0;
        SetRecordReplayMode(0);
        agSetDefaultHighscores();
        agGetArenaGames() = CArenaGames();
    }
    // Puts the globals back for whatever test runs next; recording is left on here, unlike in
    // SetUp.
    void TearDown() override {
        kvtest::UnwindStates();
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
        exitReason = 0;
        g_bRemoveGameState = 0;
        SetRecordReplayMode(1);
        agSetDefaultHighscores();
        agGetArenaGames() = CArenaGames();
        SaveGameFiles = CSaveGameFiles();
    }
};

TEST_F(TrainingFrontendTest, ATestOnTheDiscIsPlayedThroughTheTrainingLoop) {
    // Speed test 1's level and mission on the disc; no precision or skill test.
    const int speed1 = gs_LevelList.GetMinigameSpeedLevel(0);
    // The list is moved to the speed test only to read its two file names, then set back to 3
    // before any button is pressed.
    gs_LevelList.SetLevel(speed1);
    const std::string level = Archived(std::string("levels\\") + gs_LevelList.GetLevelFilename());
    const std::string mission = Archived(std::string("stunts\\") + gs_LevelList.GetMissionFilename());
    gs_LevelList.SetLevel(3);
    // The files hold filler bytes, so a choice accepted here does not depend on valid level data.
    kvtest::TempDisc disc({{level, std::vector<uint8_t>(64, 1)}, {mission, std::vector<uint8_t>(64, 2)}});

    // A refused test still returns true, because the item was handled; the refusal shows only in
    // the unchanged list and exit flags.
    for (int missing : {int{FEI_TRAINING_PRECISION_1}, int{FEI_TRAINING_SKILL_1}, FEI_TRAINING_SPEED_1 + 1}) {
        EXPECT_TRUE(HandleTrainingItem(131, static_cast<unsigned short>(missing), nullptr));
        EXPECT_EQ(gs_LevelList.GetLevelIndex(), 3) << missing << ": refused, the list where it was";
        EXPECT_EQ(exitReason, 0);
        EXPECT_EQ(g_bRemoveGameState, 0);
    }
    // Speed test 1 is locked on a fresh card; as won, it starts.
    CArenaAccessStatus::setStatusStuntTrack(0, SA_ELS_Unlocked);
    EXPECT_TRUE(HandleTrainingItem(131, FEI_TRAINING_SPEED_1, nullptr));
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), speed1);
    EXPECT_EQ(gs_LevelList.GetMissionIndex(), 0);
    EXPECT_EQ(exitReason, FE_EXIT_PLAY_ARENA_GAME);
    EXPECT_TRUE(RecordReplay());
    EXPECT_NE(g_bRemoveGameState, 0);
    // The hub then starts the loop.
    EXPECT_EQ(RouteEndedState(GS_CFEViewerState, FE_EXIT_PLAY_ARENA_GAME).dwID, static_cast<DWORD>(GS_CInitTrainingGameState));
    // Played and left, the list still names the test: the same choice plays it again.
    exitReason = 0;
    // The flags and recording are cleared so that the second press must set them itself, while the
    // list stays on the speed test.
    g_bRemoveGameState = 0;
    SetRecordReplayMode(0);
    EXPECT_TRUE(HandleTrainingItem(131, FEI_TRAINING_SPEED_1, nullptr));
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), speed1);
    EXPECT_EQ(exitReason, FE_EXIT_PLAY_ARENA_GAME) << "the same test a second time";
    EXPECT_TRUE(RecordReplay());
    EXPECT_NE(g_bRemoveGameState, 0);
    // Ids just outside the training range return false, unlike a refused test.
    EXPECT_FALSE(HandleTrainingItem(131, FEI_TRAINING_PRECISION_1 - 1, nullptr));
    EXPECT_FALSE(HandleTrainingItem(131, FEI_TRAINING_LAST + 1, nullptr));
}

TEST_F(TrainingFrontendTest, ATestButtonIsDisabledWhileItsCourseIsLocked) {
    unsigned short data[4] = {};
    // Message 130 asks for a button's state, returned in data[2]: 4 when open, 2 when locked.
    ASSERT_TRUE(HandleTrainingItem(130, FEI_TRAINING_PRECISION_1, data));
    EXPECT_EQ(data[2], 4) << "the first auto test is open from the start";
    ASSERT_TRUE(HandleTrainingItem(130, FEI_TRAINING_SPEED_1 + 1, data));
    EXPECT_EQ(data[2], 2);
    // The second speed test follows stunt track lock 1, as the first follows lock 0.
    CArenaAccessStatus::setStatusStuntTrack(1, SA_ELS_Unlocked);
    ASSERT_TRUE(HandleTrainingItem(130, FEI_TRAINING_SPEED_1 + 1, data));
    EXPECT_EQ(data[2], 4);
}

TEST_F(TrainingFrontendTest, TheTablesStepTheirCoursesAndNameThem) {
    struct Step {
        unsigned short item;
        int table, course;
        const char* name;
    };
    // The rows depend on their order, since PREV and NEXT move from the course the row before
    // left. With five courses, PREV from 0 gives 4; with three it gives 2.
    const Step steps[] = {
        {FEI_ARENA_TABLE_SHOW_1 + 2, 3, 0, "LONDON"},
        {FEI_ARENA_TABLE_PREV, 3, 6, "ARENA"},     // wraps back over the seven race tracks
        {FEI_ARENA_TABLE_NEXT, 3, 0, "LONDON"},
        {FEI_ARENA_TABLE_NEXT, 3, 1, "LOUISIANA"},
        {FEI_ARENA_TABLE_SHOW_1 + 1, 2, 0, "Test 1"},
        {FEI_ARENA_TABLE_PREV, 2, 4, "Test 5"},
        {FEI_ARENA_TABLE_SHOW_1, 1, 0, "Test 1"},
        {FEI_ARENA_TABLE_PREV, 1, 2, "Test 3"},
        {FEI_ARENA_TABLE_NEXT, 1, 0, "Test 1"},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(HandleArenaTableItem(131, s.item, nullptr));
        EXPECT_EQ(currentArenaGameTable, s.table) << s.item;
        EXPECT_EQ(currentArenaGameMission, s.course) << s.item;
        EXPECT_EQ(Text(FEI_TEXT_ARENA_TABLE_NAME), s.name) << s.item;
        EXPECT_EQ(feGameTable.m_gameType, static_cast<unsigned>(s.table));
        EXPECT_EQ(feGameTable.m_course, static_cast<unsigned>(s.course));
    }
    // Table 1 is also the one the last step left showing.
    ShowArenaGameTable(7);
    EXPECT_EQ(currentArenaGameTable, 1) << "no such table";
}

TEST_F(TrainingFrontendTest, ARaceResultShowsUnderItsTablesName) {
    CArenaGames& games = agGetArenaGames();
    // At 50 frames a second, 3125 frames are 62.5 seconds.
    games.m_minigameStats.timeTaken = 3125; // 1'02"50
    games.m_raceTrack.currentGate = 7;
    CArenaGameTable result;
    result.Initalise(AG_RACE_TRACK, 0, true);
    result.AddScoreToScoreboard("KV");
    // The live game is cleared once the score is entered, so the rows below can only come from the
    // stored table.
    games = CArenaGames();

    HandleArenaTableItem(131, FEI_ARENA_TABLE_SHOW_1 + 2, nullptr);
    EXPECT_EQ(Text(FEI_TEXT_ARENA_TABLE_NAME), "LONDON");
    // A row takes four cells: name, time, gates and penalties. Cell 4 is therefore the second
    // row's name, still empty after one result.
    EXPECT_EQ(Text(FEI_TEXT_ARENA_ROW_0 + 0), "KV");
    EXPECT_EQ(Text(FEI_TEXT_ARENA_ROW_0 + 1), " 1'02\"50");
    EXPECT_EQ(Text(FEI_TEXT_ARENA_ROW_0 + 2), "7");
    EXPECT_EQ(Text(FEI_TEXT_ARENA_ROW_0 + 3), "--") << "no penalties on a race track";
    EXPECT_EQ(Text(FEI_TEXT_ARENA_ROW_0 + 4), "--");
    HandleArenaTableItem(131, FEI_ARENA_TABLE_NEXT, nullptr);
    EXPECT_EQ(Text(FEI_TEXT_ARENA_ROW_0 + 0), "--") << "Louisiana's table is empty";
}

} // namespace
