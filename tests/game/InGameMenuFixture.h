// The in-game menu's test fixture: a career play made as the stack makes it, over a disc holding
// the sample in-game project and its sprites, with the blank frames and sprites the menu asks for
// counted, and helpers that ask the pause menu's handler for texts and send it commands.
#pragma once

#include <gtest/gtest.h>
#include <memory>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "Frontend/FECommands.h"
#include "Frontend/FEReply.h"
#include "Frontend/FrontendGlobals.h"
#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaGames.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/ArenaGameTable.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/CareerGameState.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "sound/SoundProbe.h"
#include "SystemSupport.h"
#include "System/OverlayTexture.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "hw/trace.h"
#include "mc/IconFiles.h"
#include "stream/StreamFixtures.h"
#include "xavstr/ee/XAVStr.h"


namespace kvtest {

struct Recorded {
    static inline int blankFrames = 0;
    static inline int sprites = 0;
};

inline std::string Reply(unsigned short item) {
    unsigned short data[4] = {};
    DemoPauseMessageHandler(FECM_REQUEST_VALUE, item, data);
    if (data[0] != FE_RETURN_STRING) return "<no text>";
    std::string s;
    for (const unsigned short* p = FEReplyText(); *p; ++p) s += static_cast<char>(*p);
    return s;
}

inline void Command(unsigned short item) { DemoPauseMessageHandler(FECM_SEND_MESSAGE, item, nullptr); }

class InGameMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(2);
        SetRecordReplayMode(1);
        bZVDemo_PlayMovie = 0;
        userOptions = InitialUserOptions();
        Recorded::blankFrames = Recorded::sprites = 0;
        sysutilseam::Get().pfnBlankFrame = [] { ++Recorded::blankFrames; };
        sysutilseam::Get().pfnFEDrawSprite = [](FE_SPRITE*, externalTextureInfo*, Material*) { ++Recorded::sprites; };
        if (!gs_pXAVStr) {
            gs_pXAVStr = new XAVStr(2, 3);
            m_bOwnStreamer = true;
        }
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        auto add = [&](std::string name, std::vector<uint8_t> bytes) {
            std::replace(name.begin(), name.end(), '\\', '/');
            files.emplace_back(name, std::move(bytes));
        };
        for (auto& [name, bytes] : kvfep::BuildProject(kvfep::InGameMenuProject(), kvfep::kInGameMenuName)) add(name, bytes);
        // The stand-in for the arena editor's menus, which the save menu's arena modes borrow.
        for (auto& [name, bytes] : kvfep::BuildProject(kvfep::ArenaSaveLoadProject(), "FRONTEND\\ARENA\\SAVELOAD.FEP"))
            add(name, bytes);
        add(kvfep::kInGameSpriteSet, kvfep::ScoreSpriteSet());
        // The card icons the replay save menu's saves copy into their folders.
        for (const char* icon : {"career.ico", "arena.ico"}) {
            std::string name = std::string("MEDIA/") + icon;
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            add(name, kvmc::MakeIcon(icon, 640));
        }
        // The level's music, long enough to play through any test.
        add("AUDIO/LOUISIAN.XAV", kvtest::MusicStream(250, 2));
        m_disc = std::make_unique<kvtest::TempDisc>(files);
        m_sound = std::make_unique<kvtest::SoundProbe>();
        EnableOverlays(1);
        SetGameState(GS_CCareerGameState, nullptr, 0);
        g_pSystem->ManageGameState();
        ASSERT_TRUE(g_pCurrentState && g_pCurrentState->GetStateID() == GS_CCareerGameState);
        play = static_cast<CCareerGameState*>(g_pCurrentState);
        ASSERT_NE(play->m_pFrontendInterface, nullptr);
    }
    void TearDown() override {
        kvtest::UnwindStates();
        m_sound.reset();
        CMission::GetInstance()->SetMissionTypeForTests(0);
        agGetArenaGames() = CArenaGames();
        sysutilseam::Get() = {};
        if (m_bOwnStreamer) {
            delete gs_pXAVStr;
            gs_pXAVStr = nullptr;
        }
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
        userOptions = InitialUserOptions();
        SetRecordReplayMode(1);
        hw::trace::Enable(false);
    }
    // The menu over the play on a screen ("" for the one it was on), as the play asks for it.
    CInGameMenuState* Open(const char* screen = "") {
        play->SetInGameMenuState(screen);
        g_pSystem->ManageGameState();
        if (!g_pCurrentState || g_pCurrentState->GetStateID() != GS_CInGameMenuState) return nullptr;
        return static_cast<CInGameMenuState*>(g_pCurrentState);
    }
    std::string Screen() const {
        const char* label = play->m_pFrontendInterface->GetScreenLabel();
        return label ? std::string(label, strnlen(label, 4)) : "";
    }
    static int Count(const std::vector<std::string>& trace, const std::string& what) {
        return static_cast<int>(std::count(trace.begin(), trace.end(), what));
    }

    CCareerGameState* play = nullptr;
    std::unique_ptr<kvtest::TempDisc> m_disc;
    std::unique_ptr<kvtest::SoundProbe> m_sound; // what the sound module was asked
    bool m_bOwnStreamer = false;
};

} // namespace kvtest
