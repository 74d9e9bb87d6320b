// The arena's frame hooks: the seed a drive starts from (new when recorded, kept in a replay), the
// crowd started afresh from it so a replay says the same lines at the same frames, and a frame
// without a player car.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaHooks.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaRand.h"
#include "Game/Arena/ArenaSpectator.h"
#include "System/Heap/Heap.h"
#include "sound/SoundProbe.h"

namespace {

class ArenaHooks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!heap) HeapInit();
        probe = std::make_unique<kvtest::SoundProbe>();
        for (int slot : {2, 3, 4}) probe->PretendLoaded(slot, 16);
        ArenaCreate(SAEAM_enterArenaMode_New);
    }
    void TearDown() override {
        ArenaDestroy();
        SetRecordReplayMode(1);
        probe.reset();
    }
    // A drive's crowd from saArenaInit: a fixed run of events, the lines said frame by frame.
    std::vector<std::pair<int, int>> Drive() {
        saArenaInit();
        CArenaSpectator& s = *g_pArenaSpectator;
        std::vector<std::pair<int, int>> said; // {frame, sample}
        for (int f = 0; f < 400; ++f) {
            if (f == 3) s.TriggerRoll();
            if (f == 90) s.TriggerHoop();
            if (f == 200) s.TriggerImpact(21000.0f);
            if (f == 300) s.TriggerRamp();
            s.Iterate();
            SoundObjBase::list_update();
            kvtest::SoundProbe::Flush();
            for (const hw::sound::Logged& c : kvtest::SoundProbe::Sent(hw::sound::kPlay))
                said.emplace_back(f, static_cast<int>(c.args[2]) + 100 * static_cast<int>(c.args[1]));
            hw::sound::ClearCommands();
            SoundObjBase::list_delete_self_deletes();
        }
        saArenaCleanupAfterGame();
        return said;
    }
    std::unique_ptr<kvtest::SoundProbe> probe;
};

TEST_F(ArenaHooks, ARecordedDriveDrawsANewSeedAndAReplayKeepsIt) {
    saArenaStartVars.startSeed = 0x12345678u;
    SetRecordReplayMode(1);
    saArenaInit();
    const u32 drawn = saGetPtrArenaStartVars()->startSeed;
    EXPECT_NE(drawn, 0x12345678u);
    const u32 afterInit = g_pArenaRand->m_seed; // the crowd's first draws came from the new seed
    EXPECT_FLOAT_EQ(g_pArenaSpectator->GetCrowdExcitement(), 0.3f);
    SetRecordReplayMode(0);
    g_pArenaRand->get();
    saArenaInit();
    EXPECT_EQ(saArenaStartVars.startSeed, drawn);
    EXPECT_EQ(g_pArenaRand->m_seed, afterInit);
}

TEST_F(ArenaHooks, AReplaySaysTheSameLinesAtTheSameFrames) {
    SetRecordReplayMode(1);
    const std::vector<std::pair<int, int>> live = Drive();
    ASSERT_GE(live.size(), 5u); // exclamations and the remarks after them
    SetRecordReplayMode(0);
    CArenaComVoice::ResetExclaimMemory(); // as the live drive began
    EXPECT_EQ(Drive(), live);
}

TEST_F(ArenaHooks, AFrameWithoutAPlayerCarClearsItAndDoesNothingElse) {
    saArenaInit();
    CArenaCar car;
    saSetArenaPlayerCar(&car);
    g_pArenaSpectator->m_crowd.aimExcitement = 0.9f;
    SAArenaUpdateParams params;
    params.replayCam.bAutoCam = true;
    const SAArenaUpdateReturn r = saArenaUpdate(&params, nullptr);
    EXPECT_FALSE(r.replayCam.bNewCamera);
    EXPECT_EQ(saGetArenaPlayerCar(), nullptr);
    EXPECT_FLOAT_EQ(g_pArenaSpectator->m_crowd.aimExcitement, 0.9f); // the crowd did not run
}

} // namespace
