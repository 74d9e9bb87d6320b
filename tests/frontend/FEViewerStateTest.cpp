// The main-menu state: how it starts (sound banks, project, pad values, options, music voices),
// the idle timeout into the demo movie, the input word rules, the commands its handler answers,
// screen centring and what it leaves behind when it ends.
#include "frontend/FrontendFixture.h"

#include "Frontend/FECommands.h"
#include "Renderer/GsSetup.h"
#include "felib/Source/feTypes.h"
#include "iop/xavstrm/StreamPlayer.h"

#include <algorithm>


namespace {

using fetest::FrontendState;
using fetest::Sounds;

// The arguments of every command with this word the sound module carried out.
std::vector<std::vector<int32_t>> Sent(uint32_t word) {
    kvtest::SoundProbe::Flush();
    std::vector<std::vector<int32_t>> out;
    for (const auto& c : kvtest::SoundProbe::Sent(word)) out.push_back(c.args);
    return out;
}

TEST_F(FrontendState, StartsTheMainProjectWithItsBanksPadValuesOptionsAndMusic) {
    userOptions.m_fMusicVolume = 0.2f; // replaced: the saved set is copied over the live one
    defaultOptions.m_fMusicVolume = 0.7f;
    Start();
    const auto trace = hw::trace::Take();
    auto at = [&](const std::string& entry) {
        for (size_t i = 0; i < trace.size(); ++i)
            if (trace[i] == entry) return static_cast<int>(i);
        ADD_FAILURE() << "not called: " << entry;
        return -1;
    };
    // Video off, then the music's two banks uploaded to the module (driver banks 1 and 2).
    EXPECT_LT(at("XAVStr::video(0)"), at("setRenderingGame(0)"));
    EXPECT_LT(at("setRenderingGame(0)"), at("sceSifCallRpc(4097)"));
    EXPECT_LT(at("sceSifCallRpc(4097)"), at("sceSifCallRpc(4098)"));
    EXPECT_TRUE(hw::sound::Bank(1).loaded);
    EXPECT_TRUE(hw::sound::Bank(2).loaded);
    // The two music voices start at the music volume (0.7, a level of 11,468), the left one only
    // on the left and the right one only on the right.
    kvtest::SoundProbe::Flush();
    std::vector<std::string> order;
    for (const auto& c : hw::sound::Commands()) {
        if (c.word == hw::sound::kBusVol) order.push_back("bus " + std::to_string(c.args[0]) + " " + std::to_string(c.args[1]));
        if (c.word == hw::sound::kFlags) order.push_back("flags " + std::to_string(c.args[1]));
        if (c.word == hw::sound::kVolStereo)
            order.push_back("levels " + std::to_string(c.args[1]) + " " + std::to_string(c.args[2]));
        if (c.word == hw::sound::kPlay) order.push_back("play " + std::to_string(c.args[1]) + " " + std::to_string(c.args[2]));
    }
    // The effects bus goes quiet first; the frame's update then re-sends the voices' levels.
    const auto quiet = std::find(order.begin(), order.end(), "bus 2 0");
    ASSERT_NE(quiet, order.end());
    const auto left = std::find(quiet, order.end(), "flags 262144");
    ASSERT_GE(order.end() - left, 6);
    const std::vector<std::string> expected = {"flags 262144", "levels 11468 0",   "play 1 0", "flags 131072",
                                               "levels 0 11468", "play 2 0"};
    EXPECT_EQ(std::vector<std::string>(left, left + 6), expected);
    for (int bank : {1, 2}) {
        bool sounding = false;
        for (int v = 0; v < hw::sound::kVoices; ++v)
            sounding |= hw::sound::Voice(v).bank == bank && hw::sound::Voice(v).sounding;
        EXPECT_TRUE(sounding) << "the voice of bank " << bank;
    }
    EXPECT_FLOAT_EQ(userOptions.m_fMusicVolume, 0.7f);
    EXPECT_EQ(FE_PAD_SELECT, 1u);
    EXPECT_EQ(FE_PAD_CANCEL, 2u);
    EXPECT_EQ(FE_PAD_LEFT, 64u);
    EXPECT_EQ(FE_PAD_RIGHT, 128u);
    EXPECT_EQ(FE_PAD_UP, 16u);
    EXPECT_EQ(FE_PAD_DOWN, 32u);
    EXPECT_EQ(FE_PAD_NOPAD, 0x8000u);
    EXPECT_EQ(Shown(), "MAIN");
}

TEST_F(FrontendState, IsRegisteredAndFitsTheStateArena) {
    const CGameStateExporter* e = CGameStateExporter::FindGameState(0x90);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->m_pszClassname, "CFEViewerState");
    EXPECT_LT(CGameState::ArenaSize(sizeof(CFEViewerState)), int{CStateMem::STATE_MEMORY_SIZE} / 4);
}

// Each frame draws the menu on the software graphics synthesizer, so the long counts are
// entered part way: the count itself is checked on the frames that run.
TEST_F(FrontendState, IdleOnMainEndsInTheDemoMovieAfter1500Frames) {
    Start();
    Frames(3, CFEViewerState::NO_PAD); // no pad: the count runs
    EXPECT_EQ(m_pState->idleTimer, 3);
    m_pState->idleTimer = 1497;
    Frames(2, CFEViewerState::NO_PAD);
    EXPECT_FALSE(Removed());
    EXPECT_EQ(m_pState->idleTimer, 1499);
    Frame(CFEViewerState::NO_PAD);
    EXPECT_TRUE(Removed());
    EXPECT_EQ(exitReason, FE_EXIT_PLAY_DEMO_MOVIE);
    EXPECT_EQ(Finish(), static_cast<DWORD>(FE_EXIT_PLAY_DEMO_MOVIE));
}

TEST_F(FrontendState, InputRestartsTheIdleCountAndOtherScreensHoldIt) {
    Start();
    Frames(4);
    EXPECT_EQ(m_pState->idleTimer, 4);
    m_pState->idleTimer = 1400;
    Frame(MENU_DOWN); // pad input: the count starts again
    EXPECT_EQ(m_pState->idleTimer, 0);
    Frames(2);
    EXPECT_EQ(m_pState->idleTimer, 2);
    // On the options screen the count stays at 0.
    m_pState->idleTimer = 1499;
    m_pState->GetInterface()->SetScreen(const_cast<char*>("OPTS"), false, true, false);
    Frames(3);
    EXPECT_FALSE(Removed());
    EXPECT_EQ(m_pState->idleTimer, 0);
}

TEST_F(FrontendState, StartAloneReachesTheLibraryAsNothing) {
    Start();
    m_pState->GetInterface()->SetScreen(const_cast<char*>("OPTS"), false, true, false);
    Frame();
    ASSERT_EQ(Label(), "OPTS");
    // The library's own drop-back bit is the start button's word: alone it must not drop back.
    Frames(3, CFEViewerState::START_ONLY);
    EXPECT_EQ(Label(), "OPTS");
}

TEST_F(FrontendState, CancelIsIgnoredWhileACardRequestCountsDown) {
    Start();
    m_pState->GetInterface()->SetScreen(const_cast<char*>("OPTS"), false, true, false);
    Frame();
    m_pState->m_memcardReqTimer = 10;
    Frame(MENU_CANCEL);
    Frame();
    EXPECT_EQ(Label(), "OPTS");
    m_pState->m_memcardReqTimer = 0;
    Frame(MENU_CANCEL);
    Frame();
    EXPECT_EQ(Label(), "MAIN");
}

TEST_F(FrontendState, HandlerCommandsFollowTheMainMenuTable) {
    Start();
    // Item 3 asked for its state: disabled, nothing started.
    alignas(8) unsigned short reply[FE_REPLY_BUFFER_BYTES / 2] = {};
    FE_MessageHandler(130, 3, reply);
    EXPECT_EQ(reply[0], 0xFFFC);
    EXPECT_EQ(reply[2], 2);
    FE_MessageHandler(131, 2, nullptr);
    FE_MessageHandler(131, 99, nullptr); // no such item
    FE_MessageHandler(5, 0, nullptr);    // no such message
    EXPECT_FALSE(Removed());
    // Item 1: the first stunt of film 1, recorded live.
    SetRecordReplayMode(0);
    exitReason = 7;
    FE_MessageHandler(131, 1, nullptr);
    EXPECT_TRUE(Removed());
    EXPECT_EQ(exitReason, FE_EXIT_PLAY_GAME);
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 2);
    EXPECT_EQ(gs_LevelList.GetMissionIndex(), 0);
    g_bRemoveGameState = 0;
    // Item 0 as a state query performs the command too.
    FE_MessageHandler(130, 0, reply);
    EXPECT_TRUE(Removed());
    EXPECT_EQ(exitReason, FE_EXIT_PLAY_DEMO_MOVIE);
}

TEST_F(FrontendState, TheStartButtonOfMainPlaysTheFirstStunt) {
    Start();
    Frame();
    Frame(MENU_SELECT);
    for (int i = 0; i < 60 && !Removed(); ++i) Frame();
    EXPECT_TRUE(Removed());
    EXPECT_EQ(exitReason, FE_EXIT_PLAY_GAME);
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 2);
}

TEST_F(FrontendState, LauncherTableRowsNameTheirLevels) {
    struct Row {
        int film, stunt, level, mission;
    };
    const Row rows[] = {{0, 0, 0, 0}, {0, 4, 0, 4}, {1, 2, 4, 0}, {2, 2, 7, 1}, {3, 3, 11, 0},
                        {4, 3, 14, 2}, {5, 4, 19, 0}, {6, 0, 1, 0}, {6, 4, 15, 0}};
    Start();
    for (const Row& r : rows) {
        g_bRemoveGameState = 0;
        EXPECT_EQ(PlayStunt(r.film, r.stunt), 1);
        EXPECT_EQ(gs_LevelList.GetLevelIndex(), r.level) << r.film << "/" << r.stunt;
        EXPECT_EQ(gs_LevelList.GetMissionIndex(), r.mission) << r.film << "/" << r.stunt;
    }
    g_bRemoveGameState = 0;
    EXPECT_EQ(PlayStunt(1, 3), 0) << "past the end of a row";
    EXPECT_EQ(PlayStunt(7, 0), 0);
    EXPECT_FALSE(Removed());
}

struct MoveCase {
    int x, y, dx, dy;
    bool moved;
};

TEST_F(FrontendState, ScreenCentringKeepsThePictureInItsRange) {
    const MoveCase cases[] = {
        {231, 0, 12, 0, true},   {243, 0, 12, 0, false}, {-143, 0, -12, 0, true}, {-155, 0, -12, 0, false},
        {0, 55, 0, 12, true},    {0, 67, 0, 12, false},  {0, -29, 0, -12, true},  {0, -41, 0, -12, false},
    };
    Start();
    for (const MoveCase& c : cases) {
        userOptions.m_ScreenXOffset = c.x, userOptions.m_ScreenYOffset = c.y;
        Sounds::Clear();
        MoveScreenPosition(c.dx, c.dy);
        int x = 0, y = 0;
        GetScreenOffset(x, y);
        EXPECT_EQ(x, c.moved ? c.x + c.dx : c.x) << c.x << "," << c.y;
        EXPECT_EQ(y, c.moved ? c.y + c.dy : c.y) << c.x << "," << c.y;
        EXPECT_EQ(Sounds::Played(), std::vector<int>{c.moved ? IDS_FE_SELECT : IDS_FE_CANCEL});
        if (c.moved) {
            int lx = 0, ly = 0;
            m_pState->GetInterface()->GetScreenOffset(&lx, &ly);
            EXPECT_EQ(lx, x);
            EXPECT_EQ(ly, y);
        }
    }
}

TEST_F(FrontendState, CentringStartsFromTheLibraryAndCancelPutsItBack) {
    Start();
    m_pState->GetInterface()->SetScreenOffset(24, -12);
    FE_MessageHandler(131, 4, nullptr); // start: the library's offset becomes the restore point
    FE_MessageHandler(131, 7, nullptr);
    FE_MessageHandler(131, 9, nullptr);
    int x = 0, y = 0;
    GetScreenOffset(x, y);
    EXPECT_EQ(x, 36);
    EXPECT_EQ(y, 0);
    FE_MessageHandler(131, 5, nullptr); // cancel
    GetScreenOffset(x, y);
    EXPECT_EQ(x, 24);
    EXPECT_EQ(y, -12);
    int lx = 0, ly = 0;
    m_pState->GetInterface()->GetScreenOffset(&lx, &ly);
    EXPECT_EQ(lx, 24);
    EXPECT_EQ(ly, -12);
}

TEST_F(FrontendState, FinishShiftsTheRendererByTheOptionsAndStopsTheBlink) {
    Start();
    userOptions.m_ScreenXOffset = -36, userOptions.m_ScreenYOffset = 12;
    flashValue = 3;
    hw::trace::Clear();
    exitReason = FE_EXIT_NEW_GAME;
    EXPECT_EQ(Finish(), static_cast<DWORD>(FE_EXIT_NEW_GAME));
    int rx = 0, ry = 0;
    getScreenOffsets(&rx, &ry);
    EXPECT_EQ(rx, -36 + 16);
    EXPECT_EQ(ry, 12 + 22);
    EXPECT_EQ(flashValue, 16);
    const auto trace = hw::trace::Take();
    EXPECT_TRUE(Traced(trace, "setRenderingGame(1)"));
    EXPECT_TRUE(Traced(trace, "XAVStr::stop"));
    // The music's voices are stopped and its banks cleared from the module.
    EXPECT_EQ(Sent(hw::sound::kStop).size(), 2u);
    EXPECT_FALSE(hw::sound::Bank(1).loaded);
    EXPECT_FALSE(hw::sound::Bank(2).loaded);
    for (int v = 0; v < hw::sound::kVoices; ++v) EXPECT_FALSE(hw::sound::Voice(v).sounding) << v;
}

TEST_F(FrontendState, ResetRequestRestoresTheSavedOptions) {
    Start();
    SetDefaultUserOptions();
    const float saved = GetMusicVolume();
    SetMusicVolume(-0.3f);
    ASSERT_NE(GetMusicVolume(), saved);
    bResetDefaultOptions = 1;
    Frame();
    EXPECT_FLOAT_EQ(GetMusicVolume(), saved);
    EXPECT_EQ(bResetDefaultOptions, 0);
}

// ---- Options ---------------------------------------------------------------------------------

TEST_F(FrontendState, VolumeStepsAreAddedAndClamped) {
    Start();
    userOptions.m_fMusicVolume = 0.005f;
    EXPECT_EQ(SetMusicVolume(-0.01f), 0.0f);
    userOptions.m_fVoiceVolume = 0.995f;
    EXPECT_EQ(SetVoiceVolume(0.01f), 1.0f);
    userOptions.m_fEffectsVolume = 0.5f;
    EXPECT_FLOAT_EQ(SetSfxVolume(0.25f), 0.75f);
    kvtest::SoundProbe::Clear();
    userOptions.m_fMusicVolume = 0.5f;
    SetMusicVolume(0.0f);
    EXPECT_EQ(hw::xav::View().volume, 8191) << "the stream player's level";
    // Both voices at 0.5 (a level of 8,191), each on its own side.
    const auto levels = Sent(hw::sound::kVolStereo);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0][1], 8191);
    EXPECT_EQ(levels[0][2], 0);
    EXPECT_EQ(levels[1][1], 0);
    EXPECT_EQ(levels[1][2], 8191);
}

TEST_F(FrontendState, MusicVolumeOutsideTheFrontEndReachesOnlyTheStream) {
    Start();
    CGameState* pFront = g_pCurrentState;
    CNormalState other;
    other.m_dwID = 2;
    g_pCurrentState = &other;
    kvtest::SoundProbe::Clear();
    userOptions.m_fMusicVolume = 0.4f;
    SetMusicVolume(0.1f);
    g_pCurrentState = pFront;
    EXPECT_EQ(hw::xav::View().volume, 8191) << "the stream player's level";
    EXPECT_TRUE(Sent(hw::sound::kVolStereo).empty()) << "the music voices are left as they were";
}

TEST_F(FrontendState, SetUserOptionsAppliesTheLiveSet) {
    Start();
    userOptions.m_bChaseCameraAutoReverse = 1;
    userOptions.m_ScreenXOffset = 48;
    userOptions.m_ScreenYOffset = -24;
    userOptions.m_fVoiceVolume = 0.25f;
    bChaseCameraAutoReverse = 0;
    kvtest::SoundProbe::Clear();
    SetUserOptions();
    EXPECT_EQ(bChaseCameraAutoReverse, 1);
    int lx = 0, ly = 0;
    m_pState->GetInterface()->GetScreenOffset(&lx, &ly);
    EXPECT_EQ(lx, 48);
    EXPECT_EQ(ly, -24);
    const auto buses = Sent(hw::sound::kBusVol);
    EXPECT_NE(std::find(buses.begin(), buses.end(), std::vector<int32_t>{1, 1024}), buses.end()) << "voices at 0.25";
}

} // namespace

