// The stunt-arena hub, pushed as the routing hub will push it: the level list moved to the arena
// level and the arena made in the mode asked for, the editor started after the loads (new with
// code 0; preset with code 1 and the disc's sample layout in the arena's general buffer), the load
// and replay modes closing after the mission's load, a refused mode, and the list back at its
// start with the arena gone when the hub ends.
#include <gtest/gtest.h>

#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/GameStateIds.h"
#include "Game/LevelList.h"
#include "Game/StuntArenaState.h"
#include "SystemSupport.h"
#include "layout/LayoutWriter.h"

namespace {

class StuntArenaHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(5);
    }
    void TearDown() override {
        kvtest::UnwindStates();
        ArenaDestroy();
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
    }
    // Pushes the hub in `mode`; the id it asked for (0: none).
    static DWORD Enter(DWORD mode) {
        gs_dwPendingGameState = 0;
        SetGameState(GS_CStuntArenaState, nullptr, mode);
        g_pSystem->AddGameState(GS_CStuntArenaState);
        const DWORD requested = gs_dwPendingGameState;
        gs_dwPendingGameState = 0;
        return requested;
    }
    static CGameState* Hub() {
        return g_pCurrentState && g_pCurrentState->GetStateID() == GS_CStuntArenaState ? g_pCurrentState : nullptr;
    }
};

TEST_F(StuntArenaHubTest, EachModeLoadsTheArenaAndStartsWhatItCan) {
    struct Case {
        DWORD mode;
        DWORD afterMission; // 0: the hub ends itself
        DWORD code;         // the editor's
    };
    const Case cases[] = {{0, GS_CArenaEditState, 0}, {1, 0, 0}, {2, GS_CArenaEditState, 1}, {3, 0, 0}};
    // The disc's sample layout: the preset.
    const std::vector<uint8_t> sample = kvlayout::Write({{{0, 11.0f, 0.0f, 16.0f, 0.0f, 0.75f}, {1, 45.0f, 0.0f, 16.0f, 0.0f, 0.75f}}});
    const kvtest::TempDisc disc({{"stunts/Arena/Sample.lay", sample}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gs_LevelList.SetLevel(5);
        EXPECT_EQ(Enter(c.mode), static_cast<DWORD>(GS_CLoadLevelState));
        ASSERT_NE(Hub(), nullptr);
        EXPECT_TRUE(gs_LevelList.IsArena());
        EXPECT_STREQ(gs_LevelList.GetMissionName(), "Stunt Arena");
        EXPECT_TRUE(saArenaExists());
        EXPECT_EQ(saGetArenaMode(), static_cast<SAEAM_ArenaMode>(c.mode));

        g_bRemoveGameState = 0;
        Hub()->OnFocusState(GS_CLoadLevelState, 1);
        EXPECT_EQ(gs_dwPendingGameState, static_cast<DWORD>(GS_CLoadMission));
        gs_dwPendingGameState = 0;
        g_pArenaLayoutPack->setBufferDataSize(CArenaLayoutPack::EBuffer_General, 0);
        Hub()->OnFocusState(GS_CLoadMission, 1);
        EXPECT_EQ(gs_dwPendingGameState, c.afterMission);
        EXPECT_EQ(gs_dwStateParam, c.code);
        // Only the preset has the sample in the general buffer.
        EXPECT_EQ(g_pArenaLayoutPack->getSizeofBufferData(CArenaLayoutPack::EBuffer_General),
                  c.code == 1 ? sample.size() : 0u);
        EXPECT_EQ(g_bRemoveGameState != 0, c.afterMission == 0) << "never waits with no state that draws";
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
        // The editor's end ends the hub; any other state's end shows the front end.
        Hub()->OnFocusState(GS_CArenaEditState, 0);
        EXPECT_NE(g_bRemoveGameState, 0);
        g_bRemoveGameState = 0;
        Hub()->OnFocusState(GS_CInGameMenuState, 0);
        EXPECT_EQ(gs_dwPendingGameState, static_cast<DWORD>(GS_CFEViewerState));
        gs_dwPendingGameState = 0;

        // Leaving: back to level 0, mission 0, the arena gone.
        g_pSystem->RemoveGameState();
        gs_dwPendingGameState = 0;
        EXPECT_EQ(gs_LevelList.GetLevelIndex(), 0);
        EXPECT_EQ(gs_LevelList.GetMissionIndex(), 0);
        EXPECT_FALSE(saArenaExists());
        kvtest::UnwindStates();
    }
}

TEST_F(StuntArenaHubTest, AModeOutsideTheFourIsRefusedAtOnce) {
    EXPECT_EQ(Enter(4), 0u);
    EXPECT_EQ(Hub(), nullptr) << "the state went at once, back to the routing hub";
    EXPECT_FALSE(saArenaExists());
}

} // namespace
