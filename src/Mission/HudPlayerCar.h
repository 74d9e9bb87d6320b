// TEMPORARY: what the head-up display reads of the player's car, until the car actor and
// gs_pPlayerCar exist: its driveshaft speed, whether it answers the input-object query (message
// 187) and its two pedal bars. Replaced by direct calls on gs_pPlayerCar.
#pragma once

#include "system/Types.h"

struct HudPlayerCar {
    float fSpeedAsSeenByDriveshaft = 0.0f; // metres per second
    BOOL bHasInputObject = 0;
    float fYellowBar = 0.0f; // brake, 0 ... 1
    float fGreenBar = 0.0f;  // accelerator, 0 ... 1
};

// Null: there is no player car.
extern HudPlayerCar* g_pHudPlayerCar;
