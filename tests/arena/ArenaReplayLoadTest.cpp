// An arena replay saved to the card and loaded back through the arena's saver, then pushed as the
// arena editor pushes a replay: the play drives the car the replay was recorded with, whatever car
// the layout names now.
#include "ArenaFixture.h"

#include "Game/Arena/ArenaCars.h"
#include "Game/ArenaSavers.h"
#include "layout/LayoutWriter.h"
#include "memcard/CardLayer.h"

namespace kvtest {
namespace {

class ArenaReplayLoadTest : public ArenaPlayTest {
protected:
    void SetUp() override {
        ArenaPlayTest::SetUp();
        // The card layer as start-up makes it, on a formatted empty card in slot 1.
        ASSERT_NO_FATAL_FAILURE(StartCardLayer());
    }
    void TearDown() override {
        ArenaPlayTest::TearDown();
        StopCardLayer();
    }
};

TEST_F(ArenaReplayLoadTest, AReplayFromTheCardPlaysInTheCarItWasRecordedWith) {
    // A drive in the second wreck (vehicle 105) over a small layout, saved.
    CMission::GetInstance()->Initialize(1);
    const std::vector<uint8_t> layout = kvlayout::Write({{{0, 11.0f, 0.0f, 16.0f, 0.0f, 0.75f}}});
    ASSERT_TRUE(g_pArenaLayoutPack->LoadGeneralBuffer(layout.data(), static_cast<unsigned>(layout.size())));
    g_pArenaLayoutPack->GeneralBufferToObjects();
    saArenaCarType = 33;
    ASSERT_EQ(g_arenaSaver.CreateReplay("LOOP"), mcOK);

    // The layout names another car by the time the replay is loaded and watched.
    saArenaCarType = 5;
    MemcardVehicleId = -1;
    ASSERT_EQ(g_arenaSaver.LoadReplay("LOOP"), mcOK);
    gs_LevelList.SetLevel(kArenaLevel);
    SetRecordReplayMode(0);
    CArenaGameState* play = PushPlay();
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(CMission::GetInstance()->IsReplay());
    ASSERT_NE(CarOf(play), nullptr);
    EXPECT_EQ(CarOf(play)->getVehicleId(), static_cast<VEHICLE_ID>(saCars[33]));
}

} // namespace
} // namespace kvtest
