// The arena's cars as the vehicle code makes them: creation flag 1 gives the player's arena car,
// which the frame hook finds through the mission's player handle and measures; flag 8 a launcher
// car, held static until fired and then shot along its heading.
#include <gtest/gtest.h>

#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaCarLauncherCar.h"
#include "Game/Arena/ArenaHooks.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaSpectator.h"
#include "vehicles/CarFixture.h"

namespace {

class ArenaCarScene : public kvtest::CarScene {
protected:
    void TearDown() override {
        ArenaDestroy();
        kvtest::CarScene::TearDown();
    }
};

TEST_F(ArenaCarScene, ThePlayersArenaCarIsFoundMeasuredAndHeardEachFrame) {
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT h = nullptr;
    Car* made = Make(0, MAv3(0, 1, 0), VCREATE_ARENA_CAR, &h);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CArenaCar)));
    CArenaCar* car = static_cast<CArenaCar*>(made);
    CMission::GetInstance()->m_hPlayer = h;
    ArenaCreate(SAEAM_enterArenaMode_New);
    saArenaInit();
    MAv3 v(3, 0, 4);
    phObjectVelocitySet(car->GetBody(), &v);
    car->Update();
    EXPECT_NEAR(car->GetRealMilesPerHour(), 5.0f * 2.2374f, 1e-3f);
    EXPECT_FLOAT_EQ(car->wheelsOnSurfaceFraction(), car->wheelOnGroundCount / 4.0f);
    SAArenaUpdateParams params;
    saArenaUpdate(&params, nullptr);
    EXPECT_EQ(saGetArenaPlayerCar(), car);
    const MAv3 at = *phObjectPosition(&car->GetBody()->head);
    EXPECT_FLOAT_EQ(saArenaOldPos()[0], at[0]);
    EXPECT_FLOAT_EQ(saArenaOldPos()[1], at[1]);
    // Slow: the crowd cools a little.
    EXPECT_LT(g_pArenaSpectator->m_crowd.aimExcitement, 0.3f);
}

TEST_F(ArenaCarScene, ALauncherCarFiredOnItsWheelsLeavesAlongItsHeading) {
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    Car* made = Make(0, MAv3(0, 1, 0), VCREATE_ARENA_LAUNCHER);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CArenaCarLauncherCar)));
    CArenaCarLauncherCar* launcher = static_cast<CArenaCarLauncherCar*>(made);
    ArenaCreate(SAEAM_enterArenaMode_New);
    g_pArenaObjects->setCarLauncherCar(launcher);
    launcher->MakeStatic();
    launcher->wheelOnGroundCount = 4;
    const MAm3 m = *phObjectToWorldMatrix(launcher->GetBody());
    g_pArenaObjects->fireArenaCarLauncher();
    EXPECT_TRUE(launcher->m_bFired);
    const MAv3 v = *phObjectVelocity(launcher->GetBody());
    // Moving forward (the third row of its matrix), and fast: 50,000 on a car of about a tonne.
    const float along = v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2];
    EXPECT_GT(along, 10.0f);
    EXPECT_NEAR(along, v.length(), 1e-3f);
}

} // namespace
