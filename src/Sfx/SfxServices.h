// TEMPORARY: the least of the special effects that the renderer's start-up and the cars need,
// until the effects are built. InitSfx hands back the water effect, whose only service here is
// keeping the level's water model numbers. The cars' effects (skid marks, wheel smoke, dust,
// snow, exhaust and engine smoke) are silent: each keeps what it was last asked (emitting or
// not, alpha, position, direction, mark width) and counts its updates and draws, which is all a
// car can observe of it and what tests read. The collision effects (sparks, debris, debris smoke,
// water splash) likewise keep the number of times they were fired and the last call's
// arguments, and the fires of burning props (hoop, gate) where they burn and whether they were
// started; the debris keeps its six real spin steps, which flying prop parts turn by. The
// effects' texture sets (on the sample disc) are
// loaded by the effects themselves once they exist; nothing reads them before, so the two set
// pointers stay null.
#pragma once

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

CSfxWater* InitSfx();

extern SCompiledTsdHeader* gSfxTsc;
extern SCompiledTsdHeader* gSkidmarkTsc;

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

// A particle emitter's start colour alpha and its variation (the dust and mud of non-player cars
// are fainter).
class CParticlesEmitter {
public:
    float m_fParticlesStartColorA = 64.0f;
    float m_fParticlesStartColorVariationA = 0.0f;
    bool m_bEmitting = false;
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

class CSfxSmoke : public CSfxEffect {
public:
    explicit CSfxSmoke(SCompiledTsdHeader* tsc) : m_pTsc(tsc) {}
    void SetAlpha(float fAlpha) { m_fAlpha = fAlpha; }
    void SetWheelPosition(const MAv3& v) { m_vPosition = v; }
    void StartEmittingSmoke() { m_bEmitting = true; }
    void StopEmittingSmoke() { m_bEmitting = false; }

    SCompiledTsdHeader* m_pTsc;
    float m_fAlpha = 0.0f;
    MAv3 m_vPosition = MAv3(0.0f, 0.0f, 0.0f);
    bool m_bEmitting = false;
};

class CSfxDust : public CSfxEffect {
public:
    explicit CSfxDust(SCompiledTsdHeader* tsc) : m_pTsc(tsc) {}
    void SetMudDirection(const MAv3& vDirection, float fStrength)
    {
        m_vMudDirection = vDirection;
        m_fMudStrength = fStrength;
    }
    void SetWheelPosition(const MAv3& v) { m_vPosition = v; }
    void StartEmittingDust() { m_Dust.m_bEmitting = true; }
    void StartEmittingMud() { m_Mud.m_bEmitting = true; }
    void StartEmittingGrass() { m_Grass.m_bEmitting = true; }
    void StopEmittingDust() { m_Dust.m_bEmitting = false; }
    void StopEmittingMud() { m_Mud.m_bEmitting = false; }
    void StopEmittingGrass() { m_Grass.m_bEmitting = false; }

    SCompiledTsdHeader* m_pTsc;
    CParticlesEmitter m_Dust, m_Mud, m_Grass;
    MAv3 m_vMudDirection = MAv3(0.0f, 0.0f, 0.0f);
    float m_fMudStrength = 0.0f;
    MAv3 m_vPosition = MAv3(0.0f, 0.0f, 0.0f);
};

class CSfxSnow : public CSfxEffect {
public:
    explicit CSfxSnow(SCompiledTsdHeader* tsc) : m_pTsc(tsc) {}
    void SetKickingDirection(const MAv3& vDirection, float fStrength)
    {
        m_vKickDirection = vDirection;
        m_fKickStrength = fStrength;
    }
    void SetWheelPosition(const MAv3& v) { m_vPosition = v; }
    void StartEmittingSnow() { m_bEmitting = true; }
    void StopEmittingSnow() { m_bEmitting = false; }
    void StartKickingSnow() { m_bKicking = true; }
    void StopKickingSnow() { m_bKicking = false; }

    SCompiledTsdHeader* m_pTsc;
    MAv3 m_vKickDirection = MAv3(0.0f, 0.0f, 0.0f);
    float m_fKickStrength = 0.0f;
    MAv3 m_vPosition = MAv3(0.0f, 0.0f, 0.0f);
    bool m_bEmitting = false, m_bKicking = false;
};

// A car's exhaust: start alpha 15 x the ratio.
class CSfxExhaustSmoke : public CSfxEffect {
public:
    explicit CSfxExhaustSmoke(SCompiledTsdHeader* tsc) : m_pTsc(tsc) {}
    void StartEmittingSmoke() { m_bEmitting = true; }
    void StopEmittingSmoke() { m_bEmitting = false; }
    void SetAlphaRatio(float fRatio) { m_fStartAlpha = 15.0f * fRatio; }
    void SetPosition(Vector3_32 v) { m_vPosition = v; }
    void SetDirection(Vector3_32 v) { m_vDirection = v; }

    SCompiledTsdHeader* m_pTsc;
    bool m_bEmitting = false;
    float m_fStartAlpha = 15.0f;
    Vector3_32 m_vPosition{0.0f, 0.0f, 0.0f};
    Vector3_32 m_vDirection{0.0f, 0.0f, 0.0f};
};

// A broken engine: white smoke, or black smoke with fire (0.3 below the smoke); start alphas 20 x
// the ratio. Its direction has no effect.
class CSfxEngineSmoke : public CSfxEffect {
public:
    explicit CSfxEngineSmoke(SCompiledTsdHeader* tsc) : m_pTsc(tsc) {}
    void StartEmittingSmoke() { m_bSmoke = true; }
    void StopEmittingSmoke() { m_bSmoke = false; }
    void StartEmittingFire() { m_bFire = true; }
    void StopEmittingFire() { m_bFire = false; }
    void SetAlphaRatio(float fRatio) { m_fStartAlpha = 20.0f * fRatio; }
    void SetPosition(Vector3_32 v)
    {
        m_vSmokePosition = v;
        m_vFirePosition = Vector3_32(v.x, v.y - 0.3f, v.z);
    }
    void SetDirection(Vector3_32) {}

    SCompiledTsdHeader* m_pTsc;
    bool m_bSmoke = false, m_bFire = false;
    float m_fStartAlpha = 20.0f;
    Vector3_32 m_vSmokePosition{0.0f, 0.0f, 0.0f};
    Vector3_32 m_vFirePosition{0.0f, 0.0f, 0.0f};
};

// A car's collision sparks: a burst at a point, along a unit direction, of a strength.
class CSfxSparks : public CSfxEffect {
public:
    explicit CSfxSparks(SCompiledTsdHeader* tsc) : m_pTsc(tsc) {}
    void Booom(const MAv3& vPoint, const MAv3& vDirection, float fStrength);

    SCompiledTsdHeader* m_pTsc;
    unsigned m_uBursts = 0;
    MAv3 m_vLastPoint = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 m_vLastDirection = MAv3(0.0f, 0.0f, 0.0f);
    float m_fLastStrength = 0.0f;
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

// A one-off puff or splash at a point.
class CSfxBurst : public CSfxEffect {
public:
    void Booom(const MAv3& vPoint)
    {
        ++m_uBursts;
        m_vLastPoint = vPoint;
    }

    unsigned m_uBursts = 0;
    MAv3 m_vLastPoint = MAv3(0.0f, 0.0f, 0.0f);
};
class CSfxDebrisSmoke : public CSfxBurst {};
class CSfxSplash : public CSfxBurst {};

extern CSfxDebrisSmoke gSfxDebrisSmoke;
extern CSfxSplash gSfxSplash;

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
