// The training tests' fixture: a disc holding the sample in-game project, the training car
// choice's project and their sprite sets, and a training play pushed over the training loop as the
// routing hub leaves it once the test's mission has loaded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Frontend/FECommands.h"
#include "Frontend/FEReply.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaGames.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/TrainingGameState.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "SystemSupport.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "fep/ArenaProjects.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "hw/trace.h"

namespace kvtest {

// Asks the pause menu's message handler for an item's value. A reply of another kind gives "<no
// text>", so a test can tell it from an empty string.
inline std::string MenuText(unsigned short item) {
    unsigned short data[4] = {};
    DemoPauseMessageHandler(FECM_REQUEST_VALUE, item, data);
    if (data[0] != FE_RETURN_STRING) return "<no text>";
    std::string s;
    // The reply is zero-terminated 16-bit text. The cast narrows each unit to a char, so only
    // plain characters survive unchanged.
    for (const unsigned short* p = FEReplyText(); *p; ++p) s += static_cast<char>(*p);
    return s;
}

// A derived fixture that overrides SetUp or TearDown has to call these versions too, SetUp first,
// since the disc, the mission type and the state stack are prepared here.
class TrainingTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(gs_LevelList.GetMinigameSpeedLevel(0));
        SetRecordReplayMode(1);
        agGetArenaGames() = CArenaGames();
        agSetDefaultHighscores();
        sysutilseam::Get().pfnBlankFrame = [] {};
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        auto add = [&](std::string name, std::vector<uint8_t> bytes) {
            std::replace(name.begin(), name.end(), '\\', '/');
            files.emplace_back(name, std::move(bytes));
        };
        for (auto& [name, bytes] : kvfep::BuildProject(kvfep::InGameMenuProject(), kvfep::kInGameMenuName)) add(name, bytes);
        add(kvfep::kInGameSpriteSet, kvfep::ScoreSpriteSet());
        for (auto& [name, bytes] : kvfep::BuildProject(kvfep::TrainingCarProject(), kvfep::kTrainingCarName)) add(name, bytes);
        add(kvfep::kTrainingCarSpriteSet, kvfep::TrainingCarSpriteSet());
        // Has to come before the first state is pushed: constructing the disc makes it the current
        // one, and the states load from it.
        m_disc = std::make_unique<kvtest::TempDisc>(files);
        CMission::GetInstance()->SetMissionTypeForTests(EMS_MT_ArenaGame);
        CMission::GetInstance()->SetMissionSubTypeForTests(EMS_MST_ArenaGame_RaceTrack);
        // The loop's own load requests are not followed here: the play goes straight over it.
        SetGameState(GS_CInitTrainingGameState, nullptr, 0);
        g_pSystem->ManageGameState();
        // Pops whatever was pushed above the training loop. The request is cleared on each pass so
        // that nothing a removal asked for stays pending.
        while (g_pCurrentState && Top() != GS_CInitTrainingGameState) {
            g_pSystem->RemoveGameState();
            gs_dwPendingGameState = 0;
        }
        g_bRemoveGameState = 0;
        gs_dwPendingGameState = 0;
        // Set again after the pushes and pops above, so that the play starts with these values
        // whatever those states did to the mission.
        CMission::GetInstance()->SetMissionTypeForTests(EMS_MT_ArenaGame);
        CMission::GetInstance()->SetMissionSubTypeForTests(EMS_MST_ArenaGame_RaceTrack);
        play = PushPlay();
    }
    void TearDown() override {
        // States go first, while the disc and the hooks they may use are still in place.
        kvtest::UnwindStates();
        CMission::GetInstance()->SetMissionTypeForTests(0);
        CMission::GetInstance()->SetMissionSubTypeForTests(0);
        agGetArenaGames() = CArenaGames();
        agSetDefaultHighscores();
        // Drops every hook at once, including those a test installed itself.
        sysutilseam::Get() = {};
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
        SetRecordReplayMode(1);
        hw::trace::Enable(false);
    }
    // Requests the play and lets the system act on it. The id is checked before the downcast; null
    // means another state ended up on top.
    static CTrainingGameState* PushPlay() {
        SetGameState(GS_CTrainingGameState, nullptr, 0);
        g_pSystem->ManageGameState();
        return Top() == GS_CTrainingGameState ? static_cast<CTrainingGameState*>(g_pCurrentState) : nullptr;
    }
    static DWORD Top() { return g_pCurrentState ? g_pCurrentState->GetStateID() : 0; }
    static DWORD Below() {
        return g_pCurrentState && g_pCurrentState->GetPreviousState() ? g_pCurrentState->GetPreviousState()->GetStateID() : 0;
    }
    // Needs a non-null play. The label is read up to four characters, as it may lack a terminator.
    std::string Screen() const {
        const char* label = play->m_pFrontendInterface ? play->m_pFrontendInterface->GetScreenLabel() : nullptr;
        return label ? std::string(label, strnlen(label, 4)) : "";
    }
    // The race won and its stunt over, as the mission has it once its success delay has run.
    static void WinTheRace(u32 frames) {
        CMission* pMission = CMission::GetInstance();
        pMission->StuntComplete(0, 0);
        // Stops as soon as the stunt is over, after at most SUCCESS_DELAY + 2 updates: a delay of
        // 10 would allow 12.
        for (int i = 0; i <= CMission::SUCCESS_DELAY + 1 && !pMission->IsStuntOver(); ++i) pMission->OnUpdate();
        // Written last, so that the updates above cannot change it.
        agGetArenaGames().m_minigameStats.timeTaken = frames;
    }

    // Not reset when the state is popped, so it must not be used after a restart or an unwind.
    CTrainingGameState* play = nullptr;
    // Outlives TearDown, as it is destroyed with the fixture.
    std::unique_ptr<kvtest::TempDisc> m_disc;
};

} // namespace kvtest
