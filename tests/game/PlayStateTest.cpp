// The in-play states: the frame's order, the pad taken from the play under a menu, the pause on a
// pulled pad requested once, effects updated once per game update, a single unload, and the
// career play's reactions to the menus and the scoring state and its move to the next stunt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Frontend/FrontendGlobals.h"
#include "Game/CareerState.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/AutoSaveState.h"
#include "Game/InGameStates/CareerGameState.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/ScoringState.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "felib/Source/IFrontend.h"
#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Renderer/BasicRenderer.h"
#include "Mission/Mission.h"
#include "SystemSupport.h"
#include "System/MemoryStream.h"
#include "hw/trace.h"

namespace {

// Drives CCareerGameState through a play's life: start, updates, drawing, the return from other
// states, and the finish. Some tests push it on the real state stack with Push; others build it on
// the C++ stack and call OnFocusState_ReturnHandle directly, as if a menu, the scoring or the
// autosave had just ended. Its reactions are read from its own flags and from two globals,
// gs_dwPendingGameState for a state asked for and g_bRemoveGameState for its own end. These
// globals, the recording mode and the level list carry over between steps, so tests clear them by
// hand and the fixture restores the shared ones.
class PlayStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        // The remembered mission positions are cleared first, so that level 2 starts on its first
        // stunt; the replay header test relies on both numbers.
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(2);
        SetRecordReplayMode(1);
        bZVDemo_PlayMovie = 0;
    }
    void TearDown() override {
        kvtest::UnwindStates();
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
        SetRecordReplayMode(1);
        bZVDemo_PlayMovie = 0;
        CareerMode = 0;
        hw::trace::Enable(false);
    }
    // SetGameState only records the request and ManageGameState carries it out, so both are
    // needed. The result is null if the play did not end up on top, which also guards the cast.
    static CCareerGameState* Push() {
        SetGameState(GS_CCareerGameState, nullptr, 0);
        g_pSystem->ManageGameState();
        return g_pCurrentState && g_pCurrentState->m_dwID == GS_CCareerGameState ? static_cast<CCareerGameState*>(g_pCurrentState)
                                                                                : nullptr;
    }
    // Returns the traced calls that begin with one of the given prefixes, in the order they were
    // made. Here rfind with position 0 tests for a prefix, so arguments after a call's name do not
    // matter.
    static std::vector<std::string> Steps(const std::vector<std::string>& keep) {
        std::vector<std::string> t = hw::trace::Take();
        std::erase_if(t, [&](const std::string& e) {
            return std::none_of(keep.begin(), keep.end(), [&](const std::string& k) { return e.rfind(k, 0) == 0; });
        });
        return t;
    }
};

TEST_F(PlayStateTest, AFrameStepsPhysicsThenTheMissionAndCountsTheFrame) {
    kvtest::TempDisc disc;
    CCareerGameState* play = Push();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->m_iExtraDynamicPhObj, 325);
    EXPECT_EQ(play->m_iExtraStaticPhObj, 0);
    EXPECT_TRUE(play->m_bHasMissionVolumes);
    EXPECT_EQ(CBase::GetGameFrame(), 0u);
    // Drops the calls made while the state started, so that the steps below belong to a single
    // update.
    hw::trace::Clear();
    play->OnUpdate();
    EXPECT_EQ(CBase::GetGameFrame(), 1u);
    const auto steps = Steps({"phEngineRun", "CMission::OnUpdate", "XAVStr::set_file"});
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], "phEngineRun");

    // Effects' per-render update: once per game update however often the frame is drawn.
    hw::trace::Clear();
    // With the update above this makes 61, beyond the margin of 50.
    for (int i = 0; i < 60; ++i) play->OnUpdate(); // past the settling margin, so drawing happens
    hw::trace::Clear();
    // Two draws with no update between them: the second must not advance the effects again, or
    // their speed would depend on the drawing rate.
    play->OnRender3D(nullptr);
    play->OnRender3D(nullptr);
    EXPECT_EQ(Steps({"UpdateOnRenderSfx"}).size(), 1u);
}

// Play starts with the player's picture options, whatever the state before it left the renderer
// with (a gallery turns shadows off, a trailer sets both).
TEST_F(PlayStateTest, PlayTakesShadowsAndEnvironmentMappingFromTheOptions) {
    kvtest::TempDisc disc;
    CBasicRenderer renderer;
    CBasicRenderer* pRenderer = &renderer;
    // The renderer is a local, so the previous pointer is kept and put back before the local goes
    // out of scope.
    CBasicRenderer* pSaved = CBase::SetRenderer(pRenderer);
    struct Case {
        int shadows, envMap;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.shadows) + " " + std::to_string(c.envMap));
        gs_bInGameShadows = c.shadows;
        gs_bEnviroMapping = c.envMap;
        // The renderer is first set to the opposite of both options, so a match afterwards can
        // come only from the start of the play.
        pRenderer->EnableShadows(!c.shadows);
        pRenderer->EnableEnvMap(!c.envMap);
        ASSERT_NE(Push(), nullptr);
        // Shadows are checked through the pending value, not through what is being drawn.
        EXPECT_EQ(pRenderer->m_bShadowsPending, c.shadows);
        EXPECT_EQ(pRenderer->EnvMapEnabled(), c.envMap);
        kvtest::UnwindStates();
    }
    // The options are globals that outlive this test, so they are set again before leaving.
    gs_bInGameShadows = 1;
    gs_bEnviroMapping = 0;
    CBase::SetRenderer(pSaved);
}

TEST_F(PlayStateTest, PlayMakesTheMenusFrontEndsAndTheEndOfPlayFreesThem) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // Collects the disc's files. Project names may hold backslashes, while TempDisc is given paths
    // with forward slashes.
    auto add = [&](std::string name, std::vector<uint8_t> bytes) {
        std::replace(name.begin(), name.end(), '\\', '/');
        files.emplace_back(name, std::move(bytes));
    };
    // The play needs both projects and both sprite sets: the in-game menu's for its own front end,
    // and the score's for the pointers in CScoringState.
    for (auto& [name, bytes] : kvfep::BuildProject(kvfep::InGameMenuProject(), kvfep::kInGameMenuName)) add(name, bytes);
    for (auto& [name, bytes] : kvfep::BuildProject(kvfep::ScoreProject(), kvfep::kScoreName)) add(name, bytes);
    add(kvfep::kInGameSpriteSet, kvfep::ScoreSpriteSet());
    add(kvfep::kScoreSpriteSet, kvfep::ScoreSpriteSet());
    kvtest::TempDisc disc(files);
    for (int recording : {1, 0}) {
        SCOPED_TRACE(recording);
        // The mode has to be set before the push, because the starting play chooses its first
        // screen by it: 1 gives MAIN and 0 gives REPL.
        SetRecordReplayMode(recording);
        CCareerGameState* play = Push();
        ASSERT_NE(play, nullptr);
        ASSERT_NE(play->m_pFrontendInterface, nullptr);
        EXPECT_NE(play->m_pSpriteTSC, nullptr);
        // The menu and autosave states reach the play's objects through static pointers instead of
        // holding their own.
        EXPECT_EQ(CInGameMenuState::spriteTSC, play->m_pSpriteTSC);
        EXPECT_EQ(CAutoSaveState::s_pFrontendInterface, play->m_pFrontendInterface) << "the autosave shows its screens there";
        EXPECT_NE(CScoringState::piMenus, nullptr);
        EXPECT_NE(CScoringState::spriteTSC, nullptr);
        const char* label = play->m_pFrontendInterface->GetScreenLabel();
        ASSERT_NE(label, nullptr);
        // A label is its four characters, not a string.
        EXPECT_EQ(std::string(label, 4), recording ? "MAIN" : "REPL") << "a replay starts on the replay menu";
        // The end menu is asked for on its own screen, with the menus' instance and sprites.
        play->SetInGameMenuState("Endg");
        EXPECT_EQ(std::string(play->m_pFrontendInterface->GetScreenLabel(), 4), "Endg");
        // The screen has already changed at this point, but the menu state comes on top only when
        // the request is carried out.
        g_pSystem->ManageGameState();
        ASSERT_EQ(g_pCurrentState->GetStateID(), GS_CInGameMenuState);
        EXPECT_EQ(static_cast<CInGameMenuState*>(g_pCurrentState)->pFEInterface, play->m_pFrontendInterface);
        EXPECT_EQ(CInGameMenuState::spriteTSC, play->m_pSpriteTSC);
        kvtest::UnwindStates();
        // The end of the play must clear these statics, since otherwise they would still point at
        // front ends and sprites that have been freed.
        EXPECT_EQ(CScoringState::piMenus, nullptr);
        EXPECT_EQ(CScoringState::spriteTSC, nullptr);
        EXPECT_EQ(CAutoSaveState::s_pFrontendInterface, nullptr);
        EXPECT_EQ(CInGameMenuState::spriteTSC, nullptr);
    }
}

TEST_F(PlayStateTest, APulledPadPausesOnceAndOnlyThePlayOnTopAsks) {
    kvtest::TempDisc disc;
    CCareerGameState* play = Push();
    ASSERT_NE(play, nullptr);
    // No pad is plugged in this console: until the frame is past the settling margin of 50
    // nothing is asked.
    for (int i = 0; i < 51; ++i) play->OnUpdate();
    // Fifty-one updates ask for nothing and the next one asks for the menu.
    EXPECT_EQ(gs_dwPendingGameState, 0u);
    play->OnUpdate();
    EXPECT_EQ(gs_dwPendingGameState, GS_CInGameMenuState);
    // Clears the request by hand, so that a new one from the updates below would be seen.
    gs_dwPendingGameState = 0;

    // With another state on top (a menu that the play runs under), the play asks for nothing.
    CGameState menu;
    menu.m_dwID = GS_CInGameMenuState;
    // The menu is a local put on top without a push, so the play's updates run as they do beneath
    // a real menu. The pointer has to go back to the play before the local is destroyed and the
    // fixture unwinds the states.
    g_pCurrentState = &menu;
    for (int i = 0; i < 10; ++i) play->OnUpdate();
    EXPECT_EQ(gs_dwPendingGameState, 0u);
    g_pCurrentState = play;
}

TEST_F(PlayStateTest, MenuResultsSetRecordingFlagsAndEnding) {
    // Here lost is the state that has just ended and code its result; the remaining fields are
    // what the play must have made of them.
    struct Case {
        DWORD lost, code;
        int recordingBefore;
        int recording, next, restart, exit;
        bool ends;
    };
    // Where a code changes the recording mode, the case starts from the opposite one. Code 6
    // starts live and must end as a replay with a restart, and code 4 starts as a replay and must
    // end live with the next mission asked for. Codes 0, 1 and 10 let the play go on, and code 5
    // ends it with none of the three flags set.
    const Case cases[] = {
        {GS_CInGameMenuState, 1, 1, 1, 0, 0, 0, false}, {GS_CInGameMenuState, 2, 0, 1, 0, 0, 1, true},
        {GS_CInGameMenuState, 3, 0, 1, 0, 1, 0, true},  {GS_CInGameMenuState, 4, 0, 1, 1, 0, 0, true},
        {GS_CInGameMenuState, 5, 0, 1, 0, 0, 0, true},  {GS_CInGameMenuState, 6, 1, 0, 0, 1, 0, true},
        {GS_CInGameMenuState, 7, 1, 0, 0, 1, 0, true},  {GS_CInGameMenuState, 8, 0, 1, 0, 1, 0, true},
        {GS_CInGameMenuState, 9, 0, 1, 0, 1, 0, true},  {GS_CInGameMenuState, 10, 0, 0, 0, 0, 0, false},
        {GS_CInGameMenuState, 0, 1, 1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new object for each case, so that flags set by one code cannot be taken for the result
        // of the next.
        CCareerGameState play;
        SetRecordReplayMode(c.recordingBefore);
        // This flag is global, so an earlier case that ended the play would otherwise still show
        // here.
        g_bRemoveGameState = 0;
        play.OnFocusState_ReturnHandle(c.lost, c.code);
        EXPECT_EQ(RecordReplay(), c.recording);
        EXPECT_EQ(play.m_bNextMission, c.next);
        EXPECT_EQ(play.m_bRestart, c.restart);
        EXPECT_EQ(play.m_bExitGame, c.exit);
        EXPECT_EQ(g_bRemoveGameState != 0, c.ends);
    }
    g_bRemoveGameState = 0;
}

TEST_F(PlayStateTest, AScoredLiveStuntRestartsAsItsReplayAndAFailedOneAsksTheEndMenu) {
    // The reaction to a pass depends on whether the mission was live, so that is settled before
    // the handler runs.
    CMission::GetInstance()->Initialize(1); // live
    CCareerGameState play;
    play.OnFocusState_ReturnHandle(GS_CScoringState, 1);
    // A passed live run is shown again: the movie flag is set, recording goes off, and the play
    // removes itself with a restart asked for.
    EXPECT_EQ(bZVDemo_PlayMovie, 1);
    EXPECT_FALSE(RecordReplay());
    EXPECT_EQ(play.m_bRestart, 1);
    EXPECT_TRUE(g_bRemoveGameState);
    g_bRemoveGameState = 0;

    CCareerGameState failed;
    failed.OnFocusState_ReturnHandle(GS_CScoringState, 0);
    // After a failure the play stays and only asks for the menu, on the screen for the end of a
    // run.
    EXPECT_STREQ(failed.m_szMenuScreen, "Endg");
    EXPECT_EQ(gs_dwPendingGameState, GS_CInGameMenuState);
    gs_dwPendingGameState = 0;
    EXPECT_FALSE(g_bRemoveGameState);
}

TEST_F(PlayStateTest, ACareerStuntIsSavedBeforeThePlayActsOnItsScore) {
    struct Case {
        u32 mode;
        int recording; // 1 live, 0 replay
        DWORD score;
        bool autosave;
    };
    // A save is expected only when the run is live and the mode is NEWGAME or CONTINUECAREER,
    // whether the stunt was passed or failed. The last case is a career replay, which goes
    // straight to the score's reaction.
    const Case cases[] = {
        {NEWGAME, 1, 1, true},       {CONTINUECAREER, 1, 0, true}, {CONTINUECAREER, 1, 1, true},
        {FILMOGRAPHY, 1, 1, false},  {NOVALUE, 1, 1, false},       {CONTINUECAREER, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " recording " << c.recording << " score " << c.score);
        CareerMode = c.mode;
        CMission::GetInstance()->Initialize(c.recording);
        CCareerGameState play;
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
        play.OnFocusState_ReturnHandle(GS_CScoringState, c.score);
        if (c.autosave) {
            // The first return asks for the save and holds the score back; nothing else may happen
            // until the autosave state itself returns.
            EXPECT_EQ(gs_dwPendingGameState, GS_CAutoSaveState);
            EXPECT_FALSE(g_bRemoveGameState) << "the play waits for the save";
            EXPECT_EQ(play.m_bRestart, 0);
            gs_dwPendingGameState = 0;
            // The end of the save releases the held score, so from here both kinds of case must
            // look the same.
            play.OnFocusState_ReturnHandle(GS_CAutoSaveState, 0);
        }
        // Then (or at once) the score's own reaction: a pass restarts as the replay, a fail asks
        // the end menu.
        if (c.score == 0) {
            EXPECT_EQ(gs_dwPendingGameState, GS_CInGameMenuState);
            EXPECT_STREQ(play.m_szMenuScreen, "Endg");
        } else {
            EXPECT_TRUE(g_bRemoveGameState);
            // A pass ends the play either way, but only a live run restarts: 1 for live, 0 for a
            // replay.
            EXPECT_EQ(play.m_bRestart, c.recording);
        }
        // With -1 no score is held any more, which is why the second autosave return below has
        // nothing to act on.
        EXPECT_EQ(play.m_iKeptScoreResult, -1);
        // An autosave that ends when none was asked for changes nothing.
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
        play.OnFocusState_ReturnHandle(GS_CAutoSaveState, 0);
        EXPECT_EQ(gs_dwPendingGameState, 0u);
        EXPECT_FALSE(g_bRemoveGameState);
    }
    gs_dwPendingGameState = 0;
    g_bRemoveGameState = 0;
    CareerMode = 0;
}

TEST_F(PlayStateTest, TheNextStuntFollowsTheListAndStaysInsideIt) {
    struct Case {
        int level, mission;
        int nextLevel, nextMission;
    };
    // Missions advance before levels. Level 0 has five, so mission 4 leads to level 1, mission 0,
    // and the empty position 5 is passed over.
    const Case cases[] = {
        {3, 0, 4, 0},   // the last stunt of level 3: level 4, mission 0
        {0, 1, 0, 2},   // more missions on the level
        {0, 4, 1, 0},   // the level's last
        {57, 4, 0, 0},  // the table's last level goes round instead of seeking level 58
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        gs_LevelList.SetLevel(c.level);
        // SetMission writes to the current level, so the level has to be chosen first.
        gs_LevelList.SetMission(c.mission);
        CCareerGameState play;
        play.SetupNextMission();
        EXPECT_EQ(gs_LevelList.GetLevelIndex(), c.nextLevel);
        // The last case returns to level 0, which the case before it had set to mission 4; the
        // position must be 0 all the same.
        EXPECT_EQ(gs_LevelList.GetMissionIndex(), c.nextMission);
    }
}

TEST_F(PlayStateTest, FinishReturnsExitDemoEndOrNextStunt) {
    kvtest::TempDisc disc;
    struct Case {
        int exit, demo;
        DWORD result;
    };
    // In order: the exit flag gives 1, a demo value of 2 gives 2, and with neither set the result
    // is 0 for the next stunt.
    for (const Case& c : {Case{1, 0, 1u}, Case{0, 2, 2u}, Case{0, 0, 0u}}) {
        CCareerGameState* play = Push();
        ASSERT_NE(play, nullptr);
        play->m_bExitGame = c.exit;
        bZVDemo_PlayMovie = c.demo;
        EXPECT_EQ(play->OnFinish(), c.result);
        EXPECT_TRUE(play->m_bUnloaded);
        // The first finish uses up the demo value, so a second call gives 0 where it gave 2, while
        // the exit flag still gives 1.
        EXPECT_EQ(play->OnFinish(), c.result == 2 ? 0u : c.result) << "a second finish unloads nothing again";
        kvtest::UnwindStates();
    }
}

TEST_F(PlayStateTest, TheEndOfALiveRunKeepsItsRecordingAsTheMissionsReplay) {
    kvtest::TempDisc disc;
    CMission* pMission = CMission::GetInstance();
    IStream* pReplay = pMission->GetReplayStream();
    // The live run comes first and leaves a replay behind, so the second round must empty the
    // stream again before it can show that watching adds nothing.
    for (int recording : {1, 0}) {
        SCOPED_TRACE(recording);
        CMemoryStream empty;
        empty.Open(nullptr, 0);
        // Loading from an empty stream clears the held replay, so its header words read as zero
        // until a run is kept.
        pMission->LoadReplay(&empty, -1, -1); // nothing held
        SetRecordReplayMode(recording);
        // The recording mode and the mission are set to the same value before the push, as the
        // finish is expected to keep a recording only for a live run.
        pMission->Initialize(recording);
        CCareerGameState* play = Push();
        ASSERT_NE(play, nullptr);
        play->OnFinish();
        u32 head[7] = {};
        // The stream may have been left at any position, and the header is at its start.
        pReplay->MoveTo(0);
        // Seven 32-bit words make 28 bytes, and they must be readable even when no replay is held.
        ASSERT_EQ(pReplay->Read(head, sizeof head), sizeof head);
        if (recording) {
            // "RPLY" version 1, then the run's variant, level 2 and its first stunt.
            EXPECT_EQ(head[0], static_cast<u32>(REPLAY_IDENT));
            EXPECT_EQ(head[1], 1u);
            // Word 5 is the level and word 6 the stunt, both as the fixture's SetUp left them in
            // the list.
            EXPECT_EQ(head[5], 2u);
            EXPECT_EQ(head[6], 0u);
        } else {
            // Watching a replay records nothing: what was held stays.
            for (u32 w : head) EXPECT_EQ(w, 0u);
        }
        kvtest::UnwindStates();
    }
}

} // namespace
