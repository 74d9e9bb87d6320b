// The pause and end menu over a career play made as the stack makes it, with the sample disc's
// in-game project: what opening the menu pauses and hides and what each way out gives back, the
// reason each choice hands the play, the volumes and their percentages, the volumes screen left
// on continue, the training car select's return, the arena score screens' letters, the frozen play
// below, and a menu without its library.
#include "InGameMenuFixture.h"
#include "iop/xavstrm/StreamPlayer.h"

namespace {

using namespace kvtest;

TEST_F(InGameMenuTest, OpeningPausesTheSoundAndHidesTheHudAndContinueGivesThemBack) {
    play->m_Sound.Update(); // the level's music (the sample disc's) plays
    ASSERT_TRUE(gs_pXAVStr->playing(nullptr));
    hw::trace::Clear();
    CInGameMenuState* menu = Open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Screen(), "MAIN");
    EXPECT_NEAR(SoundProbe::BusVolume(1), 0.0f, 1.0f / 4096);
    EXPECT_NEAR(SoundProbe::BusVolume(2), 0.0f, 1.0f / 4096);
    EXPECT_TRUE(hw::xav::View().paused);
    EXPECT_TRUE(Updateable::paused);
    EXPECT_FALSE(OverlaysEnabled()) << "the HUD is hidden under the menu";
    EXPECT_EQ(g_pSystem->GetGameSpeed(), 2);
    const unsigned pads[] = {FE_PAD_SELECT, FE_PAD_CANCEL, FE_PAD_LEFT, FE_PAD_RIGHT, FE_PAD_UP, FE_PAD_DOWN, FE_PAD_NOPAD};
    const unsigned wanted[] = {1, 2, 64, 128, 16, 32, 0x8000};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pads[i], wanted[i]) << i;

    // The play below is frozen: frames of the menu leave its clock and its stream where they were.
    const u32 frame = CBase::GetGameFrame();
    for (int i = 0; i < 30; ++i) menu->OnUpdate();
    EXPECT_EQ(CBase::GetGameFrame(), frame);
    for (int i = 0; i < 30; ++i) gs_pXAVStr->update();
    EXPECT_TRUE(gs_pXAVStr->playing(nullptr));

    Command(IGI_CONTINUE);
    g_pSystem->ManageGameState();
    ASSERT_EQ(g_pCurrentState, play);
    EXPECT_NEAR(SoundProbe::BusVolume(1), GetVoiceVolume(), 1.0f / 4096);
    EXPECT_NEAR(SoundProbe::BusVolume(2), GetEffectsVolume(), 1.0f / 4096);
    EXPECT_FALSE(hw::xav::View().paused);
    EXPECT_FALSE(Updateable::paused);
    EXPECT_TRUE(OverlaysEnabled());
    EXPECT_EQ(Recorded::blankFrames, 0) << "back to the play: its picture stays";
    play->OnUpdate();
    EXPECT_EQ(CBase::GetGameFrame(), frame + 1);
}

TEST_F(InGameMenuTest, EachChoiceEndsTheMenuWithTheReasonThePlayActsOn) {
    struct Case {
        unsigned short message, item;
        int missionType;
        PAUSE_EXIT_REASON reason;
        int blankFrames;
    };
    const Case cases[] = {
        {FECM_SEND_MESSAGE, IGI_CONTINUE, 0, PAUSE_CONTINUE, 0},
        {FECM_SEND_MESSAGE, IGI_CONTINUE_TOO, 0, PAUSE_CONTINUE, 0},
        {FECM_SEND_MESSAGE, IGI_CONTINUE, 3, PARAM_OUT_ARENA_DRIVE_RETURN, 0},
        {FECM_FALL_BACK, 0, 0, PAUSE_CONTINUE, 0},
        {FECM_FALL_BACK, 7, 0, PAUSE_CONTINUE, 0},
        {FECM_SEND_MESSAGE, IGI_RESTART, 0, PAUSE_RESTART_LEVEL, 2},
        {FECM_SEND_MESSAGE, IGI_EXIT, 0, PAUSE_EXIT_LEVEL, 2},
        {FECM_SEND_MESSAGE, IGI_SHOW_REPLAY, 0, PAUSE_SHOW_REPLAY, 2},
        {FECM_SEND_MESSAGE, IGI_RESTART_REPLAY, 0, PAUSE_RESTART_REPLAY, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << "/" << c.item << " in mission type " << c.missionType);
        CMission::GetInstance()->SetMissionTypeForTests(c.missionType);
        CInGameMenuState* menu = Open("MAIN");
        ASSERT_NE(menu, nullptr);
        unsigned short data[4] = {};
        DemoPauseMessageHandler(c.message, c.item, data);
        EXPECT_TRUE(g_bRemoveGameState);
        if (c.message == FECM_FALL_BACK) {
            EXPECT_EQ(data[0], 1);
        }
        Recorded::blankFrames = 0;
        EXPECT_EQ(menu->OnFinish(), static_cast<DWORD>(c.reason));
        EXPECT_EQ(Recorded::blankFrames, c.blankFrames);
        // The menu goes; the play hears the reason (and the restarts and exits end it).
        g_bRemoveGameState = 0;
        g_pSystem->RemoveGameState();
        kvtest::UnwindStates();
        CMission::GetInstance()->SetMissionTypeForTests(0);
        SetRecordReplayMode(1);
        SetGameState(GS_CCareerGameState, nullptr, 0);
        g_pSystem->ManageGameState();
        play = static_cast<CCareerGameState*>(g_pCurrentState);
    }
    // Ids the table does not hold, and commands when the menu is not on top, change nothing.
    CInGameMenuState* menu = Open("MAIN");
    ASSERT_NE(menu, nullptr);
    for (unsigned short item : {12, 40, 99}) Command(item);
    EXPECT_FALSE(g_bRemoveGameState);
    EXPECT_EQ(CInGameMenuState::GetExitReason(), PAUSE_NO_EXIT);
    g_pCurrentState = play;
    Command(IGI_EXIT);
    EXPECT_FALSE(g_bRemoveGameState);
    g_pCurrentState = menu;
}

TEST_F(InGameMenuTest, VolumesStepByAHundredthShowAsWholePercentagesAndStopAtTheirLimits) {
    struct Row {
        float* volume;
        unsigned short up, down, text;
        int bus; // -1: the stream
    };
    const Row rows[] = {{&userOptions.m_fMusicVolume, IGI_MUSIC_UP, IGI_MUSIC_DOWN, IGI_TEXT_MUSIC, -1},
                        {&userOptions.m_fEffectsVolume, IGI_SFX_UP, IGI_SFX_DOWN, IGI_TEXT_SFX, 2},
                        {&userOptions.m_fVoiceVolume, IGI_VOICE_UP, IGI_VOICE_DOWN, IGI_TEXT_VOICE, 1}};
    ASSERT_NE(Open("SETU"), nullptr);
    EXPECT_EQ(Reply(IGI_TEXT_MUSIC), "70") << "the options' music volume";
    Command(IGI_MUSIC_UP);
    EXPECT_EQ(Reply(IGI_TEXT_MUSIC), "71");
    struct Case {
        float from;
        int step; // +1 up, -1 down, 0 none
        const char* shown;
    };
    const Case cases[] = {{0.995f, 0, "100"}, {0.004f, 0, "0"}, {1.0f, +1, "100"}, {0.0f, -1, "0"}, {0.5f, -1, "49"}};
    for (const Row& r : rows) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << r.text << " from " << c.from << " step " << c.step);
            *r.volume = c.from;
            if (c.step) Command(c.step > 0 ? r.up : r.down);
            EXPECT_EQ(Reply(r.text), c.shown);
            EXPECT_GE(*r.volume, 0.0f);
            EXPECT_LE(*r.volume, 1.0f);
            if (c.step) {
                EXPECT_NEAR(r.bus >= 0 ? SoundProbe::BusVolume(r.bus) : hw::xav::View().volume / 16383.0f, *r.volume, 1.0f / 4096) << "applied at once";
            }
        }
    }
}

TEST_F(InGameMenuTest, ContinuingFromTheVolumesScreenComesBackOnThePauseMenu) {
    CInGameMenuState* menu = Open("MAIN");
    ASSERT_NE(menu, nullptr);
    // SETUP is the third button.
    for (unsigned pad : {0x20u, 0x20u, 0x1u, 0u}) menu->UpdateWithInput(pad);
    ASSERT_EQ(Screen(), "SETU");
    menu->UpdateWithInput(0x100); // start: the fall back
    EXPECT_EQ(CInGameMenuState::GetExitReason(), PAUSE_CONTINUE);
    EXPECT_TRUE(g_bRemoveGameState);
    g_pSystem->ManageGameState();
    ASSERT_EQ(g_pCurrentState, play);
    // The next pause opens where the player came from.
    menu = Open();
    ASSERT_NE(menu, nullptr);
    menu->UpdateWithInput(0);
    EXPECT_EQ(Screen(), "MAIN");
}

TEST_F(InGameMenuTest, TheMenuDrawsOverThePlayUntilAChoiceIsMade) {
    CInGameMenuState* menu = Open("MAIN");
    ASSERT_NE(menu, nullptr);
    menu->OnRender2D(nullptr);
    EXPECT_GT(Recorded::sprites, 4) << "the heading, the plates and their labels";
    Command(IGI_RESTART);
    Recorded::sprites = 0;
    menu->OnRender2D(nullptr);
    EXPECT_EQ(Recorded::sprites, 0);
}

TEST_F(InGameMenuTest, TheCarSelectEitherLeavesTheMenuOpenOrEndsItWithThatReason) {
    CInGameMenuState* menu = Open("MAIN");
    ASSERT_NE(menu, nullptr);
    // A state pushed over the menu un-paused nothing, yet the menu pauses again when it is back.
    Updateable::paused = false;
    menu->OnFocusState(GS_CTrainingGameCarSelect, CAR_SELECT_CANCELLED);
    EXPECT_TRUE(Updateable::paused);
    EXPECT_EQ(CInGameMenuState::GetExitReason(), PAUSE_NO_EXIT);
    EXPECT_FALSE(g_bRemoveGameState);
    menu->OnFocusState(GS_CTrainingGameCarSelect, 3);
    EXPECT_EQ(CInGameMenuState::GetExitReason(), PAUSE_EXIT_SELECT_CAR);
    EXPECT_TRUE(g_bRemoveGameState);
    g_bRemoveGameState = 0;
    // Another state's end leaves the menu open whatever it returned.
    menu->OnFocusState(GS_CSaveCareerReplayState, 1);
    EXPECT_EQ(CInGameMenuState::GetExitReason(), PAUSE_NO_EXIT);
    EXPECT_FALSE(g_bRemoveGameState);
}

TEST_F(InGameMenuTest, ArenaScoreScreensTakeSquareAndCircleForTheName) {
    CMission::GetInstance()->SetMissionTypeForTests(2);
    for (unsigned type : {1u, 2u, 3u}) {
        SCOPED_TRACE(type);
        agGetArenaGames().m_gameType = static_cast<EMS_MissionSubType>(type);
        CInGameMenuState* menu = Open("MAIN");
        ASSERT_NE(menu, nullptr);
        CInGameMenuState::SetArenaScoreScreen();
        static const char* const kScreens[] = {"", "STTA", "TABL", "SPTA"};
        EXPECT_EQ(Screen(), kScreens[type]);
        std::memset(arenaGameTable.m_newName, 0, sizeof arenaGameTable.m_newName);
        arenaGameTable.m_currentLetter = 'K';
        // Circle adds the letter and goes no further: cross with it chooses nothing.
        menu->UpdateWithInput(0x8 | 0x1);
        EXPECT_STREQ(arenaGameTable.m_newName, "K");
        EXPECT_FALSE(g_bRemoveGameState);
        // Square takes it off and the input goes on to the screen: cross with it continues to the
        // end menu.
        menu->UpdateWithInput(0x4 | 0x1);
        EXPECT_STREQ(arenaGameTable.m_newName, "");
        menu->UpdateWithInput(0);
        EXPECT_EQ(Screen(), "Endg");
        kvtest::UnwindStates();
        SetGameState(GS_CCareerGameState, nullptr, 0);
        g_pSystem->ManageGameState();
        play = static_cast<CCareerGameState*>(g_pCurrentState);
        CMission::GetInstance()->SetMissionTypeForTests(2);
    }
    // Elsewhere the letters are the library's: circle on the pause menu adds nothing.
    CInGameMenuState* menu = Open("MAIN");
    ASSERT_NE(menu, nullptr);
    const std::string name = arenaGameTable.m_newName;
    menu->UpdateWithInput(0x8);
    EXPECT_EQ(arenaGameTable.m_newName, name);
}

TEST_F(InGameMenuTest, ARaceTracksLastLapPlaysOnUnderItsScoreScreen) {
    CMission* pMission = CMission::GetInstance();
    CInGameMenuState* menu = Open("MAIN");
    ASSERT_NE(menu, nullptr);
    struct Case {
        int missionType;
        unsigned gameType;
        bool complete;
        bool runs;
    };
    const Case cases[] = {{2, AG_RACE_TRACK, true, true}, {2, AG_RACE_TRACK, false, false},
                          {2, AG_BARREL_CHASE, true, false}, {0, AG_RACE_TRACK, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.missionType << "/" << c.gameType << "/" << c.complete);
        pMission->Reset();
        pMission->SetMissionTypeForTests(c.missionType);
        agGetArenaGames().m_gameType = static_cast<EMS_MissionSubType>(c.gameType);
        if (c.complete) pMission->StuntFailed(3);
        gs_dwPendingGameState = 0;
        const u32 frame = CBase::GetGameFrame();
        menu->OnUpdate();
        EXPECT_EQ(CBase::GetGameFrame(), frame + (c.runs ? 1 : 0));
    }
    pMission->Reset();
}

TEST_F(InGameMenuTest, APulledPadPausesThePlayOnceAndTheMenuWaitsForIt) {
    // No pad in this console: past the settling margin the play asks for the menu once; the menu
    // on top never asks again and, with no pad, chooses nothing.
    int pushes = 0;
    for (int tick = 0; tick < 120; ++tick) {
        const CGameState* before = g_pCurrentState;
        g_pSystem->ManageGameState();
        pushes += g_pCurrentState != before && g_pCurrentState->GetStateID() == GS_CInGameMenuState;
        g_pCurrentState->OnUpdate();
    }
    EXPECT_EQ(pushes, 1);
    ASSERT_EQ(g_pCurrentState->GetStateID(), GS_CInGameMenuState);
    EXPECT_EQ(g_pCurrentState->GetPreviousState(), play);
    EXPECT_EQ(CBase::GetGameFrame(), 52u) << "frozen since it was paused";
}

// The play's own lines through the menus' library: "Replay" twice (the text and its shadow) in
// place of the HUD while a replay plays, the full recording's warning while a live run records.
TEST_F(InGameMenuTest, AReplaySaysSoAndAFullRecordingWarns) {
    CMission* pMission = CMission::GetInstance();
    const int replayGlyphs = 2 * 6, fullGlyphs = 14; // "Replay", "Replay Tape Full"
    struct Case {
        int recording;
        bool outOfMemory, overlays;
        int sprites;
    };
    const Case cases[] = {{1, false, true, 0},           {0, false, true, replayGlyphs}, {0, false, false, 0},
                          {1, true, true, fullGlyphs},   {1, true, false, 0},            {0, true, true, replayGlyphs}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recording << "/" << c.outOfMemory << "/" << c.overlays);
        pMission->Reset();
        pMission->Initialize(c.recording);
        if (c.outOfMemory) pMission->SetReplayOutOfMemory();
        EnableOverlays(c.overlays);
        Recorded::sprites = 0;
        play->CBasicGameState::OnRender2D(nullptr);
        EXPECT_EQ(Recorded::sprites, c.sprites);
    }
    pMission->Reset();
    pMission->Initialize(1);
}

TEST_F(InGameMenuTest, WithoutItsLibraryTheMenuSaysSoAndThePlayGoesOn) {
    testing::internal::CaptureStdout();
    SetGameState(GS_CInGameMenuState, nullptr, 0);
    g_pSystem->ManageGameState();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CInGameMenuState::OnInitialise(...) : No Intreface pointer!!! \n"), std::string::npos) << out;
    EXPECT_EQ(g_pCurrentState, play);
    EXPECT_FALSE(Updateable::paused);
    EXPECT_TRUE(OverlaysEnabled());
    EXPECT_EQ(Recorded::blankFrames, 0);
}

} // namespace
