// The arena play tests' fixture: a disc holding the sample in-game project and its sprite set and
// the sample car (as the arena's fallback model too), the level list on the stunt arena, and the
// arena play pushed as the arena editor pushes it, live or as a replay.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Actors/Car.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/ArenaGameState.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "SystemSupport.h"
#include "System/ContentFault.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "layout/LayoutWriter.h"
#include "mc/IconFiles.h"
#include "van/VanWriter.h"

namespace kvtest {

class ArenaPlayTest : public ::testing::Test {
protected:
    static constexpr int kArenaLevel = 29;

    void SetUp() override {
        kvtest::ResetConsole();
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(kArenaLevel);
        SetRecordReplayMode(1);
        saArenaCarType = 0;
        MemcardVehicleId = -1;
        // The arena's placed toys, and the layout handed to the play: its podium.
        saCreateArenaObjects();
        const std::vector<uint8_t> layout = kvlayout::Write({{{0, 11.0f, 0.0f, 16.0f, 0.0f, 0.75f}}});
        ASSERT_TRUE(g_pArenaLayoutPack->LoadGeneralBuffer(layout.data(), static_cast<unsigned>(layout.size())));
        ASSERT_TRUE(g_pArenaLayoutPack->GeneralBufferToPlayBuffer());
        CBasicGameState::PlayerCameraChoice = -1;
        sysutilseam::Get().pfnBlankFrame = [] {};
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        auto add = [&](std::string name, std::vector<uint8_t> bytes) {
            std::replace(name.begin(), name.end(), '\\', '/');
            files.emplace_back(name, std::move(bytes));
        };
        for (auto& [name, bytes] : kvfep::BuildProject(kvfep::InGameMenuProject(), kvfep::kInGameMenuName)) add(name, bytes);
        add(kvfep::kInGameSpriteSet, kvfep::ScoreSpriteSet());
        const std::vector<uint8_t> car = van::Write(van::SampleCar());
        add("vehicles/000/Model001.van", car);
        add("vehicles/000/Model000.van", car);
        // The card icon an arena save copies into its folder.
        add("MEDIA/ARENA.ICO", kvmc::MakeIcon("arena.ico", 640));
        m_disc = std::make_unique<kvtest::TempDisc>(files);
        CMission::GetInstance()->SetMissionTypeForTests(3);
    }
    void TearDown() override {
        kvtest::UnwindStates();
        saDestroyArenaObjects();
        CMission::GetInstance()->SetMissionTypeForTests(0);
        sysutilseam::Get() = {};
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
        SetRecordReplayMode(1);
        saArenaCarType = 0;
        MemcardVehicleId = -1;
        ContentFaultClear();
    }
    // Pushes the arena play (as the editor does, or under the given id); null when it did not stay.
    static CArenaGameState* PushPlay(DWORD id = GS_CArenaGameState) {
        SetGameState(id, nullptr, 0);
        g_pSystem->ManageGameState();
        return Top() == GS_CArenaGameState ? static_cast<CArenaGameState*>(g_pCurrentState) : nullptr;
    }
    static DWORD Top() { return g_pCurrentState ? g_pCurrentState->GetStateID() : 0; }
    static const Car* CarOf(const CArenaGameState* pPlay) {
        return pPlay && pPlay->m_hArenaCar ? dynamic_cast<Car*>(__GetClassPointer(pPlay->m_hArenaCar)) : nullptr;
    }
    // The play on top ends as its menu result asks, and whatever it asked for next starts.
    static void EndPlayAndFollow() {
        g_bRemoveGameState = 1;
        g_pSystem->ManageGameState();
    }

    std::unique_ptr<kvtest::TempDisc> m_disc;
};

} // namespace kvtest
