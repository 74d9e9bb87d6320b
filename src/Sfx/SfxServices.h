// TEMPORARY: the effects not built yet, which the renderer's start-up, the level and the cars
// already call: the water surface (it keeps the level's water model numbers), the car debris,
// the burning props' fires (hoop, gate), the rocket's smoke trail and the shared explosion.
// Each is silent and keeps what it was last asked (emitting or not, position, direction, each
// burst and where) and counts its updates and draws, which is all
// an owner can observe of it and what tests read; the debris keeps its six real spin steps,
// which flying prop parts turn by. The particle effects themselves (wheel spray, car smoke,
// bursts, sparks) and the driver are real: Sfx/SfxDriver.h.
#pragma once

#include "Sfx/SfxBursts.h"
#include "Sfx/SfxCarSmoke.h"
#include "Sfx/SfxSkidmark.h"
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

// How debris looks: the first nTags tags (debris kinds) are used in turn.
struct tCSfxDebrisCode {
    u32 nTags;
    u32 tag[4];
};
static_assert(sizeof(tCSfxDebrisCode) == 20);

// The car debris codes, one row per car (see SpinDebrisCode).
constexpr int kNumCarDebrisCodes = 41;
extern tCSfxDebrisCode gSfxCarDebrisCode[kNumCarDebrisCodes];

// The debris pool: pieces spun off a spinning car one at a time, or thrown by a crash.
class CSfxDebris : public CSfxEffect {
public:
    CSfxDebris();
    // Spin step i (0-5): the turn a flying piece makes each update.
    const MAm4& GetSpinMatrix(int i) const;
    int Spin(const MAv3* pPosition, const MAv3* pVelocity, const tCSfxDebrisCode* pCode);
    int Smash(const MAv3* pPosition, const MAv3* pVelocity, float fAmount, const tCSfxDebrisCode* pCode);

    MAm4 m_SpinMatrixTable[6];
    unsigned m_uSpins = 0, m_uSmashes = 0;
    MAv3 m_vLastPosition = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 m_vLastVelocity = MAv3(0.0f, 0.0f, 0.0f);
    float m_fLastAmount = 0.0f;
    const tCSfxDebrisCode* m_pLastCode = nullptr;
};

extern CSfxDebris gSfxDebris;

// A burning hoop: circle emitters centred on a point, the ring turned about the vertical by an
// angle. Keeps where and how it was made and whether it was started.
class CSfxHoopFire : public CSfxEffect {
public:
    CSfxHoopFire(SCompiledTsdHeader* tsc, Vector3_32 p, float fOrientation)
        : m_pTsc(tsc), m_vPosition(p), m_fOrientation(fOrientation) {}
    void StartEmittingFire() { m_bEmitting = true; }

    SCompiledTsdHeader* m_pTsc;
    Vector3_32 m_vPosition;
    float m_fOrientation;
    bool m_bEmitting = false;
};

// The burning bars of a fire gate: seven line emitters, segment k from a[k] to b[k]. Keeps the
// segments it was last given.
class CSfxFenceFire : public CSfxEffect {
public:
    enum { NUM_LINES = 7 };
    CSfxFenceFire(SCompiledTsdHeader* tsc, const Vector3_32* a, const Vector3_32* b);
    void StartEmittingFire() { m_bEmitting = true; }
    using CSfxEffect::Update;
    void Update(const Vector3_32* a, const Vector3_32* b);

    SCompiledTsdHeader* m_pTsc;
    Vector3_32 m_vStart[NUM_LINES];
    Vector3_32 m_vEnd[NUM_LINES];
    bool m_bEmitting = false;
};

// Forgets what the shared collision effects were asked (tests start from nothing).
void ResetSfxRecords();

class IStream;

// A rocket's smoke trail, owned by the animated prop that flies it. The stand-in keeps its
// emitter's two flags (the replay snapshot holds exactly those, 4 bytes each) and the rocket's
// last position.
class CSfxRocketSmokeTrail : public CSfxEffect {
public:
    explicit CSfxRocketSmokeTrail(SCompiledTsdHeader* tsc) : m_pTsc(tsc) {}
    void SetRocketPosition(Vector3_32 v)
    {
        m_vPosition = v;
        m_bEmitterIsMoving = 1;
    }
    void StartEmittingSmoke() { m_bEmitterIsEmitting = 1; }
    void StopEmittingSmoke() { m_bEmitterIsEmitting = 0; }
    // A short snapshot changes nothing and answers false.
    bool onReadSnapshot(IStream* pStream);
    bool onWriteSnapshot(IStream* pStream);

    SCompiledTsdHeader* m_pTsc;
    Vector3_32 m_vPosition{0.0f, 0.0f, 0.0f};
    s32 m_bEmitterIsEmitting = 0;
    s32 m_bEmitterIsMoving = 0;
};

enum tCSfxExplosionType {
    CSFXEXPLOSION_SMALL = 0,
    CSFXEXPLOSION_NORMAL = 1,
    CSFXEXPLOSION_BIG = 2,
    CSFXEXPLOSION_CHIMNEY = 3,
};

// The shared explosion: its type and each time it was set off, and where.
class CSfxExplosion : public CSfxEffect {
public:
    void SetType(tCSfxExplosionType eType) { m_eType = eType; }
    void Booom(Vector3_32 vPosition)
    {
        ++m_uBursts;
        m_vLastPoint = vPosition;
    }

    tCSfxExplosionType m_eType = CSFXEXPLOSION_NORMAL;
    unsigned m_uBursts = 0;
    Vector3_32 m_vLastPoint{0.0f, 0.0f, 0.0f};
};

extern CSfxExplosion gSfxExplosion;
