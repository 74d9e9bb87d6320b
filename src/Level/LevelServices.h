// TEMPORARY: the least the level asks of the game flow and of the special effects, until their
// own subsystems exist: the in-game shadows switch and the water effect's four model numbers.
#pragma once

#include "system/Types.h"

// The front end's in-game shadows option (on by default).
BOOL InGameShadowsEnabled();
void SetInGameShadowsEnabled(BOOL bOn);

class CSfxWater {
public:
    // -1 means no such model. The level passes its A pair as the high-detail numbers and its B
    // pair as the middle-detail ones.
    void SetModels(int topHiLod, int bottomHiLod, int topMidLod, int bottomMidLod);

    int m_iWaterTopHiLodModelNumber = -1;
    int m_iWaterBottomHiLodModelNumber = -1;
    int m_iWaterTopMidLodModelNumber = -1;
    int m_iWaterBottomMidLodModelNumber = -1;
};
extern CSfxWater gSfxWater;
