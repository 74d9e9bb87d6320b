// A drive's scene for the arena's play objects: the car test scene's flat ground and physics
// engine, the player's arena car on it (the mission's player), and an open arena instance.
#pragma once

#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaHooks.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Mission/Base.h"
#include "vehicles/CarFixture.h"

namespace kvtest {

class ArenaPlayScene : public CarScene {
protected:
    void SetUp() override {
        CarScene::SetUp();
        Disc(van::Write(van::CanonicalCar()));
        Ground();
        car = static_cast<CArenaCar*>(Make(0, MAv3(0, 1, 0), VCREATE_ARENA_CAR, &hCar));
        ASSERT_NE(car, nullptr);
        CMission::GetInstance()->m_hPlayer = hCar;
        // The mission has begun: actors made from now on get their initial update at once.
        level().Activate(1);
        ArenaCreate(SAEAM_enterArenaMode_New);
        saArenaInit();
        saSetArenaPlayerCar(car);
    }
    void TearDown() override {
        ArenaDestroy();
        level().Activate(0);
        saSetArenaPlayerCar(nullptr);
        SetRecordReplayMode(1);
        CMission::GetInstance()->m_hPlayer = nullptr;
        CarScene::TearDown();
    }
    void Place(const MAv3& at) {
        MAv3 p = at;
        phObjectPositionSet(&car->GetBody()->head, &p);
    }

    CArenaCar* car = nullptr;
    HOBJECT hCar = nullptr;
};

} // namespace kvtest
