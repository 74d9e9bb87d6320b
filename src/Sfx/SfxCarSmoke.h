// A car's engine smoke (white smoke, or black smoke with fire below it) and exhaust smoke, driven
// by the car's cosmetic parts every update.
#pragma once

#include "Sfx/ParticlesEmitter.h"
#include "Sfx/SfxSnapshot.h"

// Wraps a car's smoke and fire emitters so that the caller can start, stop, move and fade them
// without checking for null, since each call skips an emitter that is missing. White smoke is
// switched on its own, while black smoke and fire start and stop together.
struct SCompiledTsdHeader;
struct SSfxEmitterTuning;

class CSfxEngineSmoke : public CSfxSnapshot {
public:
    explicit CSfxEngineSmoke(SCompiledTsdHeader* tsc);
    ~CSfxEngineSmoke() override;

    void StartEmittingSmoke() { if (m_WhiteSmoke) m_WhiteSmoke->StartEmittingParticles(); }
    void StopEmittingSmoke() { if (m_WhiteSmoke) m_WhiteSmoke->StopEmittingParticles(); }
    void StartEmittingFire();
    void StopEmittingFire();
    void SetAlphaRatio(float fRatio);
    void SetPosition(Vector3_32 p);
    void SetDirection(Vector3_32) {} // engine smoke always rises
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter* m_WhiteSmoke;
    CParticlesEmitter* m_BlackSmoke;
    CParticlesEmitter* m_Fire;
    // Start alpha at a ratio of 1: 20 here, so SetAlphaRatio(0.5) gives 10.
    float m_fAlphaRatio;

    static const SSfxEmitterTuning s_Tuning[3];

private:
    struct SList { CParticlesEmitter* p[3]; };
    // The fire must stay last, because Update mirrors just the first two entries. The list is a
    // temporary, so its array is valid only within the calling expression.
    SList List() const { return {{m_WhiteSmoke, m_BlackSmoke, m_Fire}}; }
};

class CSfxExhaustSmoke : public CSfxSnapshot {
public:
    explicit CSfxExhaustSmoke(SCompiledTsdHeader* tsc);
    ~CSfxExhaustSmoke() override;

    void StartEmittingSmoke() { if (m_Smoke) m_Smoke->StartEmittingParticles(); }
    void StopEmittingSmoke() { if (m_Smoke) m_Smoke->StopEmittingParticles(); }
    void SetAlphaRatio(float fRatio) { if (m_Smoke) m_Smoke->SetParticlesStartColorA(m_fAlphaRatio * fRatio); }
    void SetPosition(Vector3_32 p) { if (m_Smoke) m_Smoke->SetEmitterPosition(p); }
    // Along the pipe.
    void SetDirection(Vector3_32 dir);
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter* m_Smoke;
    float m_fAlphaRatio;

    static const SSfxEmitterTuning s_Tuning;
};
