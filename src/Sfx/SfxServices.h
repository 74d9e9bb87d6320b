// TEMPORARY: the least of the special effects that the renderer's start-up needs, until the
// effects are built: InitSfx loads the effects' four texture sets and hands back the water
// effect, whose only service here is keeping the level's water model numbers.
#pragma once

#include "Renderer/CompiledTextureSet.h"

class CSfxWater {
public:
    void SetModels(int iTopHiLod, int iBottomHiLod, int iTopMidLod, int iBottomMidLod);

    int m_iWaterTopHiLodModelNumber = -1;
    int m_iWaterBottomHiLodModelNumber = -1;
    int m_iWaterTopMidLodModelNumber = -1;
    int m_iWaterBottomMidLodModelNumber = -1;
};

extern CSfxWater gSfxWater;

// The effects' texture sets, in load order; null when a set is missing or refused.
extern SCompiledTsdHeader* gSfxTextureSets[4];

CSfxWater* InitSfx();
