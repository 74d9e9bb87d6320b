// TEMPORARY: the least of the special effects that the renderer's start-up needs, until the
// effects are built: InitSfx hands back the water effect, whose only service here is keeping
// the level's water model numbers. The effects' four texture sets (on the sample disc) are
// loaded by the effects themselves once they exist; nothing reads them before.
#pragma once

class CSfxWater {
public:
    void SetModels(int iTopHiLod, int iBottomHiLod, int iTopMidLod, int iBottomMidLod);

    int m_iWaterTopHiLodModelNumber = -1;
    int m_iWaterBottomHiLodModelNumber = -1;
    int m_iWaterTopMidLodModelNumber = -1;
    int m_iWaterBottomMidLodModelNumber = -1;
};

extern CSfxWater gSfxWater;

CSfxWater* InitSfx();
