// TEMPORARY: the one effect not built yet, which the level already calls: the water surface. It
// is silent and keeps the level's water model numbers, which is all an owner can observe of it
// and what tests read. The particle effects themselves (wheel spray, car smoke, bursts, sparks,
// smoke trails), the car debris, the explosion, the burning props, the blob shadows, the tyre
// marks, the sun and the driver are real: Sfx/SfxDriver.h.
#pragma once

#include "Sfx/SfxBursts.h"
#include "Sfx/SfxCarSmoke.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxExplosion.h"
#include "Sfx/SfxFires.h"
#include "Sfx/SfxSkidmark.h"
#include "Sfx/SfxSmokeTrails.h"
#include "Sfx/SfxWheelSpray.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

struct SCompiledTsdHeader;

class CSfxWater {
public:
    void SetModels(int iTopHiLod, int iBottomHiLod, int iTopMidLod, int iBottomMidLod);

    int m_iWaterTopHiLodModelNumber = -1;
    int m_iWaterBottomHiLodModelNumber = -1;
    int m_iWaterTopMidLodModelNumber = -1;
    int m_iWaterBottomMidLodModelNumber = -1;
};

extern CSfxWater gSfxWater;

#include "Sfx/SfxDriver.h"

// What every effect object has: one frame's update, its drawing, deletion through the base.
class CSfxEffect {
public:
    virtual ~CSfxEffect() = default;
    virtual void Update() { ++m_uUpdates; }
    virtual void Render() { ++m_uRenders; }

    unsigned m_uUpdates = 0;
    unsigned m_uRenders = 0;

    KV_HEAP_NEW
};
