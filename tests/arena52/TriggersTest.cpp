// The toys' triggers in play: the ramps' and the hoop's gates crossed by the player's car, the
// pyrotechnic fuses and the loops' halves (static boxes whose contacts reach the crowd), and the
// table saying which toy has which.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "ArenaPlayScene.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaReplayCameras.h"
#include "Game/Arena/ArenaTriggerPlanes.h"
#include "Game/Arena/ArenaTriggerVolumes.h"
#include "Game/CameraManager.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "physics/interface/phEngine.h"

namespace {

// The gates need no world: an arena instance, the spectator and a player car's speed.
class TriggerPlanes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!heap) HeapInit();
        ArenaCreate(SAEAM_enterArenaMode_New);
        saArenaInit();
        saSetArenaPlayerCar(&car);
        car.m_realMilesPerHour = 40.0f;
    }
    void TearDown() override {
        saSetArenaPlayerCar(nullptr);
        ArenaDestroy();
    }
    // Whether the crowd heard of the crossing a to b of the only gate.
    float Crossing(const MAv3& a, const MAv3& b) {
        const float before = g_pArenaSpectator->m_crowd.aimExcitement;
        g_pArenaTriggerPlanes->testAll(&a, &b);
        return g_pArenaSpectator->m_crowd.aimExcitement - before;
    }
    CArenaCar car;
};

TEST_F(TriggerPlanes, EachGateFiresOnlyForASegmentThroughItInItsDirection) {
    struct Case {
        const char* name;
        SAETGtoyGroupTypeId type;
        MAv3 pos;
        float orientY;
        MAv3 a, b;
        bool bFires;
    };
    // A low ramp at the origin heading 0 has its gate across the z axis, band 0.425..1.425,
    // radius 2.5, crossed from -z to +z.
    const MAv3 O(0, 0, 0);
    const std::array<Case, 16> cases{{
        {"forwards", SA_ETG_Ramp_Low, O, 0.0f, MAv3(0, 1, -0.5f), MAv3(0, 1, 0.5f), true},
        {"backwards", SA_ETG_Ramp_Low, O, 0.0f, MAv3(0, 1, 0.5f), MAv3(0, 1, -0.5f), false},
        {"from the plane", SA_ETG_Ramp_Low, O, 0.0f, MAv3(0, 1, 0), MAv3(0, 1, 0.5f), true},
        {"onto the plane", SA_ETG_Ramp_Low, O, 0.0f, MAv3(0, 1, -0.5f), MAv3(0, 1, 0), false},
        {"along it", SA_ETG_Ramp_Low, O, 0.0f, MAv3(-1, 1, -0.5f), MAv3(1, 1, -0.5f), false},
        {"midpoint just outside the radius", SA_ETG_Ramp_Low, O, 0.0f, MAv3(2.51f, 1, -0.5f), MAv3(2.51f, 1, 0.5f), false},
        {"midpoint just inside the radius", SA_ETG_Ramp_Low, O, 0.0f, MAv3(2.49f, 1, -0.5f), MAv3(2.49f, 1, 0.5f), true},
        {"below the band", SA_ETG_Ramp_Low, O, 0.0f, MAv3(0, 0.42f, -0.5f), MAv3(0, 0.42f, 0.5f), false},
        {"above the band", SA_ETG_Ramp_Low, O, 0.0f, MAv3(0, 1.43f, -0.5f), MAv3(0, 1.43f, 0.5f), false},
        // A quarter turn: the gate faces -x; the group's position moves it.
        {"turned", SA_ETG_Ramp_Low, MAv3(10, 0, 20), 0.25f, MAv3(10.5f, 1, 20), MAv3(9.5f, 1, 20), true},
        {"turned, backwards", SA_ETG_Ramp_Low, MAv3(10, 0, 20), 0.25f, MAv3(9.5f, 1, 20), MAv3(10.5f, 1, 20), false},
        // A landing ramp's gate stands 10 ahead, turned half round, band 2.3..3.3.
        {"landing", SA_ETG_Ramp_Low_Landing, O, 0.0f, MAv3(0, 3, -9.5f), MAv3(0, 3, -10.5f), true},
        {"landing, wrong way", SA_ETG_Ramp_Low_Landing, O, 0.0f, MAv3(0, 3, -10.5f), MAv3(0, 3, -9.5f), false},
        {"hoop one way", SA_ETG_Hoop, O, 0.0f, MAv3(0, 6, -0.5f), MAv3(0, 6, 0.5f), true},
        {"hoop the other", SA_ETG_Hoop, O, 0.0f, MAv3(0, 6, 0.5f), MAv3(0, 6, -0.5f), true},
        {"hoop, onto the plane from behind", SA_ETG_Hoop, O, 0.0f, MAv3(0, 6, -0.5f), MAv3(0, 6, 0), true},
    }};
    for (const Case& c : cases) {
        g_pArenaTriggerPlanes->cleanAll();
        addToyGroupTrigger(c.type, c.pos, c.orientY);
        ASSERT_EQ(g_pArenaTriggerPlanes->m_numPlanes, 1u) << c.name;
        EXPECT_EQ(Crossing(c.a, c.b) > 0.0f, c.bFires) << c.name;
    }
}

TEST_F(TriggerPlanes, RampsNeedTheirSpeedAndTheHoopNone) {
    struct Case {
        SAETGtoyGroupTypeId type;
        float mph;
        float cheer;
        bool bJumpWatched;
    };
    const std::array<Case, 6> cases{{
        {SA_ETG_Ramp_Medium, 29.9f, 0.0f, false},
        {SA_ETG_Ramp_Medium, 30.0f, 0.25f, true},
        {SA_ETG_Ramp_Low, 24.9f, 0.0f, false},
        {SA_ETG_Ramp_Low, 25.0f, 0.15f, false},
        {SA_ETG_Hoop, 0.0f, 0.3f, false},
        {SA_ETG_Ramp_High, 60.0f, 0.25f, true},
    }};
    for (const Case& c : cases) {
        g_pArenaTriggerPlanes->cleanAll();
        car.m_jump.eStage = CArenaCar::EStage_ready;
        car.m_realMilesPerHour = c.mph;
        addToyGroupTrigger(c.type, MAv3(0, 0, 0), 0.0f);
        const float y = c.type == SA_ETG_Hoop ? 6.0f : c.type == SA_ETG_Ramp_High ? 2.0f : 1.2f;
        EXPECT_NEAR(Crossing(MAv3(0, y, -0.5f), MAv3(0, y, 0.5f)), c.cheer, 1e-6f) << c.type << " at " << c.mph;
        EXPECT_EQ(car.m_jump.eStage == CArenaCar::EStage_planePassed, c.bJumpWatched) << c.type << " at " << c.mph;
    }
}

TEST_F(TriggerPlanes, FifteenGatesAtMostAndToysWithoutTriggersAddNone) {
    for (SAETGtoyGroupTypeId t : {SA_ETG_Crate, SA_ETG_Podium, SA_ETG_Bus, SA_ETG_Car_Launcher})
        addToyGroupTrigger(t, MAv3(0, 0, 0), 0.0f);
    EXPECT_EQ(g_pArenaTriggerPlanes->m_numPlanes, 0u);
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(addTriggerToWorld(MAv3(0, 0, 0), 0.0f, false, 0.0f, 2.5f, 0, 1, SATDoneWay, SATAramp));
    EXPECT_FALSE(addTriggerToWorld(MAv3(0, 0, 0), 0.0f, false, 0.0f, 2.5f, 0, 1, SATDoneWay, SATAramp));
    EXPECT_EQ(g_pArenaTriggerPlanes->m_numPlanes, 15u);
}

// The fuses and loops are actors with static boxes in the physics world of a drive.
class TriggerVolumes : public kvtest::ArenaPlayScene {
protected:
    CArenaTriggerVol* Volume(unsigned i) { return g_pArenaTriggerVolumes->m_apArenaTriggerVols[i]; }
    float Touch(CArenaTriggerVol* v) {
        const float before = g_pArenaSpectator->m_crowd.aimExcitement;
        COLLISIONINFO ci{};
        EXPECT_EQ(SendMessage(v->getHObject(), MSG_PRECOLLISION, &ci, 0), 0u); // nothing is pushed
        return g_pArenaSpectator->m_crowd.aimExcitement - before;
    }
};

TEST_F(TriggerVolumes, AFuseNeedsTwentyMilesAnHourThenRestsTwoHundredUpdates) {
    addToyGroupTrigger(SA_ETG_Ground_Pyro, MAv3(5, 0, 6), 0.0f);
    ASSERT_EQ(g_pArenaTriggerVolumes->m_nArenaTriggerVols, 1u);
    CArenaTriggerVol* v = Volume(0);
    const MAv3 at = GetObjectPosition(v->getHObject());
    EXPECT_FLOAT_EQ(at[0], 5.0f);
    EXPECT_FLOAT_EQ(at[1], 1.0f);
    EXPECT_FLOAT_EQ(at[2], 6.0f);
    EXPECT_NE(v->m_pPhysicsObject, nullptr);
    car->m_realMilesPerHour = 19.0f;
    EXPECT_EQ(Touch(v), 0.0f);
    car->m_realMilesPerHour = 20.0f;
    EXPECT_FLOAT_EQ(Touch(v), 0.3f);
    EXPECT_EQ(v->m_supressTime, 200u);
    for (int i = 0; i < 199; ++i) SendMessage(v->getHObject(), MSG_UPDATE);
    EXPECT_EQ(Touch(v), 0.0f);
    SendMessage(v->getHObject(), MSG_UPDATE);
    EXPECT_FLOAT_EQ(Touch(v), 0.3f);
}

TEST_F(TriggerVolumes, WithoutThePlayersCarATouchDoesNothing) {
    addToyGroupTrigger(SA_ETG_Ground_Pyro, MAv3(0, 0, 0), 0.0f);
    addToyGroupTrigger(SA_ETG_Loop_Small, MAv3(0, 0, 30), 0.0f);
    CMission::GetInstance()->m_hPlayer = nullptr;
    saSetArenaPlayerCar(nullptr);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(Touch(Volume(i)), 0.0f) << i;
        EXPECT_EQ(Volume(i)->m_supressTime, 0u) << i;
    }
}

TEST_F(TriggerVolumes, AFuseSitsWhereItsToyPutsItAheadAlongTheHeading) {
    struct Case {
        SAETGtoyGroupTypeId type;
        float orientY;
        MAv3 expected; // from a group at (10, 0, 20)
    };
    // 12.1 ahead of a ramp heading 0 is +z; a quarter turn puts it along -x.
    const std::array<Case, 4> cases{{
        {SA_ETG_Ramp_Low_With_Pyro, 0.0f, MAv3(10, 1.739f, 32.1f)},
        {SA_ETG_Ramp_Low_With_Pyro, 0.25f, MAv3(-2.1f, 1.739f, 20)},
        {SA_ETG_Flatbed_Truck_With_Pyro, 0.0f, MAv3(10, 2.615f, 18.535f)},
        {SA_ETG_Cannon_Jump, 0.5f, MAv3(10, 8.5f, 11)},
    }};
    for (unsigned i = 0; i < cases.size(); ++i) {
        addToyGroupTrigger(cases[i].type, MAv3(10, 0, 20), cases[i].orientY);
        ASSERT_EQ(g_pArenaTriggerVolumes->m_nArenaTriggerVols, i + 1);
        const MAv3 at = GetObjectPosition(Volume(i)->getHObject());
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], cases[i].expected[k], 1e-4f) << i << " axis " << k;
    }
}

TEST_F(TriggerVolumes, ALoopGetsTwoMatchedHalvesAndADollyOverIt) {
    const MAv3 pos(-40, 0, 10);
    addToyGroupTrigger(SA_ETG_Loop_Big, pos, 0.3f);
    ASSERT_EQ(g_pArenaTriggerVolumes->m_nArenaTriggerVols, 2u);
    const u32 first = Volume(0)->m_matchId, second = Volume(1)->m_matchId;
    EXPECT_EQ(second, first | 0x8000u);
    EXPECT_EQ(first & 0x18000u, 0x10000u); // a big loop's id, first half
    for (unsigned i = 0; i < 2; ++i) EXPECT_EQ(Volume(i)->m_triggerVolEffect, ETriggerVolEffect_loopTheLoop);
    // The halves stand either side of the centre at the loop's radius, 19.249 up.
    const float o = 0.3f - 0.001238f;
    const float x = 18.95f * std::sin(6.2831853f * o), z = 18.95f * std::cos(6.2831853f * o);
    const MAv3 a = GetObjectPosition(Volume(0)->getHObject()), b = GetObjectPosition(Volume(1)->getHObject());
    EXPECT_NEAR(a[0], pos[0] - x, 1e-3f);
    EXPECT_NEAR(a[2], pos[2] + z, 1e-3f);
    EXPECT_NEAR(b[0], pos[0] + x, 1e-3f);
    EXPECT_NEAR(b[2], pos[2] - z, 1e-3f);
    EXPECT_FLOAT_EQ(a[1], 19.249f);
    // A touch tells the crowd, then the half rests 100 updates.
    EXPECT_GT(Touch(Volume(0)), 0.0f);
    EXPECT_EQ(Volume(0)->m_supressTime, 100u);
    // In a replay the dolly over the loop shows a car at the loop's centre.
    Place(pos + MAv3(0, 19.249f, 0));
    SReplayCamParams params;
    params.bAutoCam = true;
    const SReplayCamReturn r = g_pArenaReplayCameras->iterate(&params, nullptr);
    ASSERT_TRUE(r.bNewCamera);
    EXPECT_EQ(r.setCamParams.cameraType, ECamId_Dolly);
    EXPECT_FLOAT_EQ(r.setCamParams.cameraPos[1], 15.0f);
    EXPECT_FLOAT_EQ(r.setCamParams.cameraPos[0], -40.0f);
}

TEST_F(TriggerVolumes, ThirtyAtMostAndCleaningDeletesTheirActors) {
    for (int i = 0; i < 31; ++i) addToyGroupTrigger(SA_ETG_Ground_Pyro, MAv3(static_cast<float>(i), 0, 0), 0.0f);
    EXPECT_EQ(g_pArenaTriggerVolumes->m_nArenaTriggerVols, 30u);
    const HOBJECT h = Volume(0)->getHObject();
    ASSERT_NE(GetLiveHandle(h), nullptr);
    g_pArenaTriggerVolumes->cleanAll();
    EXPECT_EQ(g_pArenaTriggerVolumes->m_nArenaTriggerVols, 0u);
    EXPECT_EQ(GetLiveHandle(h), nullptr);
}

TEST_F(TriggerVolumes, ThePlayersCarDrivenIntoAFuseSetsItOff) {
    // The fuse is a sensor: the car's contact reaches it through the physics engine.
    addToyGroupTrigger(SA_ETG_Ground_Pyro, MAv3(0, 0, 4), 0.0f);
    ASSERT_NE(Volume(0)->m_pPhysicsObject, nullptr);
    SendMessage(car->GetThisObject(), 386); // moving: out of its parked state
    MAv3 v(0, 0, 12);
    phObjectVelocitySet(car->GetBody(), &v);
    bool bFired = false;
    for (int f = 0; f < 60; ++f) {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        SendMessage(car->GetThisObject(), MSG_UPDATE);
        bFired = bFired || Volume(0)->m_supressTime > 0;
    }
    CBase::ResetGameFrame();
    EXPECT_TRUE(bFired);
    // The fuse pushed nothing: the car rolled on through it.
    EXPECT_GT((*phObjectPosition(&car->GetBody()->head))[2], 6.0f);
}

TEST_F(TriggerVolumes, TheFrameHookTestsNoGateInTheEnginesFirstTwoFrames) {
    addToyGroupTrigger(SA_ETG_Hoop, MAv3(0, 0, 0), 0.0f);
    SAArenaUpdateParams params;
    for (u32 frame : {0u, 1u, 2u}) {
        CBase::ResetGameFrame();
        for (u32 i = 0; i < frame; ++i) CBase::IncreaseGameFrame();
        Place(MAv3(0, 6, -0.5f));
        saArenaUpdate(&params, nullptr);
        const float before = g_pArenaSpectator->m_crowd.aimExcitement;
        Place(MAv3(0, 6, 0.5f));
        saArenaUpdate(&params, nullptr);
        // Both updates run in the same frame number here: the crossing counts only from frame 2.
        EXPECT_EQ(g_pArenaSpectator->m_crowd.aimExcitement - before > 0.2f, frame == 2) << frame;
    }
    CBase::ResetGameFrame();
}

} // namespace
