// The routing hub: every row of its table, the start-up it runs, and a start-up that stops
// cleanly when the ground materials are missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Frontend/FrontendGlobals.h"
#include "Game/GameStateIds.h"
#include "Game/InitialiseState.h"
#include "Game/LevelList.h"
#include "Game/PhysMaterialManager.h"
#include "SystemSupport.h"
#include "System/StartupFailure.h"
#include "hw/trace.h"

namespace {

// One row drives one call to RouteEndedState. The first two fields are its arguments, the next
// three are globals set before the call, and the last two are the request expected back.
struct RouteCase {
    DWORD ended;
    DWORD result;
    int record;  // RecordReplay()
    int level;   // the current level (29: the stunt arena)
    int mission; // its mission position (the arena's 1 is the empty one)
    DWORD next;
    DWORD param;
};

class RoutingTest : public ::testing::Test {
protected:
    // The replay mode, the current level and the mission positions are globals that outlive a
    // test. The table moves the position on the arena, so every level's position is zeroed, not
    // just the current one's.
    void TearDown() override {
        SetRecordReplayMode(1);
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
    }
};

// Results 11 and 255 and the id 0x12345 pin the fallback: the viewer with parameter 0. The
// GS_CLoadMission rows depend on the globals instead of the result. With recording 0 on level 29,
// position 0 expects the arena play, but position 1 expects the training play.
TEST_F(RoutingTest, EveryRowOfTheTable) {
    const RouteCase cases[] = {
        {GS_CFEViewerState, 0, 1, 0, 0, GS_CCareerState, 3},
        {GS_CFEViewerState, 1, 1, 0, 0, GS_CLoadMission, 0},
        {GS_CFEViewerState, 2, 1, 0, 0, GS_CStuntArenaState, 0},
        {GS_CFEViewerState, 3, 1, 0, 0, GS_CCareerState, 0},
        {GS_CFEViewerState, 4, 1, 0, 0, GS_CCareerState, 1},
        {GS_CFEViewerState, 5, 1, 0, 0, GS_CCareerState, 2},
        {GS_CFEViewerState, 6, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CFEViewerState, 7, 1, 0, 0, GS_CInitTrainingGameState, 0},
        {GS_CFEViewerState, 8, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CFEViewerState, 9, 1, 0, 0, GS_MoviePlayerState, 24},
        {GS_CFEViewerState, 10, 1, 0, 0, GS_CStuntArenaState, 2},
        {GS_CFEViewerState, 11, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CFEViewerState, 255, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CLoadLevelState, 0, 1, 0, 0, GS_CLoadFlyby, 0},
        {GS_CLoadLevelState, 7, 0, 0, 0, GS_CLoadMission, 0},
        {GS_CLoadFlyby, 1, 1, 0, 0, GS_CFlybyState, 0},
        {GS_CLoadFlyby, 0, 1, 0, 0, GS_CLoadMission, 0},
        {GS_CFlybyState, 1, 1, 0, 0, GS_CLoadMission, 0},
        {GS_CFlybyState, 2, 1, 0, 0, GS_CFlybyState, 0},
        {GS_CFlybyState, 3, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CLoadMission, 0, 0, 29, 0, GS_CArenaGameState, 0},
        {GS_CLoadMission, 0, 1, 29, 0, GS_ArenaRecordedReplay, 0}, // taken by the arena play
        {GS_CLoadMission, 0, 0, 29, 1, GS_CTrainingGameState, 0}, // the arena's empty position
        {GS_CLoadMission, 0, 0, 20, 0, GS_CTrainingGameState, 0},
        {GS_CLoadMission, 0, 1, 2, 0, GS_CTrainingGameState, 0},
        {GS_CMemoryCardState, 0, 1, 0, 0, GS_MoviePlayerState, 23},
        {GS_CMemoryCardState, 5, 1, 0, 0, GS_MoviePlayerState, 23},
        {GS_CWinToyState, 1, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CTrailerState, 1, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CStuntArenaState, 4, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CCareerState, 1, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CInitTrainingGameState, 0, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CSteeringWheel, 0, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CArenaGameState, 0, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CCareerGameState, 2, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_CTrainingGameState, 0, 1, 0, 0, GS_CFEViewerState, 0},
        {GS_MoviePlayerState, 0, 1, 0, 0, GS_CFEViewerState, 0},
        {0x12345, 1, 1, 0, 0, GS_CFEViewerState, 0},
    };
    for (const RouteCase& c : cases) {
        SetRecordReplayMode(c.record);
        // The level is chosen before its position because each level keeps its own position.
        gs_LevelList.SetLevel(c.level);
        gs_LevelList.SetMission(c.mission);
        SGameStateRequest next = RouteEndedState(c.ended, c.result);
        // The expectations don't stop the loop, so one run reports every wrong row. The message
        // prints the id in hex and then switches to decimal for the result.
        EXPECT_EQ(next.dwID, c.next) << std::hex << "ended 0x" << c.ended << " result " << std::dec << c.result;
        EXPECT_EQ(next.dwParam, c.param) << std::hex << "ended 0x" << c.ended << " result " << std::dec << c.result;
    }
}

TEST_F(RoutingTest, EveryStateTheTableRequestsIsRegisteredOrNamedForItsIssue) {
    // The hub itself, the card check and the movie player exist now; the rest come with the flow.
    EXPECT_NE(CGameStateExporter::FindGameState(GS_CInitialiseState), nullptr);
    EXPECT_NE(CGameStateExporter::FindGameState(GS_CMemoryCardState), nullptr);
    EXPECT_NE(CGameStateExporter::FindGameState(GS_MoviePlayerState), nullptr);
    // The class name shows which class the id finds. An id registered by the wrong class would
    // pass the null check above but fail here.
    EXPECT_STREQ(CGameStateExporter::FindGameState(GS_MoviePlayerState)->m_pszClassname, "MoviePlayerState");
    EXPECT_STREQ(CGameStateExporter::FindGameState(GS_CInitialiseState)->m_pszClassname, "CInitialiseState");
}

// Both tests run the real start-up through g_pSystem, which leaves its results in globals, so the
// console is reset before each test and those globals are cleared after it.
class HubStartTest : public ::testing::Test {
protected:
    void SetUp() override { kvtest::ResetConsole(); }
    // Without this the next test would begin with the last one's states and materials, and the
    // failure text from the missing table would still be set.
    void TearDown() override {
        kvtest::ClearTickHook();
        kvtest::UnwindStates();
        DestroyPhysMaterialManager();
        StartupFailureClear();
        hw::trace::Enable(false);
    }
};

TEST_F(HubStartTest, StartUpLoadsTheMaterialsAndStartsTheCardCheckAboveTheHub) {
    kvtest::TempDisc disc;
    // The limit has to be set before Initialize because the ticks run inside that call. When it
    // returns, the states are still in place to be examined.
    kvtest::StopAfterTicks(1);
    ASSERT_EQ(g_pSystem->Initialize(0, nullptr), ERR_OK);
    ASSERT_NE(g_pCurrentState, nullptr);
    EXPECT_EQ(g_pCurrentState->m_dwID, GS_CMemoryCardState);
    ASSERT_NE(g_pCurrentState->GetPreviousState(), nullptr);
    // The card check is pushed above the hub and does not replace it, so the hub must still be
    // there as the previous state.
    EXPECT_EQ(g_pCurrentState->GetPreviousState()->m_dwID, GS_CInitialiseState);
    ASSERT_NE(_pCPhysMaterialManager, nullptr);
    EXPECT_EQ(_pCPhysMaterialManager->nmat(), 45);
    EXPECT_FLOAT_EQ(_pCPhysMaterialManager->bumpiness(GRASS), 0.01f);
}

TEST_F(HubStartTest, AMissingMaterialTableStopsTheGameWithItsName) {
    // The disc still has its boot configuration, so the start-up gets as far as the materials and
    // fails there. The text check below confirms which file was missed.
    kvtest::TempDisc disc("BOOT2 = cdrom0:\\SLES_123.45;1\r\nVER = 1.00\r\nVMODE = PAL\r\n", kvtest::BootFile::LooseAndArchived,
                          false);
    // Five ticks are allowed instead of one, which leaves room for a state wrongly started after
    // the failure to show itself.
    kvtest::StopAfterTicks(5);
    EXPECT_EQ(g_pSystem->Initialize(0, nullptr), ERR_NOFILE);
    EXPECT_NE(std::string(StartupFailureText()).find("Media\\cmat.dat"), std::string::npos) << StartupFailureText();
    ASSERT_NE(g_pCurrentState, nullptr);
    EXPECT_EQ(g_pCurrentState->m_dwID, GS_CInitialiseState) << "nothing is started after the failure";
    EXPECT_EQ(g_pCurrentState->GetPreviousState(), nullptr);
}

} // namespace
