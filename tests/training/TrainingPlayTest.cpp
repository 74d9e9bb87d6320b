// The training loop and one run of a test: what the loop does as each state it pushed ends, the
// play's reactions to its menus, restart without a level load, the end menu asked for once, and
// the results table that a won race reaches with its time and the typed name.
#include "TrainingFixture.h"

#include "Game/ArenaGameTable.h"
#include "Mission/Base.h"

namespace kvtest {
namespace {

using TrainingPlayTest = TrainingTest;

TEST_F(TrainingPlayTest, TheLoopLoadsPlaysAndLoadsAgainUntilThePlayerLeaves) {
    struct Case {
        DWORD ended, code;
        DWORD next; // 0: the loop ends itself
    };
    const Case cases[] = {
        {GS_CLoadLevelState, 0, GS_CLoadMission},
        {GS_CLoadLevelState, 1, GS_CLoadMission},
        {GS_CLoadMission, 0, GS_CTrainingGameState},
        {GS_CFEViewerState, 5, GS_CLoadLevelState},
        {GS_CTrainingGameState, 0, GS_CLoadLevelState},
        {GS_CTrainingGameState, 1, 0},
        {GS_CTrainingGameState, 2, 0},
        {GS_CInGameMenuState, 0, 0},
    };
    CInitTrainingGameState loop;
    for (const Case& c : cases) {
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
        loop.OnFocusState(c.ended, c.code);
        EXPECT_EQ(gs_dwPendingGameState, c.next) << "ended " << c.ended << " with " << c.code;
        EXPECT_EQ(g_bRemoveGameState != 0, c.next == 0) << "ended " << c.ended << " with " << c.code;
    }
    gs_dwPendingGameState = 0;
    g_bRemoveGameState = 0;
}

TEST_F(TrainingPlayTest, APlayIsSetUpForTheArenaGames) {
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(Below(), GS_CInitTrainingGameState);
    EXPECT_EQ(play->m_iExtraDynamicPhObj, 325);
    EXPECT_EQ(play->m_iExtraStaticPhObj, 0);
    EXPECT_TRUE(play->m_bHasMissionVolumes);
    EXPECT_FALSE(play->m_bRestart || play->m_bExitGame || play->m_bPaused);
    ASSERT_NE(play->m_pFrontendInterface, nullptr);
    EXPECT_EQ(Screen(), "MAIN") << "the pause menu stays on its first screen";
    // The race track's course is the speed test's number.
    EXPECT_EQ(agGetArenaGames().getGameType(), EMS_MST_ArenaGame_RaceTrack);
    EXPECT_EQ(agGetArenaGames().getMission(), 0u);
}

TEST_F(TrainingPlayTest, EachMenuResultSetsRecordingRestartAndExit) {
    ASSERT_NE(play, nullptr);
    struct Case {
        DWORD code;
        int recording; // -1 unchanged
        bool restart, exit, ends;
    };
    const Case cases[] = {
        {PAUSE_CONTINUE, 1, false, false, false},
        {PAUSE_EXIT_LEVEL, 1, false, true, true},
        {PAUSE_RESTART_LEVEL, 1, true, false, true},
        {PAUSE_EXIT_REPLAYMODE, 1, true, false, true},
        {PAUSE_RESTART_STUNT_ENDGAME, 1, true, false, true},
        {PAUSE_EXIT_SELECT_CAR, 1, true, false, true},
        {PAUSE_NEXT_MISSION, 1, false, false, true},
        {PAUSE_SHOW_REPLAY, 0, true, false, true},
        {PAUSE_RESTART_REPLAY, 0, true, false, true},
        {PAUSE_DEV_NEXT_MISSION, -1, false, false, false},
        {PARAM_OUT_ARENA_DRIVE_RETURN, -1, false, false, false},
        {PARAM_OUT_ARENA_END_REPLAY_EXIT, -1, false, false, false},
        {99, -1, false, false, false},
    };
    for (const Case& c : cases) {
        play->m_bRestart = play->m_bExitGame = false;
        play->m_bPaused = true;
        g_bRemoveGameState = 0;
        // A value neither row sets, so "unchanged" shows.
        SetRecordReplayMode(c.recording == 1 ? 0 : 1);
        const BOOL before = RecordReplay();
        play->OnFocusState_ReturnHandle(GS_CInGameMenuState, c.code);
        EXPECT_FALSE(play->m_bPaused) << c.code;
        EXPECT_EQ(RecordReplay() != 0, c.recording == -1 ? before != 0 : c.recording == 1) << c.code;
        EXPECT_EQ(play->m_bRestart, c.restart) << c.code;
        EXPECT_EQ(play->m_bExitGame, c.exit) << c.code;
        EXPECT_EQ(g_bRemoveGameState != 0, c.ends) << c.code;
    }
    g_bRemoveGameState = 0;
    play->m_bRestart = play->m_bExitGame = false;
}

TEST_F(TrainingPlayTest, RestartPushesAFreshPlayWithoutLoadingAndExitEndsTheLoop) {
    ASSERT_NE(play, nullptr);
    hw::trace::Clear();
    play->OnFocusState_ReturnHandle(GS_CInGameMenuState, PAUSE_RESTART_LEVEL);
    g_pSystem->ManageGameState();
    ASSERT_EQ(Top(), GS_CTrainingGameState);
    EXPECT_EQ(Below(), GS_CInitTrainingGameState) << "the fresh play replaces the old one over the loop";
    play = static_cast<CTrainingGameState*>(g_pCurrentState);
    EXPECT_FALSE(play->m_bRestart);
    const std::vector<std::string> trace = hw::trace::Take();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "training restart"), 1);
    EXPECT_EQ(gs_dwPendingGameState, 0u) << "no level load was asked for";

    // Exit: the play answers 1 and the loop ends with it, back to the hub below.
    play->OnFocusState_ReturnHandle(GS_CInGameMenuState, PAUSE_EXIT_LEVEL);
    g_pSystem->ManageGameState();
    if (Top() == GS_CInitTrainingGameState) g_pSystem->ManageGameState();
    EXPECT_NE(Top(), GS_CInitTrainingGameState);
    EXPECT_NE(Top(), GS_CTrainingGameState);
}

TEST_F(TrainingPlayTest, StartPausesOnTheFirstFrameAndTheEndMenuIsAskedForOnce) {
    ASSERT_NE(play, nullptr);
    ASSERT_EQ(CBase::GetGameFrame(), 0u);
    _tagJOYPADSCAN scan{};
    scan.bStart = 1;
    play->OnUpdate_PadHandle(&scan);
    EXPECT_EQ(gs_dwPendingGameState, GS_CInGameMenuState) << "no settling margin for the controls";
    EXPECT_TRUE(play->m_bPaused);
    g_pSystem->ManageGameState();
    ASSERT_EQ(Top(), GS_CInGameMenuState);
    // Continue from the menu.
    static_cast<CInGameMenuState*>(g_pCurrentState)->ContinueLevel();
    g_pSystem->ManageGameState();
    ASSERT_EQ(Top(), GS_CTrainingGameState);
    EXPECT_FALSE(play->m_bPaused);

    // The race won: every frame the play runs asks for the end menu until it is on top, and only
    // the first asks.
    WinTheRace(2000);
    hw::trace::Clear();
    _tagJOYPADSCAN idle{};
    for (int frame = 0; frame < 3; ++frame) play->OnUpdate_PadHandle(&idle);
    g_pSystem->ManageGameState();
    for (int frame = 0; frame < 3; ++frame) play->OnUpdate_PadHandle(&idle); // as a menu forwarding its frame would
    g_pSystem->ManageGameState();
    const std::vector<std::string> trace = hw::trace::Take();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "in-game menu ENDG"), 1);
    ASSERT_EQ(Top(), GS_CInGameMenuState);
    EXPECT_EQ(Below(), GS_CTrainingGameState) << "one menu over the play";
}

TEST_F(TrainingPlayTest, AWonRaceShowsItsTableAndTheTypedNameGoesIn) {
    ASSERT_NE(play, nullptr);
    // Two results already in London's table, both slower than the race about to be won.
    CArenaGames& games = agGetArenaGames();
    auto enter = [&](const char* name, u32 frames) {
        games.m_minigameStats.timeTaken = frames;
        games.m_raceTrack.currentGate = 6;
        CArenaGameTable t;
        t.Initalise(AG_RACE_TRACK, 0, true);
        t.AddScoreToScoreboard(name);
    };
    enter("SLOW", 4000);
    enter("SLOWER", 4500);
    WinTheRace(3100); // 1'02"00
    games.m_raceTrack.currentGate = 6;
    _tagJOYPADSCAN idle{};
    play->OnUpdate_PadHandle(&idle);
    g_pSystem->ManageGameState();
    ASSERT_EQ(Top(), GS_CInGameMenuState);
    EXPECT_EQ(Screen(), "SPTA") << "the race table over the end menu";
    EXPECT_EQ(arenaGameTable.m_isScoreEligible, 0);
    EXPECT_EQ(MenuText(IGI_TEXT_TABLE_ROW_0 + 0), "SLOW");
    EXPECT_EQ(MenuText(IGI_TEXT_TABLE_ROW_0 + 4), "SLOWER");
    EXPECT_EQ(MenuText(IGI_TEXT_TABLE_ROW_0 + 8), "--");

    // The name typed on the table: the default name's letters taken off, then "KV" added.
    auto* menu = static_cast<CInGameMenuState*>(g_pCurrentState);
    for (int i = 0; i < 8; ++i) menu->UpdateWithInput(MENU_RESERVED1);
    arenaGameTable.m_currentLetter = 'K';
    menu->UpdateWithInput(MENU_RESERVED2);
    arenaGameTable.m_currentLetter = 'V';
    menu->UpdateWithInput(MENU_RESERVED2);
    EXPECT_STREQ(arenaGameTable.m_newName, "KV");
    DemoPauseMessageHandler(FECM_SEND_MESSAGE, IGI_TABLE_ACCEPT, nullptr);
    EXPECT_EQ(MenuText(IGI_TEXT_TABLE_ROW_0 + 0), "KV");
    EXPECT_EQ(MenuText(IGI_TEXT_TABLE_ROW_0 + 1), " 1'02\"00");
    EXPECT_EQ(MenuText(IGI_TEXT_TABLE_ROW_0 + 2), "6") << "the race's own gate count is stored";
    EXPECT_EQ(MenuText(IGI_TEXT_TABLE_ROW_0 + 4), "SLOW");
    EXPECT_EQ(MenuText(IGI_TEXT_TABLE_ROW_0 + 8), "SLOWER");
    // Entered once: a second press changes nothing.
    DemoPauseMessageHandler(FECM_SEND_MESSAGE, IGI_TABLE_ACCEPT, nullptr);
    EXPECT_EQ(MenuText(IGI_TEXT_TABLE_ROW_0 + 4), "SLOW");
}

TEST_F(TrainingPlayTest, TheCarChoiceIsOpenOnlyOverATrainingPlay) {
    ASSERT_NE(play, nullptr);
    _tagJOYPADSCAN scan{};
    scan.bStart = 1;
    play->OnUpdate_PadHandle(&scan);
    g_pSystem->ManageGameState();
    ASSERT_EQ(Top(), GS_CInGameMenuState);
    unsigned short data[4] = {};
    DemoPauseMessageHandler(FECM_REQUEST_STATE, IGI_CHOOSE_CAR, data);
    EXPECT_EQ(data[2], 4);
    DemoPauseMessageHandler(FECM_SEND_MESSAGE, IGI_CHOOSE_CAR, nullptr);
    EXPECT_EQ(gs_dwPendingGameState, GS_CTrainingGameCarSelect);
    gs_dwPendingGameState = 0;

    // Over any other play the button is disabled and does nothing.
    kvtest::UnwindStates();
    SetGameState(GS_CCareerGameState, nullptr, 0);
    g_pSystem->ManageGameState();
    SetGameState(GS_CInGameMenuState, CBasicGameState::m_pFrontendInterface, 0);
    g_pSystem->ManageGameState();
    ASSERT_EQ(Top(), GS_CInGameMenuState);
    DemoPauseMessageHandler(FECM_REQUEST_STATE, IGI_CHOOSE_CAR, data);
    EXPECT_EQ(data[2], 2);
    DemoPauseMessageHandler(FECM_SEND_MESSAGE, IGI_CHOOSE_CAR, nullptr);
    EXPECT_EQ(gs_dwPendingGameState, 0u);
}

} // namespace
} // namespace kvtest
