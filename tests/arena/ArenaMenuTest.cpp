// The arena play's menus: the screen each moment opens (pause live or in a replay, after the
// scoring), the arena results that the end menus' buttons and the shared pause buttons give over
// an arena play, and a result followed through the state stack.
#include "ArenaFixture.h"

#include "Frontend/FECommands.h"
#include "felib/Source/feTypes.h"

namespace kvtest {
namespace {

using ArenaMenuTest = ArenaPlayTest;

std::string Label(IFrontend* pFE) {
    const char* label = pFE ? pFE->GetScreenLabel() : nullptr;
    return label ? std::string(label, strnlen(label, 4)) : "";
}

TEST_F(ArenaMenuTest, EachMomentOpensItsScreen) {
    struct Case {
        const char* what;
        bool replay;
        bool start;         // start pressed (else: the scoring state ended)
        const char* screen;
    };
    const Case cases[] = {{"paused live", false, true, "MAIN"},
                          {"paused in a replay", true, true, "REPL"},
                          {"a scored drive", false, false, "EndB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRecordReplayMode(c.replay ? 0 : 1);
        CArenaGameState* play = PushPlay();
        ASSERT_NE(play, nullptr);
        if (c.start) {
            _tagJOYPADSCAN scan{};
            scan.bStart = 1;
            play->OnUpdate_PadHandle(&scan);
            // Asked again before the menu is on top: still one menu.
            play->OnUpdate_PadHandle(&scan);
        } else {
            play->OnFocusState(GS_CScoringState, 0);
        }
        g_pSystem->ManageGameState();
        ASSERT_EQ(Top(), static_cast<DWORD>(GS_CInGameMenuState));
        EXPECT_EQ(g_pCurrentState->GetPreviousState(), play) << "one menu, straight over the play";
        EXPECT_EQ(Label(GetIngameMenuInterface()), c.screen);
        kvtest::UnwindStates();
    }
}

// The select list of each button of an in-game screen, as the sample disc writes it.
std::vector<std::vector<kvfep::Command>> ButtonsOf(const char* label) {
    std::vector<std::vector<kvfep::Command>> lists;
    for (const kvfep::Screen& s : kvfep::InGameMenuProject().screens)
        if (s.label == label)
            for (const kvfep::Button& b : s.buttons) lists.push_back(b.lists[kvfep::kSelect]);
    return lists;
}

TEST_F(ArenaMenuTest, EveryButtonOverTheArenaGivesAnArenaResult) {
    struct Case {
        const char* screen;
        bool replay;
        std::vector<int> results; // per button; 0: not the arena's (another handler's button)
    };
    const Case cases[] = {
        {"EndB", false, {PARAM_OUT_ARENA_DRIVE_RESET_AND_RESTART, PARAM_OUT_ARENA_DRIVE_REPLAY, PARAM_OUT_ARENA_DRIVE_EXIT}},
        {"REPF", true, {PARAM_OUT_ARENA_END_REPLAY_RESTART, PARAM_OUT_ARENA_END_REPLAY_DRIVE, PARAM_OUT_ARENA_END_REPLAY_EXIT}},
        // The pause screens the plays share: SETUP goes to its screen and CHOOSE CAR is training's;
        // WATCH REPLAY, the last, is the arena's.
        {"MAIN", false,
         {PARAM_OUT_ARENA_DRIVE_RETURN, PARAM_OUT_ARENA_DRIVE_RESET_AND_RESTART, 0, PARAM_OUT_ARENA_DRIVE_EXIT, 0,
          PARAM_OUT_ARENA_DRIVE_REPLAY}},
        {"REPL", true, {PARAM_OUT_ARENA_REPLAY_RETURN, PARAM_OUT_ARENA_REPLAY_RESTART, 0, PARAM_OUT_ARENA_REPLAY_EXIT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        SetRecordReplayMode(c.replay ? 0 : 1);
        CArenaGameState* play = PushPlay();
        ASSERT_NE(play, nullptr);
        play->SetInGameMenuState(c.screen);
        g_pSystem->ManageGameState();
        ASSERT_EQ(Top(), static_cast<DWORD>(GS_CInGameMenuState));
        EXPECT_EQ(Label(GetIngameMenuInterface()), c.screen) << "the in-game project has the screen";
        const auto buttons = ButtonsOf(c.screen);
        ASSERT_EQ(buttons.size(), c.results.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            g_bRemoveGameState = 0;
            bool handled = false;
            for (const kvfep::Command& cmd : buttons[i])
                if (cmd.code == FECM_SEND_MESSAGE) handled = ArenaMenuMessage(cmd.code, cmd.arg, nullptr);
            EXPECT_EQ(handled, c.results[i] != 0) << "button " << i;
            if (c.results[i] == 0) continue;
            EXPECT_EQ(CInGameMenuState::GetExitReason(), c.results[i]) << "button " << i;
            EXPECT_NE(g_bRemoveGameState, 0) << "button " << i;
        }
        g_bRemoveGameState = 0;
        kvtest::UnwindStates();
    }
}

TEST_F(ArenaMenuTest, TheArenasButtonsAreOpenOnlyOverTheArenaAndTheSharedOnesLeftAloneElsewhere) {
    const auto watch = static_cast<unsigned short>(int(IGI_ARENA_RESULT_0) + int(PARAM_OUT_ARENA_DRIVE_REPLAY));
    auto state = [&] {
        unsigned short data[4] = {};
        DemoPauseMessageHandler(FECM_REQUEST_STATE, watch, data);
        return data[2];
    };
    CArenaGameState* play = PushPlay();
    ASSERT_NE(play, nullptr);
    play->SetInGameMenuState("MAIN");
    g_pSystem->ManageGameState();
    EXPECT_EQ(state(), 4) << "open over the arena";
    kvtest::UnwindStates();

    SetGameState(GS_CCareerGameState, nullptr, 0);
    g_pSystem->ManageGameState();
    SetGameState(GS_CInGameMenuState, CBasicGameState::m_pFrontendInterface, 0);
    g_pSystem->ManageGameState();
    ASSERT_EQ(Top(), static_cast<DWORD>(GS_CInGameMenuState));
    EXPECT_EQ(state(), 2) << "disabled over a career stunt";
    for (int item : {int(IGI_CONTINUE), int(IGI_RESTART), int(IGI_EXIT), IGI_ARENA_RESULT_0 + 15})
        EXPECT_FALSE(ArenaMenuMessage(FECM_SEND_MESSAGE, static_cast<unsigned short>(item), nullptr)) << item;
}

TEST_F(ArenaMenuTest, RestartFromThePauseMenuDrivesAgainInAFreshPlay) {
    CArenaGameState* play = PushPlay();
    ASSERT_NE(play, nullptr);
    play->SetInGameMenuState("MAIN");
    g_pSystem->ManageGameState();
    ASSERT_EQ(Top(), static_cast<DWORD>(GS_CInGameMenuState));
    const u32 seedBefore = saArenaStartVars.startSeed;
    DemoPauseMessageHandler(FECM_SEND_MESSAGE, IGI_RESTART, nullptr);
    g_pSystem->ManageGameState();
    ASSERT_EQ(Top(), static_cast<DWORD>(GS_CArenaGameState));
    EXPECT_EQ(g_pCurrentState->GetPreviousState(), nullptr) << "the old play went";
    EXPECT_NE(saArenaStartVars.startSeed, seedBefore) << "the fresh drive starts from a new seed";
    EXPECT_FALSE(CMission::GetInstance()->IsReplay());

    // EXIT from the pause menu: the play goes and nothing follows it.
    static_cast<CArenaGameState*>(g_pCurrentState)->SetInGameMenuState("MAIN");
    g_pSystem->ManageGameState();
    DemoPauseMessageHandler(FECM_SEND_MESSAGE, IGI_EXIT, nullptr);
    g_pSystem->ManageGameState();
    EXPECT_EQ(Top(), 0u);
}

} // namespace
} // namespace kvtest
