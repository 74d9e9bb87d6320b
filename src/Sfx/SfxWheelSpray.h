// What a wheel throws up: ground spray (dust, thrown mud and grass), snow spray (caterpillar
// snow, a near puff and a kicked cloud) and tyre smoke. The wheel switches them every update.
#pragma once

#include "Sfx/SfxSnapshot.h"
#include "Sfx/ParticlesEmitter.h"
#include "hw/census.h"

struct SCompiledTsdHeader;
struct SSfxEmitterTuning;

class CSfxDust : public CSfxSnapshot {
public:
    explicit CSfxDust(SCompiledTsdHeader* tsc);
    ~CSfxDust() override;

    void StartEmittingDust() { if (m_Dust) { hw::census::Note("wheel-effect", "DUST"); m_Dust->StartEmittingParticles(); } }
    void StopEmittingDust() { if (m_Dust) m_Dust->StopEmittingParticles(); }
    void StartEmittingMud() { if (m_Mud) { hw::census::Note("wheel-effect", "MUD"); m_Mud->StartEmittingParticles(); } }
    void StopEmittingMud() { if (m_Mud) m_Mud->StopEmittingParticles(); }
    void StartEmittingGrass() { if (m_Grass) { hw::census::Note("wheel-effect", "GRASS"); m_Grass->StartEmittingParticles(); } }
    void StopEmittingGrass() { if (m_Grass) m_Grass->StopEmittingParticles(); }
    void SetWheelPosition(Vector3_32 p);
    // Mud flies along dir at speed; grass the same way but never slower than speed 2, and ever
    // less of it as the wheel spins faster (none from speed 10).
    void SetMudDirection(Vector3_32 dir, float fSpeed);
    void DefineAsChaseCar();
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter* m_Dust;
    CParticlesEmitter* m_Mud;
    CParticlesEmitter* m_Grass;

private:
    struct SList { CParticlesEmitter* p[3]; };
    SList List() const { return {{m_Dust, m_Mud, m_Grass}}; }

public:

    static const SSfxEmitterTuning s_Tuning[3];
};

class CSfxSnow : public CSfxSnapshot {
public:
    explicit CSfxSnow(SCompiledTsdHeader* tsc);
    ~CSfxSnow() override;

    void StartEmittingSnow();
    void StopEmittingSnow();
    void StartKickingSnow() { if (m_Smoke2) { hw::census::Note("wheel-effect", "SNOW-KICK"); m_Smoke2->StartEmittingParticles(); } }
    void StopKickingSnow() { if (m_Smoke2) m_Smoke2->StopEmittingParticles(); }
    void SetWheelPosition(Vector3_32 p);
    void SetKickingDirection(Vector3_32 dir, float fSpeed);
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter* m_Caterpillar;
    CParticlesEmitter* m_Smoke1;
    CParticlesEmitter* m_Smoke2;

private:
    struct SList { CParticlesEmitter* p[3]; };
    SList List() const { return {{m_Caterpillar, m_Smoke1, m_Smoke2}}; }

public:

    static const SSfxEmitterTuning s_Tuning[3];
};

class CSfxSmoke : public CSfxSnapshot {
public:
    explicit CSfxSmoke(SCompiledTsdHeader* tsc);
    ~CSfxSmoke() override;

    void StartEmittingSmoke() { if (m_Wheel) { hw::census::Note("wheel-effect", "SMOKE"); m_Wheel->StartEmittingParticles(); } }
    void StopEmittingSmoke() { if (m_Wheel) m_Wheel->StopEmittingParticles(); }
    void SetWheelPosition(Vector3_32 p) { if (m_Wheel) m_Wheel->SetEmitterPosition(p); }
    // The start alpha of new smoke (0-255): the tuning's own is 0, so smoke shows only after it.
    void SetAlpha(float fAlpha) { if (m_Wheel) m_Wheel->SetParticlesStartColorA(fAlpha); }
    void Update();
    void Render();
    void Reset();

    CParticlesEmitter* m_Wheel;

    static const SSfxEmitterTuning s_Tuning;
};
