#include "Sfx/SfxCarSmoke.h"

#include "Sfx/SfxTuning.h"

// clang-format off
const SSfxEmitterTuning CSfxEngineSmoke::s_Tuning[3] = {
    // m_WhiteSmoke
    {100, 0, PARTICLES_EMITTER_POINT, {0.1f, 0.05f, 0.1f}, 0.001f, 0, 360, 90, 30, 0.01f, 0, 0, 0,
     0.25f, 0.005f, 0.025f, 2.0f, 0.25f, 0.5f, {200, 200, 200, 20}, {0, 0, 0}, 10, 0, {180, 180, 180, 0}, {0, 0, 0}, 20, 0,
     0.3f, 0.5f, 50, 10},
    // m_BlackSmoke
    {60, 0, PARTICLES_EMITTER_POINT, {0.4f, 0.2f, 0.4f}, 0.0015f, 0, 360, 90, 15, 0.1f, 0, 0, 0,
     0.5f, 0.01f, 0.05f, 3.0f, 0.5f, 1.0f, {10, 10, 10, 20}, {0, 0, 0}, 10, 0, {30, 30, 30, 0}, {0, 0, 0}, 20, 0,
     2, 0.5f, 30, 10},
    // m_Fire. Only its material (4), its rise (+0.006) and its launch speeds (+0.025 falling to
    // -0.025 over the life) are the engine fire's own; the rest of its tuning is the drain fire's
    // (the burning drain of the mission effects): pool 100 at 5 +- 1 a frame, jitter 0.1, yaw
    // +-360, pitch 90 +- 30, size 0.6 (+-0.01 +-0.05) to 0.2 (+-0.01 +-0.05), colour 220,180,48
    // (rgb +-35) alpha 20 +- 10 to 119,12,2 alpha 5, life 20 +- 1.
    {100, 4, PARTICLES_EMITTER_POINT, {0.1f, 0.1f, 0.1f}, 0.006f, 0, 360, 90, 30, 0.025f, 0, -0.025f, 0,
     0.6f, 0.01f, 0.05f, 0.2f, 0.01f, 0.05f, {220, 180, 48, 20}, {0, 0, 0}, 35, 10, {119, 12, 2, 5}, {0, 0, 0}, 0, 0,
     5, 1, 20, 1},
};

const SSfxEmitterTuning CSfxExhaustSmoke::s_Tuning =
    // The exhaust's tuning is not in the effect tables this game was built from. Chosen here: a
    // thin grey plume out of the pipe (aimed by SetDirection; its +-10 degrees stay) that drifts
    // up and thins out within a second, start alpha 15 (the ratio's base).
    {60, 0, PARTICLES_EMITTER_POINT, {0.01f, 0.01f, 0.01f}, 0.0005f, 0, 10, 0, 10, 0.02f, 0.005f, 0.005f, 0.002f,
     0.1f, 0.01f, 0.02f, 0.8f, 0.1f, 0.2f, {160, 160, 160, 15}, {0, 0, 0}, 10, 0, {200, 200, 200, 0}, {0, 0, 0}, 10, 0,
     0.5f, 0.2f, 30, 5};
// clang-format on

CSfxEngineSmoke::CSfxEngineSmoke(SCompiledTsdHeader* tsc) : m_fAlphaRatio(20.0f) {
    m_WhiteSmoke = SfxNewEmitter(s_Tuning[0], tsc);
    m_BlackSmoke = SfxNewEmitter(s_Tuning[1], tsc);
    m_Fire = SfxNewEmitter(s_Tuning[2], tsc);
}

CSfxEngineSmoke::~CSfxEngineSmoke() {
    SfxDeleteEmitter(m_Fire);
    SfxDeleteEmitter(m_BlackSmoke);
    SfxDeleteEmitter(m_WhiteSmoke);
}

void CSfxEngineSmoke::StartEmittingFire() {
    if (m_BlackSmoke) m_BlackSmoke->StartEmittingParticles();
    if (m_Fire) m_Fire->StartEmittingParticles();
}

void CSfxEngineSmoke::StopEmittingFire() {
    if (m_BlackSmoke) m_BlackSmoke->StopEmittingParticles();
    if (m_Fire) m_Fire->StopEmittingParticles();
}

void CSfxEngineSmoke::SetAlphaRatio(float fRatio) {
    const float a = m_fAlphaRatio * fRatio;
    SfxEach(List().p, 3, [a](CParticlesEmitter& e) { e.SetParticlesStartColorA(a); });
}

void CSfxEngineSmoke::SetPosition(Vector3_32 p) {
    if (m_WhiteSmoke) m_WhiteSmoke->SetEmitterPosition(p);
    if (m_BlackSmoke) m_BlackSmoke->SetEmitterPosition(p);
    if (m_Fire) m_Fire->SetEmitterPosition(Vector3_32(p.x, p.y - 0.3f, p.z));
}

void CSfxEngineSmoke::Update() {
    SfxRandomMirror(List().p, 2); // the fire keeps its rectangle
    SfxEach(List().p, 3, [](CParticlesEmitter& e) { e.Update(); });
}
void CSfxEngineSmoke::Render() { SfxEach(List().p, 3, [](CParticlesEmitter& e) { e.Render(); }); }
void CSfxEngineSmoke::Reset() { SfxEach(List().p, 3, [](CParticlesEmitter& e) { e.Reset(); }); }

CSfxExhaustSmoke::CSfxExhaustSmoke(SCompiledTsdHeader* tsc) : m_fAlphaRatio(15.0f) {
    m_Smoke = SfxNewEmitter(s_Tuning, tsc);
}
CSfxExhaustSmoke::~CSfxExhaustSmoke() { SfxDeleteEmitter(m_Smoke); }

void CSfxExhaustSmoke::SetDirection(Vector3_32 dir) {
    if (!m_Smoke) return;
    float pitch, yaw;
    CParticlesEmitter::DirectionToRotation(&dir, &pitch, &yaw);
    m_Smoke->SetParticlesYaw(yaw);
    m_Smoke->SetParticlesPitch(pitch);
}

void CSfxExhaustSmoke::Update() {
    SfxRandomMirror(&m_Smoke, 1);
    if (m_Smoke) m_Smoke->Update();
}
void CSfxExhaustSmoke::Render() { if (m_Smoke) m_Smoke->Render(); }
void CSfxExhaustSmoke::Reset() { if (m_Smoke) m_Smoke->Reset(); }
