// TEMPORARY: the effects not built yet, which the renderer's start-up, the level and the cars
// already call: the water surface (it keeps the level's water model numbers) and the skid marks.
// Each is silent and keeps what it was last asked (position, direction, mark width) and counts
// its updates and draws, which is all an owner can observe of it and what tests read. The
// particle effects themselves (wheel spray, car smoke, bursts, sparks, smoke trails), the car
// debris, the explosion, the burning props and the driver are real: Sfx/SfxDriver.h.
#pragma once

#include "Sfx/SfxBursts.h"
#include "Sfx/SfxCarSmoke.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxExplosion.h"
#include "Sfx/SfxFires.h"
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

// A skid-mark trail of one mark type.
enum { SKIDMARK_TARMAC = 0, SKIDMARK_GRASS = 1, SKIDMARK_SNOW = 2 };
class CSkidmark : public CSfxEffect {
public:
    CSkidmark(SCompiledTsdHeader* tsc, int iMarkType) : m_pTsc(tsc), m_iMarkType(iMarkType) {}
    // A point of the trail: the position in millimetres, the side direction, and whether the
    // wheel is on the ground itself (rather than on an object).
    using CSfxEffect::Update;
    void Update(const MAv3& vPositionMm, const MAv3& vDirection, bool bOnGround);

    SCompiledTsdHeader* m_pTsc;
    int m_iMarkType;
    unsigned m_uiMarkWidth = 0;
    bool m_bDrawing = false;
    MAv3 m_vLastPosition = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 m_vLastDirection = MAv3(0.0f, 0.0f, 0.0f);
    bool m_bLastOnGround = false;
    unsigned m_uPoints = 0;
    unsigned m_uDrawnPoints = 0; // points laid while drawing
};

