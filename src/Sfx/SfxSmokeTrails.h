// Two single-emitter smoke effects: a chimney's slow grey column, owned by a mission's special
// effect, and the dense white trail laid along an animated rocket's path. They alone keep a
// replay snapshot: their emitter's emitting and moving flags (8 bytes).
#pragma once

#include "Sfx/ParticlesEmitter.h"
#include "Sfx/SfxSnapshot.h"

struct SCompiledTsdHeader;

class CSfxChimneySmoke : public CSfxSnapshot {
public:
    CSfxChimneySmoke(SCompiledTsdHeader* tsc, Vector3_32 p);
    ~CSfxChimneySmoke() override;
    // The fire family's names; here they switch the smoke.
    void StartEmittingFire();
    void StopEmittingFire();
    void Update();
    void Render();
    void Reset();
    // The emitter's flags; the stream's answer is not looked at (always 1).
    bool onReadSnapshot(IStream* pStream) override;
    bool onWriteSnapshot(IStream* pStream) override;

    CParticlesEmitter* m_Smoke;
};

class CSfxRocketSmokeTrail : public CSfxSnapshot {
public:
    explicit CSfxRocketSmokeTrail(SCompiledTsdHeader* tsc);
    ~CSfxRocketSmokeTrail() override;
    // Forgets the rocket's last position: the next line has no length.
    void StartEmittingSmoke();
    void StopEmittingSmoke();
    // The line runs from the rocket back to where it was at the last call.
    void SetRocketPosition(Vector3_32 p);
    void Update();
    void Render();
    void Reset();
    bool onReadSnapshot(IStream* pStream) override;
    bool onWriteSnapshot(IStream* pStream) override;

    CParticlesEmitter* m_Smoke;
    s32 m_bOldEmitterPositionValid = 0;
    Vector3_32 m_OldEmitterPosition{0.0f, 0.0f, 0.0f};
};
