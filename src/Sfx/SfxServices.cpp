// TEMPORARY: see SfxServices.h.
#include "Sfx/SfxServices.h"

CSfxWater gSfxWater;

// The arguments go top then bottom for HiLod, then for MidLod; all are ints, so a swapped pair
// still compiles.
void CSfxWater::SetModels(int iTopHiLod, int iBottomHiLod, int iTopMidLod, int iBottomMidLod) {
    m_iWaterTopHiLodModelNumber = iTopHiLod;
    m_iWaterBottomHiLodModelNumber = iBottomHiLod;
    m_iWaterTopMidLodModelNumber = iTopMidLod;
    m_iWaterBottomMidLodModelNumber = iBottomMidLod;
}

