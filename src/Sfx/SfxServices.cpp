// TEMPORARY: see SfxServices.h.
#include "Sfx/SfxServices.h"

CSfxWater gSfxWater;

void CSfxWater::SetModels(int iTopHiLod, int iBottomHiLod, int iTopMidLod, int iBottomMidLod) {
    m_iWaterTopHiLodModelNumber = iTopHiLod;
    m_iWaterBottomHiLodModelNumber = iBottomHiLod;
    m_iWaterTopMidLodModelNumber = iTopMidLod;
    m_iWaterBottomMidLodModelNumber = iBottomMidLod;
}

void CSkidmark::Update(const MAv3& vPositionMm, const MAv3& vDirection, bool bOnGround) {
    m_vLastPosition = vPositionMm;
    m_vLastDirection = vDirection;
    m_bLastOnGround = bOnGround;
    ++m_uPoints;
    if (m_bDrawing) ++m_uDrawnPoints;
}
