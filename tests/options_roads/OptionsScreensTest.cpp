// The main menu's options screens over the sample disc's project, driven by menu input words as
// the pad gives them: SOUND steps the volumes (the stream, the menu music and the sound buses hear
// each step), GAME OPTIONS switches the options the plays read and names the camera a play starts
// in; cancel brings the options back as they were when the screen opened, DONE keeps them for the
// next time the front end starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/FrontendFixture.h"
#include "Frontend/FECommands.h"
#include "Frontend/FEOptions.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/SaveCareerReplayState.h"
#include "frontend/TextPlacement.h"
#include "Game/CameraManager.h"
#include "Game/InGameStates/BasicGameState.h"
#include "iop/xavstrm/StreamPlayer.h"

namespace {

using fetest::FrontendState;

std::vector<std::vector<int32_t>> Sent(uint32_t word) {
    kvtest::SoundProbe::Flush();
    std::vector<std::vector<int32_t>> out;
    for (const auto& c : kvtest::SoundProbe::Sent(word)) out.push_back(c.args);
    return out;
}

class OptionsScreens : public FrontendState {
protected:
    void SetUp() override {
        FrontendState::SetUp();
        userOptions = defaultOptions = InitialUserOptions();
        bChaseCameraAutoReverse = 0;
        CBasicGameState::PlayerCameraChoice = -1;
    }
    void TearDown() override {
        FrontendState::TearDown();
        userOptions = defaultOptions = InitialUserOptions();
        CBasicGameState::PlayerCameraChoice = -1;
    }
    // One press, then frames enough for the library to take it and any screen to fade in.
    void Press(unsigned pad) {
        Frame(pad);
        Frames(16);
    }
    // From the main menu: OPTIONS, then SOUND or (right of it) GAME OPTIONS.
    void OpenOptions(bool game) {
        Frames(16);
        Press(MENU_DOWN);
        Press(MENU_SELECT);
        ASSERT_EQ(Label(), "OPTS");
        if (game) Press(MENU_NEXT);
        Press(MENU_SELECT);
        ASSERT_EQ(Label(), game ? "GOPT" : "SOUN");
    }
    // Down to row r of the screen just opened (the highlight starts on the first row).
    void Row(int r) {
        for (int i = 0; i < r; ++i) Press(MENU_DOWN);
    }
    std::string Value(unsigned short id) { return Narrow(TextReply(id)); }
};

TEST_F(OptionsScreens, SoundStepsEachVolumeByATenthAndEveryStepReachesTheMix) {
    Start();
    OpenOptions(false);
    EXPECT_EQ(Value(FEI_MUSIC_UP), "70%");
    kvtest::SoundProbe::Clear();
    Press(MENU_PREVIOUS);
    Press(MENU_PREVIOUS);
    EXPECT_FLOAT_EQ(GetMusicVolume(), 0.5f);
    EXPECT_EQ(Value(FEI_MUSIC_UP), "50%");
    EXPECT_EQ(hw::xav::View().volume, 8191) << "the stream player at half";
    // The menu music's two voices follow, each on its own side.
    const auto levels = Sent(hw::sound::kVolStereo);
    ASSERT_GE(levels.size(), 2u);
    EXPECT_EQ(levels[levels.size() - 2][1], 8191);
    EXPECT_EQ(levels.back()[2], 8191);

    // Effects (bus 2) cannot go past full; voice (bus 1) goes down to silence and no further.
    Row(1);
    Press(MENU_NEXT);
    EXPECT_FLOAT_EQ(GetEffectsVolume(), 1.0f);
    EXPECT_EQ(Value(FEI_SFX_UP), "100%");
    Press(MENU_DOWN);
    kvtest::SoundProbe::Clear();
    for (int i = 0; i < 12; ++i) Press(MENU_PREVIOUS);
    EXPECT_EQ(GetVoiceVolume(), 0.0f);
    EXPECT_EQ(Value(FEI_VOICE_UP), "0%");
    const auto buses = Sent(hw::sound::kBusVol);
    ASSERT_FALSE(buses.empty());
    EXPECT_EQ(buses.back(), (std::vector<int32_t>{1, 0})) << "the voice bus silent";
}

TEST_F(OptionsScreens, GameOptionsSwitchWhatThePlaysRead) {
    Start();
    OpenOptions(true);
    struct Case {
        int row;
        unsigned short item;
        BOOL (*getter)();
        BOOL before;
    };
    const Case cases[] = {
        {0, FEI_TOGGLE_SUBTITLES, &SubtitlesEnabled, 0}, {1, FEI_TOGGLE_VIBRATION, &IsRumbleActive, 0},
        {2, FEI_TOGGLE_DAMAGE, &DamageOn, 1},            {3, FEI_TOGGLE_AUTO_RIGHT, &IsAutoRightOn, 0},
        {4, FEI_TOGGLE_EXPERT, &ExpertModeOn, 0},
    };
    int at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        Row(c.row - at);
        at = c.row;
        EXPECT_EQ(c.getter(), c.before);
        EXPECT_EQ(Value(c.item), c.before ? "ON" : "OFF");
        Press(MENU_SELECT);
        EXPECT_EQ(c.getter(), !c.before) << "cross switches it";
        EXPECT_EQ(Value(c.item), c.before ? "OFF" : "ON");
        Press(MENU_NEXT);
        EXPECT_EQ(c.getter(), c.before) << "and right switches it back";
        Press(MENU_PREVIOUS);
        EXPECT_EQ(c.getter(), !c.before) << "as left does";
    }
    // The chase camera's own copy of its auto-reverse follows the option.
    Row(6 - at);
    Press(MENU_SELECT);
    EXPECT_EQ(userOptions.m_bChaseCameraAutoReverse, 1);
    EXPECT_EQ(bChaseCameraAutoReverse, 1);
    EXPECT_EQ(Value(FEI_TOGGLE_CAMERA_REVERSE), "ON");
}

TEST_F(OptionsScreens, TheCameraRowNamesTheCameraTheNextPlayStartsIn) {
    Start();
    OpenOptions(true);
    Row(5);
    EXPECT_EQ(Value(FEI_NEXT_CAMERA), "CHASE");
    EXPECT_EQ(CBasicGameState::PlayerCameraChoice, -1) << "an option never set leaves the plays' choice alone";
    const struct {
        unsigned pad;
        const char* name;
        int camera;
    } steps[] = {{MENU_SELECT, "DRIVER", ECamId_CarrigDriver}, {MENU_NEXT, "BONNET", ECamId_CarrigBonnet},
                 {MENU_NEXT, "CHASE", ECamId_Chase},          {MENU_PREVIOUS, "BONNET", ECamId_CarrigBonnet}};
    for (const auto& step : steps) {
        Press(step.pad);
        EXPECT_EQ(Value(FEI_NEXT_CAMERA), step.name);
        EXPECT_EQ(userOptions.m_playerCamera, step.camera);
        EXPECT_EQ(CBasicGameState::PlayerCameraChoice, step.camera);
    }
}

TEST_F(OptionsScreens, CancelBringsBackTheOptionsTheScreenOpenedWith) {
    Start();
    OpenOptions(true);
    Press(MENU_SELECT); // subtitles on
    Row(1);
    Press(MENU_SELECT); // vibration on
    Row(4);
    Press(MENU_SELECT); // camera: the driver's
    ASSERT_TRUE(SubtitlesEnabled());
    ASSERT_TRUE(IsRumbleActive());
    Press(MENU_CANCEL);
    EXPECT_EQ(Label(), "OPTS");
    EXPECT_FALSE(SubtitlesEnabled());
    EXPECT_FALSE(IsRumbleActive());
    EXPECT_EQ(userOptions.m_playerCamera, 0);
    EXPECT_EQ(bResetDefaultOptions, 0) << "the reset was taken";

    // The volumes too, back at the mix they had.
    Press(MENU_PREVIOUS); // SOUND, left of GAME OPTIONS
    Press(MENU_SELECT);
    ASSERT_EQ(Label(), "SOUN");
    Press(MENU_PREVIOUS);
    ASSERT_FLOAT_EQ(GetMusicVolume(), 0.6f);
    kvtest::SoundProbe::Clear();
    Press(MENU_CANCEL);
    EXPECT_FLOAT_EQ(GetMusicVolume(), 0.7f);
    EXPECT_EQ(hw::xav::View().volume, int(0.7f * 16383)) << "the stream player's level again";
}

TEST_F(OptionsScreens, DoneKeepsTheOptionsForTheNextFrontEnd) {
    Start();
    OpenOptions(true);
    Press(MENU_SELECT); // subtitles on
    Press(MENU_UP);     // round to DONE
    Press(MENU_SELECT);
    EXPECT_EQ(Label(), "OPTS");
    EXPECT_TRUE(SubtitlesEnabled());
    Press(MENU_PREVIOUS);
    Press(MENU_SELECT);
    Press(MENU_NEXT); // music 80%
    Press(MENU_UP);
    Press(MENU_SELECT);
    EXPECT_EQ(Label(), "OPTS");
    // The front end starts again from its restore point: the kept options are it.
    Finish();
    Start();
    EXPECT_TRUE(SubtitlesEnabled());
    EXPECT_FLOAT_EQ(GetMusicVolume(), 0.8f);
}

// Volumes set on the pause menu's SETUP outlive the play: the front end that follows starts from
// them, so the options file saved there carries them.
TEST_F(OptionsScreens, VolumesSetOverAPlayReachTheNextFrontEnd) {
    Start();
    Finish();
    alignas(16) unsigned char acMenu[sizeof(CInGameMenuState)] = {};
    auto* pMenu = ::new (acMenu) CInGameMenuState;
    pMenu->m_dwID = CInGameMenuState::STATE_ID;
    CGameState* const pBelow = g_pCurrentState;
    g_pCurrentState = pMenu;
    for (int i = 0; i < 10; ++i) DemoPauseMessageHandler(131, IGI_MUSIC_DOWN, nullptr);
    for (int i = 0; i < 5; ++i) DemoPauseMessageHandler(131, IGI_VOICE_DOWN, nullptr);
    g_pCurrentState = pBelow;
    pMenu->~CInGameMenuState();
    EXPECT_NEAR(GetMusicVolume(), 0.6f, 1e-5f);
    Start();
    EXPECT_NEAR(GetMusicVolume(), 0.6f, 1e-5f);
    EXPECT_NEAR(GetVoiceVolume(), 0.95f, 1e-5f);
    EXPECT_FALSE(SubtitlesEnabled()) << "nothing else taken over";
}

TEST_F(OptionsScreens, ItemsOutsideTheScreensAreNotTheirs) {
    alignas(8) unsigned short reply[4] = {};
    for (unsigned short id : {static_cast<unsigned short>(FEI_OPTIONS_ENTER - 1), static_cast<unsigned short>(FEI_PREV_CAMERA + 1)})
        EXPECT_FALSE(HandleOptionsItem(131, id, reply)) << id;
    // A value asked of a command that shows none writes no reply.
    EXPECT_TRUE(HandleOptionsItem(128, FEI_MUSIC_DOWN, reply));
    EXPECT_EQ(reply[0], 0);
}

// Every name and every value an options row can show lies inside its plate, by the drawn font's
// measures and the screens' layout.
TEST(OptionsLayout, EveryNameAndValueFitsItsPlate) {
    using L = kvfep::OptionsLayout;
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    auto width = [&](const std::string& text, int align, int left, int right) {
        const auto glyphs = kvtest::PlaceText(font, kvfep::Utf16(text), left, 0, right, L::h, align, 1.0f);
        EXPECT_FALSE(glyphs.empty()) << text;
        float x0 = 1e9f, x1 = -1e9f;
        for (const auto& g : glyphs) x0 = std::min(x0, g.x0), x1 = std::max(x1, g.x1);
        return std::pair{x0, x1};
    };
    const std::vector<std::string> values = {"ON", "OFF", "0%", "100%", "CHASE", "DRIVER", "BONNET"};
    for (const auto* rows : {&kvfep::SoundOptionsRows(), &kvfep::GameOptionsRows()})
        for (const kvfep::OptionsRow& row : *rows) {
            SCOPED_TRACE(row.name);
            const auto [n0, n1] = width(row.name, 0, L::labelLeft, L::labelRight);
            EXPECT_GE(n0, float(L::labelLeft));
            EXPECT_LE(n1, float(L::labelRight)) << "the name runs into the value";
            for (const std::string& v : values) {
                const auto [v0, v1] = width(v, 2, L::valueLeft, L::valueRight);
                EXPECT_GE(v0, float(L::valueLeft)) << v;
                EXPECT_LE(v1, float(L::w)) << v << " runs off the plate";
            }
            EXPECT_LE(font.lineHeight, unsigned(L::h));
        }
    // GAME OPTIONS on its wider plate, with room to spare at both ends.
    const auto [g0, g1] = width("GAME OPTIONS", 2, 0, kvfep::kGameOptionsButtonW);
    EXPECT_GE(g0, 4.0f);
    EXPECT_LE(g1, float(kvfep::kGameOptionsButtonW - 4));
    EXPECT_LE(kvfep::kGameOptionsButtonX + kvfep::kGameOptionsButtonW, 640);
    // The rows and DONE keep off the screen's foot.
    const int rows = static_cast<int>(kvfep::GameOptionsRows().size());
    EXPECT_LE(L::y + rows * L::step + 8 + kvfep::MenuLayout::h, 512);
}

// SAVE REPLAY and SAVE RUN over each play: the save menu's mode they open, or -1 (disabled).
TEST(ReplaySaveModes, EachPlaySavesItsOwnKindOfReplay) {
    CNormalState career, training, arena, other;
    career.m_dwID = GS_CCareerGameState;
    training.m_dwID = GS_CTrainingGameState;
    arena.m_dwID = GS_CArenaGameState;
    other.m_dwID = GS_CFlybyState;
    using S = CSaveCareerReplayState;
    IFrontend* const editorMenus = CArenaEditState::m_piSaveLoadMenus;
    alignas(16) static unsigned char fakeMenus[16];
    struct Case {
        const char* what;
        const CGameState* play;
        bool named, editor;
        int replay, run; // the modes of SAVE REPLAY and SAVE RUN
    };
    const Case cases[] = {
        {"a career stunt", &career, true, false, S::MODE_SAVE_CAREER_REPLAY, -1},
        {"a stunt without a career", &career, false, false, -1, -1},
        {"a training run", &training, false, false, -1, S::MODE_SAVE_TRAINING_GAME_REPLAY},
        {"an arena drive", &arena, false, true, S::MODE_SAVE_ARENA_REPLAY, -1},
        {"an arena replay without its editor", &arena, false, false, -1, -1},
        {"a fly-by", &other, true, true, -1, -1},
        {"no play", nullptr, true, true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::snprintf(Career.PlayerName, sizeof Career.PlayerName, "%s", c.named ? "ULO" : "");
        CArenaEditState::m_piSaveLoadMenus = c.editor ? reinterpret_cast<IFrontend*>(fakeMenus) : nullptr;
        EXPECT_EQ(ReplaySaveMode(c.play, IGI_SAVE_REPLAY), c.replay);
        EXPECT_EQ(ReplaySaveMode(c.play, IGI_SAVE_TRAINING_RUN), c.run);
        EXPECT_EQ(ReplaySaveMode(c.play, IGI_CONTINUE), -1);
    }
    CArenaEditState::m_piSaveLoadMenus = editorMenus;
    Career = CCareer();
}

} // namespace
