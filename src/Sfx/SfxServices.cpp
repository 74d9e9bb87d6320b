// TEMPORARY: see SfxServices.h.
#include "Sfx/SfxServices.h"

CSfxWater gSfxWater;
SCompiledTsdHeader* gSfxTextureSets[4] = {};

void CSfxWater::SetModels(int iTopHiLod, int iBottomHiLod, int iTopMidLod, int iBottomMidLod) {
    m_iWaterTopHiLodModelNumber = iTopHiLod;
    m_iWaterBottomHiLodModelNumber = iBottomHiLod;
    m_iWaterTopMidLodModelNumber = iTopMidLod;
    m_iWaterBottomMidLodModelNumber = iBottomMidLod;
}

CSfxWater* InitSfx() {
    static const char* const kSets[4] = {"media\\sfx.tsc", "media\\pedshad.tsc", "media\\skidmark.tsc",
                                         "media\\cardebri.tsc"};
    for (int i = 0; i < 4; ++i)
        if (!gSfxTextureSets[i]) gSfxTextureSets[i] = loadTsc(kSets[i]);
    return &gSfxWater;
}
