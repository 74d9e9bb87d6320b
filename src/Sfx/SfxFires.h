// The burning props: fire out of a drain, a burning hoop, the burning bars of a fire gate, a wall
// of fire between two points, a burning shed outline, a burning petrol station (building outline
// and two pumps) and a tank gun's muzzle flash. Each set is fire, sparks and smoke on the same
// points; the owner starts and stops it and calls Update and Render once a frame. Apart from the
// muzzle flash they have no timeline: they burn while on, and live particles die out after a
// stop. The three large static fires neither advance nor draw while off-screen.
#pragma once

#include "Level/BoundingSphere.h"
#include "Sfx/ParticlesEmitter.h"
#include "Sfx/SfxSnapshot.h"

struct SCompiledTsdHeader;

class CSfxDrainFire : public CSfxSnapshot {
public:
    CSfxDrainFire(SCompiledTsdHeader* tsc, Vector3_32 p);
    ~CSfxDrainFire() override;
    void StartEmittingFire();
    void StopEmittingFire();
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter *m_Fire, *m_Sparks, *m_Smoke;
};

class CSfxHoopFire : public CSfxSnapshot {
public:
    CSfxHoopFire(SCompiledTsdHeader* tsc, Vector3_32 p, float fOrientation);
    ~CSfxHoopFire() override;
    void StartEmittingFire();
    void StopEmittingFire();
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter *m_Fire, *m_Sparks, *m_Smoke;
};

class CSfxFenceFire : public CSfxSnapshot {
public:
    enum { NUM_LINES = 7 };
    // Segment k from a[k] to b[k].
    CSfxFenceFire(SCompiledTsdHeader* tsc, const Vector3_32* a, const Vector3_32* b);
    ~CSfxFenceFire() override;
    void StartEmittingFire();
    void StopEmittingFire();
    // The bars move: every segment is placed again before it is updated.
    void Update(const Vector3_32* a, const Vector3_32* b);
    void Render();
    void Reset();

    CParticlesEmitter* m_Fire[NUM_LINES];
    CParticlesEmitter* m_Smoke[NUM_LINES];
};

// What the three large static fires share: the sphere around their points tested against the
// view, with an identity placement.
class CSfxCulledFire : public CSfxSnapshot {
public:
    bool IsCulled() const;

    BoundingSphere m_BoundingSphere;
    MAm4 m_InstanceToWorld;
    MAv4 m_Scale{1.0f, 1.0f, 1.0f, 0.0f};

protected:
    CSfxCulledFire(const Vector3_32* pPoints, int nPoints);
};

class CSfxFireLine : public CSfxCulledFire {
public:
    CSfxFireLine(SCompiledTsdHeader* tsc, Vector3_32 a, Vector3_32 b);
    ~CSfxFireLine() override;
    void StartEmittingFire();
    void StopEmittingFire();
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter *m_Fire, *m_Sparks, *m_Smoke;
};

class CSfxShedFire : public CSfxCulledFire {
public:
    enum { NUM_SIDES = 4 };
    // The closed outline c1 -> c2 -> c3 -> c4 -> c1.
    CSfxShedFire(SCompiledTsdHeader* tsc, Vector3_32 c1, Vector3_32 c2, Vector3_32 c3, Vector3_32 c4);
    ~CSfxShedFire() override;
    void StartEmittingFire();
    void StopEmittingFire();
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter* m_Fire[NUM_SIDES];
    CParticlesEmitter* m_Sparks[NUM_SIDES];
    CParticlesEmitter* m_Smoke[NUM_SIDES];
};

class CSfxPetrolStationFire : public CSfxCulledFire {
public:
    enum { NUM_SIDES = 4, NUM_PUMPS = 2 };
    // The building's outline c1 -> c4 -> c1, one pump from p1 to p2, the other from q1 to q2.
    CSfxPetrolStationFire(SCompiledTsdHeader* tsc, Vector3_32 c1, Vector3_32 c2, Vector3_32 c3, Vector3_32 c4,
                          Vector3_32 p1, Vector3_32 p2, Vector3_32 q1, Vector3_32 q2);
    ~CSfxPetrolStationFire() override;
    void StartEmittingFire();
    void StopEmittingFire();
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter* m_BuildingFire[NUM_SIDES];
    CParticlesEmitter* m_BuildingSparks[NUM_SIDES];
    CParticlesEmitter* m_BuildingSmoke[NUM_SIDES];
    CParticlesEmitter* m_PumpFire[NUM_PUMPS];
    CParticlesEmitter* m_PumpSparks[NUM_PUMPS];
    CParticlesEmitter* m_PumpSmoke[NUM_PUMPS];
};

// A tank gun's flash: emits on its first 10 updates after Booom, ready again after 100.
class CSfxTankFire : public CSfxSnapshot {
public:
    explicit CSfxTankFire(SCompiledTsdHeader* tsc);
    ~CSfxTankFire() override;
    void Booom(Vector3_32 position, Vector3_32 direction);
    void Update();
    void Render();
    void Reset();

    s32 m_bExploding = 0;
    int m_iFrameCounter = 0;
    CParticlesEmitter *m_Fire1, *m_Fire2, *m_Smoke;
};
