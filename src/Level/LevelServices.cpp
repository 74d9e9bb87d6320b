// TEMPORARY: see LevelServices.h.
#include "Level/LevelServices.h"

namespace {
BOOL gs_bInGameShadows = 1;
}

BOOL InGameShadowsEnabled() { return gs_bInGameShadows; }
void SetInGameShadowsEnabled(BOOL bOn) { gs_bInGameShadows = bOn; }

CSfxWater gSfxWater;

void CSfxWater::SetModels(int topHiLod, int bottomHiLod, int topMidLod, int bottomMidLod)
{
    m_iWaterTopHiLodModelNumber = topHiLod;
    m_iWaterBottomHiLodModelNumber = bottomHiLod;
    m_iWaterTopMidLodModelNumber = topMidLod;
    m_iWaterBottomMidLodModelNumber = bottomMidLod;
}
