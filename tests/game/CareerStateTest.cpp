// The career hub: what each mode prepares and requests, the routing table, the next-stunt rule,
// and seeks that stop on a damaged saved position.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Frontend/FEViewerState.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Career.h"
#include "Game/CareerState.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/LevelList.h"
#include "Game/Savers.h"
#include "SystemSupport.h"

namespace {

// Drives the career hub in two ways and reads its decisions from globals. The first tests push the
// hub on the state stack in mode 1 (new), 2 (continue) or 3 (a chosen stunt) and check the state
// it requests, the career record, the rank and the level list. The routing test calls OnFocusState
// on a hub that is not on the stack, as if another state had just ended. Requests are read from
// the pending state and its parameter, and are not carried out. Unwinding the stack ends the hub,
// which rewinds the level list, so a test sets its level again before the next start.
class CareerStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Unwinding comes first because a hub that ends writes the level list and the career mode
        // itself.
        kvtest::UnwindStates();
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
        Career = CCareer();
        g_careerSaver.careerInfo = MUEntry{};
        // No test expects 5, so a hub that fails to set the rank is noticed.
        CScoringState::iPlayerRankAtStartOfFilm = 5;
    }
    void TearDown() override {
        kvtest::UnwindStates();
        // SetUp doubles as the clean-up; the entered name is cleared separately because SetUp does
        // not touch it.
        SetUp();
        playerName[0] = '\0';
    }
    // Pushes the hub in `mode`; returns the id it requested.
    static DWORD Start(DWORD mode) {
        SetGameState(GS_CCareerState, nullptr, mode);
        // Clears the request for the hub itself, so the value read after AddGameState is what the
        // hub asked for while starting.
        gs_dwPendingGameState = 0;
        g_pSystem->AddGameState(GS_CCareerState);
        DWORD requested = gs_dwPendingGameState;
        return requested;
    }
};

TEST_F(CareerStateTest, EachModePreparesTheRecordAndTheList) {
    // Continue: exactly the saved position, the rank at the start of the film from the career.
    Career.LevelNum = 16;
    Career.MissionNum = 1;
    Career.PlayerRankAtStartOfFilm = 3;
    EXPECT_EQ(Start(2), GS_MoviePlayerState);
    EXPECT_EQ(gs_dwStateParam, 0u) << "movie id 0";
    EXPECT_EQ(CareerMode, 2u);
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 16);
    EXPECT_EQ(gs_LevelList.GetMissionIndex(), 1);
    EXPECT_EQ(CScoringState::iPlayerRankAtStartOfFilm, 3u);
    kvtest::UnwindStates();
    EXPECT_EQ(CareerMode, 0u) << "ending rewinds and leaves the career";
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 0);
    EXPECT_EQ(gs_LevelList.GetMissionIndex(), 0);

    // New: defaults, the entered name, rewound.
    // The name entry's cursor is on a letter: the career gets the accepted name without it.
    std::snprintf(playerName, sizeof playerName, "BOB");
    currentNameLetter = 'X';
    flashValue = 0;
    // The list on level 7 and the record on level 9 are leftovers that a new career must
    // overwrite: both are expected at 0.
    gs_LevelList.SetLevel(7);
    Career.LevelNum = 9;
    EXPECT_EQ(Start(1), GS_MoviePlayerState);
    EXPECT_STREQ(Career.PlayerName, "BOB");
    EXPECT_EQ(Career.LevelNum, 0);
    EXPECT_EQ(CScoringState::iPlayerRankAtStartOfFilm, 0u);
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 0);
    kvtest::UnwindStates();

    // A chosen stunt: loads the level at once.
    gs_LevelList.SetLevel(2);
    // Unlike modes 1 and 2, a chosen stunt asks for no movie first.
    EXPECT_EQ(Start(3), GS_CLoadLevelState);
    EXPECT_EQ(CareerMode, 3u);
    EXPECT_EQ(CScoringState::iPlayerRankAtStartOfFilm, 0u);
}

TEST_F(CareerStateTest, AChosenStuntThatIsTheCareersNextOneContinuesIt) {
    // The record and the list both stand on level 2, mission 0, yet a match alone does not
    // continue the career: the saver's entry must also name one.
    Career.LevelNum = 2;
    Career.MissionNum = 0;
    Career.PlayerRankAtStartOfFilm = 2;
    gs_LevelList.SetLevel(2);
    EXPECT_EQ(Start(3), GS_CLoadLevelState);
    EXPECT_EQ(CareerMode, 3u) << "no career made or loaded in this run";
    kvtest::UnwindStates();

    // With a file name in the saver's entry, the same choice turns mode 3 into mode 2, and the
    // rank comes from the record (2) instead of starting at 0.
    std::strcpy(g_careerSaver.careerInfo.filename, "Career");
    gs_LevelList.SetLevel(2);
    EXPECT_EQ(Start(3), GS_CLoadLevelState);
    EXPECT_EQ(CareerMode, 2u);
    EXPECT_EQ(CScoringState::iPlayerRankAtStartOfFilm, 2u);
    kvtest::UnwindStates();

    // The career stands on level 2, so level 3 is no match and the mode stays 3 even with a career
    // loaded.
    gs_LevelList.SetLevel(3);
    EXPECT_EQ(Start(3), GS_CLoadLevelState);
    EXPECT_EQ(CareerMode, 3u) << "another stunt of the film list";
}

TEST_F(CareerStateTest, ADamagedSavedPositionStopsTheSeek) {
    Career.LevelNum = 80;
    Career.MissionNum = 9;
    // Starting on 4 rather than 0 tells a list left alone from one that was rewound.
    gs_LevelList.SetLevel(4);
    EXPECT_EQ(Start(2), GS_MoviePlayerState);
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 4) << "left where it was";
    kvtest::UnwindStates();
    Career.LevelNum = 3;
    // The seek stops partway here: level 3 is reached, but mission 4 does not exist there, so the
    // mission stays at 0.
    Career.MissionNum = 4; // level 3 has one mission
    EXPECT_EQ(Start(2), GS_MoviePlayerState);
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 3);
    EXPECT_EQ(gs_LevelList.GetMissionIndex(), 0);
}

TEST_F(CareerStateTest, RoutingOfEveryEndedState) {
    // The ended state and its code go to OnFocusState; the rest is what must follow. A row either
    // requests a next state with a parameter or ends the hub.
    struct Case {
        DWORD ended, code;
        int level; // the current level before the row runs
        DWORD next, param;
        bool ends;
        int levelAfter;
    };
    // A code has meaning only together with its state: 2 from the fly-by plays the fly-by again,
    // while 2 from the career play asks for movie 20. A state the hub does not know, such as
    // 0x1234, ends it.
    const Case cases[] = {
        {GS_CFEViewerState, 0, 29, GS_CLoadLevelState, 0, false, 0}, // the arena level is rewound first
        {GS_CFEViewerState, 4, 2, GS_CLoadLevelState, 0, false, 2},
        {GS_CLoadLevelState, 0, 2, GS_CLoadFlyby, 0, false, 2},
        {GS_CLoadLevelState, 0, 30, GS_CLoadMission, 0, false, 30}, // no fly-by
        {GS_CLoadFlyby, 1, 2, GS_CFlybyState, 0, false, 2},
        {GS_CLoadFlyby, 0, 2, GS_CLoadMission, 0, false, 2},
        {GS_CFlybyState, 2, 2, GS_CFlybyState, 0, false, 2},
        {GS_CFlybyState, 3, 2, 0, 0, true, 2},
        {GS_CFlybyState, 0, 2, GS_CLoadMission, 0, false, 2},
        {GS_CFlybyState, 1, 2, GS_CLoadMission, 0, false, 2},
        {GS_CFlybyState, 4, 2, GS_CLoadMission, 0, false, 2},
        {GS_CLoadMission, 0, 2, GS_CCareerGameState, 0, false, 2},
        {GS_CCareerGameState, 2, 2, GS_MoviePlayerState, 20, false, 2},
        {GS_CCareerGameState, 0, 3, GS_CLoadLevelState, 0, false, 3}, // the next stunt
        {GS_CCareerGameState, 1, 2, 0, 0, true, 2},
        {GS_CCareerGameState, 3, 2, 0, 0, true, 2},
        {GS_CTrailerState, 5, 2, GS_MoviePlayerState, 0, false, 2},
        {GS_MoviePlayerState, 0, 2, 0, 0, true, 2},
        {GS_CScoringState, 1, 2, 0, 0, true, 2},
        {0x1234, 0, 2, 0, 0, true, 2},
    };
    CCareerState state;
    for (const Case& c : cases) {
        gs_LevelList.SetLevel(c.level);
        // Both globals are cleared for each row, or a request left by the row before could pass
        // for this one's.
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
        state.OnFocusState(c.ended, c.code);
        SCOPED_TRACE(c.ended);
        EXPECT_EQ(gs_dwPendingGameState, c.next);
        // A row that ends the hub requests nothing, so the parameter may still hold an older value
        // and is not checked.
        if (!c.ends) {
            EXPECT_EQ(gs_dwStateParam, c.param);
        }
        EXPECT_EQ(g_bRemoveGameState != 0, c.ends);
        EXPECT_EQ(gs_LevelList.GetLevelIndex(), c.levelAfter);
    }
    // A replay loaded from the card skips the level's fly-by.
    gs_LevelList.SetLevel(2);
    gs_dwPendingGameState = 0;
    // Mode 0 is a replay and 1 a live run. The table's third row makes the same call live and gets
    // the fly-by; here the mission is loaded directly.
    SetRecordReplayMode(0);
    state.OnFocusState(GS_CLoadLevelState, 0);
    SetRecordReplayMode(1);
    EXPECT_EQ(gs_dwPendingGameState, GS_CLoadMission) << "a replay";
    // No stack takes up this last request, so it is cleared before another test can act on it.
    gs_dwPendingGameState = 0;
    g_bRemoveGameState = 0;
}

} // namespace
