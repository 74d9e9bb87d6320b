/*
 * Turns tuning tables into particle emitters and drives them for three wheel effects: ground
 * spray, snow spray and tyre smoke. Each constructor makes its emitters from its table, and the
 * destructor deletes them, so an effect object owns what its pointers name. In between, the caller
 * sets position, direction or alpha, starts and stops emission, and calls Update and Render. The
 * two three-emitter classes reach their emitters through a small array built by List(), whose
 * order decides which ones a call with a count of 2 touches. An emitter pointer may be null, so
 * direct uses test it first.
 */
#include "Sfx/SfxWheelSpray.h"

#include "Sfx/SfxTuning.h"

// clang-format off
const SSfxEmitterTuning CSfxDust::s_Tuning[3] = {
    // m_Dust
    {20, 0, PARTICLES_EMITTER_POINT, {0.0001f, 0.0001f, 0.0001f}, 0.0001f, 0, 360, 90, 30, 0.01f, 0.01f, 0.01f, 0.01f,
     0.8f, 0.08f, 0.4f, 4.16f, 0.05f, 1.0f, {113, 101, 83, 70}, {0, 0, 0}, 20, 30, {145, 131, 110, 0}, {0, 0, 0}, 20, 0,
     0.24f, 0.3f, 80, 10},
    // m_Mud
    {64, 0, PARTICLES_EMITTER_POINT, {0.0001f, 0.0001f, 0.0001f}, 0.0001f, 0, 15, 0, 15, 0.01f, 0.01f, 0.01f, 0.01f,
     0.8f, 0.08f, 0.4f, 4.16f, 0.05f, 1.0f, {113, 101, 83, 70}, {0, 0, 0}, 20, 30, {145, 131, 110, 0}, {0, 0, 0}, 20, 0,
     0.8f, 0.3f, 80, 10},
    // m_Grass
    {100, 3, PARTICLES_EMITTER_POINT, {0.0001f, 0.0001f, 0.0001f}, -0.0015f, 0, 15, 20, 15, 0.025f, 0.025f, 0.02f, 0.02f,
     0.1f, 0.01f, 0.05f, 0.5f, 0.01f, 0.05f, {50, 45, 20, 240}, {0, 0, 0}, 0, 10, {50, 45, 20, 45}, {0, 0, 0}, 10, 0,
     10, 1, 40, 10},
};

// The constructor picks rows by index, so the order here must stay caterpillar, near puff, kicked
// cloud.
const SSfxEmitterTuning CSfxSnow::s_Tuning[3] = {
    // m_Caterpillar
    {200, 3, PARTICLES_EMITTER_POINT, {0.05f, 0.05f, 0.05f}, -0.002f, 0, 360, 90, 40, 0.025f, 0.025f, 0.02f, 0.02f,
     0.1f, 0.01f, 0.05f, 1.0f, 0.05f, 0.5f, {250, 250, 220, 200}, {0, 0, 0}, 0, 10, {240, 240, 240, 0}, {0, 0, 0}, 10, 0,
     5, 1, 40, 10},
    // m_Smoke1
    {40, 0, PARTICLES_EMITTER_POINT, {0.0001f, 0.0001f, 0.0001f}, 0.0f, 0, 360, 90, 30, 0.01f, 0.01f, 0.01f, 0.01f,
     0.1f, 0.01f, 0.05f, 1.0f, 0.01f, 0.05f, {230, 230, 230, 110}, {0, 0, 0}, 20, 10, {230, 230, 230, 0}, {0, 0, 0}, 20, 0,
     1, 1, 40, 10},
    // m_Smoke2
    {100, 0, PARTICLES_EMITTER_POINT, {0.0001f, 0.0001f, 0.0001f}, 0.0001f, 0, 15, 0, 15, 0.01f, 0.01f, 0.01f, 0.01f,
     0.8f, 0.08f, 0.4f, 5.0f, 0.05f, 1.0f, {230, 230, 230, 70}, {0, 0, 0}, 20, 30, {230, 230, 230, 0}, {0, 0, 0}, 20, 0,
     1, 0.3f, 100, 10},
};

// The tyre smoke's own tuning is not in the effect tables this game was built from. Chosen here:
// a pale grey puff that rises slowly and spreads, shaped like the wheel's dust (which shares its
// place under the wheel), with start alpha 0 so that the wheel's SetAlpha (6 or 12) alone
// decides how much shows.
const SSfxEmitterTuning CSfxSmoke::s_Tuning =
    {64, 0, PARTICLES_EMITTER_POINT, {0.1f, 0.05f, 0.1f}, 0.0002f, 0, 360, 90, 30, 0.01f, 0.01f, 0.005f, 0.005f,
     0.5f, 0.05f, 0.25f, 3.0f, 0.25f, 1.0f, {200, 200, 200, 0}, {0, 0, 0}, 20, 0, {220, 220, 220, 0}, {0, 0, 0}, 20, 0,
     1, 0.5f, 60, 10};
// clang-format on

CSfxDust::CSfxDust(SCompiledTsdHeader* tsc) {
    m_Dust = SfxNewEmitter(s_Tuning[0], tsc);
    m_Mud = SfxNewEmitter(s_Tuning[1], tsc);
    m_Grass = SfxNewEmitter(s_Tuning[2], tsc);
    SfxNameEmitter(m_Dust, "dust");
    SfxNameEmitter(m_Mud, "mud");
    SfxNameEmitter(m_Grass, "grass");
}

CSfxDust::~CSfxDust() {
    // Emitters go in the reverse of the order they were made.
    SfxDeleteEmitter(m_Grass);
    SfxDeleteEmitter(m_Mud);
    SfxDeleteEmitter(m_Dust);
}

void CSfxDust::SetWheelPosition(Vector3_32 p) {
    // All three are moved whether or not they are emitting. The array from List() is a temporary
    // that lasts until this call ends, so its address must not be kept.
    SfxEach(List().p, 3, [&](CParticlesEmitter& e) { e.SetEmitterPosition(p); });
}

// One direction serves both emitters, but grass takes just the yaw and keeps the pitch it already
// had. Start speed and its spread scale with the wheel: speed 10 gives mud 0.5 and 0.35.
void CSfxDust::SetMudDirection(Vector3_32 dir, float fSpeed) {
    float pitch, yaw;
    // dir is this method's own copy, so the caller's vector cannot change here.
    CParticlesEmitter::DirectionToRotation(&dir, &pitch, &yaw);
    if (m_Mud) {
        m_Mud->SetParticlesYaw(yaw);
        m_Mud->SetParticlesPitch(pitch);
        m_Mud->SetParticlesStartSpeed(fSpeed * 0.05f);
        m_Mud->SetParticlesStartSpeedVariation(fSpeed * 0.035f);
        m_Mud->SetParticlesEndSpeed(0.0f);
        m_Mud->SetParticlesEndSpeedVariation(0.0f);
    }
    if (m_Grass) {
        // The floor also caps the emission rate below: at speed 2 or less it is 15 - 3 = 12 per
        // frame, at speed 6 it is 6, and at 10 it reaches 0.
        const float s = fSpeed < 2.0f ? 2.0f : fSpeed;
        m_Grass->SetParticlesYaw(yaw);
        m_Grass->SetParticlesStartSpeed(s * 0.05f);
        m_Grass->SetParticlesStartSpeedVariation(s * 0.035f);
        m_Grass->SetParticlesEndSpeed(0.0f);
        m_Grass->SetParticlesEndSpeedVariation(0.0f);
        m_Grass->SetParticlesEmitsPerFrame(15.0f - 1.5f * s);
    }
}

void CSfxDust::DefineAsChaseCar() {
    // A count of 2 covers dust and mud, the first entries of List(); grass keeps its own alpha.
    // Reordering List() would change which emitters this alters.
    SfxEach(List().p, 2, [](CParticlesEmitter& e) {
        e.SetParticlesStartColorA(35.0f);
        e.SetParticlesStartColorVariationA(15.0f);
    });
}

void CSfxDust::Update() {
    // The mirror step comes before the updates and receives copies of the pointers, so it can
    // change the emitters but not the members.
    SfxRandomMirror(List().p, 3);
    SfxEach(List().p, 3, [](CParticlesEmitter& e) { e.Update(); });
}
void CSfxDust::Render() { SfxEach(List().p, 3, [](CParticlesEmitter& e) { e.Render(); }); }
void CSfxDust::Reset() { SfxEach(List().p, 3, [](CParticlesEmitter& e) { e.Reset(); }); }

CSfxSnow::CSfxSnow(SCompiledTsdHeader* tsc) {
    m_Caterpillar = SfxNewEmitter(s_Tuning[0], tsc);
    m_Smoke1 = SfxNewEmitter(s_Tuning[1], tsc);
    m_Smoke2 = SfxNewEmitter(s_Tuning[2], tsc);
    SfxNameEmitter(m_Caterpillar, "snow");
}

CSfxSnow::~CSfxSnow() {
    SfxDeleteEmitter(m_Smoke2);
    SfxDeleteEmitter(m_Smoke1);
    SfxDeleteEmitter(m_Caterpillar);
}

void CSfxSnow::StartEmittingSnow() {
    hw::census::Note("wheel-effect", "SNOW");
    // Covers the caterpillar snow and the near puff. The kicked cloud, third in List(), has its
    // own StartKickingSnow and StopKickingSnow.
    SfxEach(List().p, 2, [](CParticlesEmitter& e) { e.StartEmittingParticles(); });
}
void CSfxSnow::StopEmittingSnow() {
    // A kicked cloud already emitting carries on after this, until StopKickingSnow.
    SfxEach(List().p, 2, [](CParticlesEmitter& e) { e.StopEmittingParticles(); });
}

void CSfxSnow::SetWheelPosition(Vector3_32 p) {
    SfxEach(List().p, 3, [&](CParticlesEmitter& e) { e.SetEmitterPosition(p); });
}

void CSfxSnow::SetKickingDirection(Vector3_32 dir, float fSpeed) {
    // Everything below serves this one emitter, so without it there is nothing to compute.
    if (!m_Smoke2) return;
    float pitch, yaw;
    CParticlesEmitter::DirectionToRotation(&dir, &pitch, &yaw);
    m_Smoke2->SetParticlesYaw(yaw);
    m_Smoke2->SetParticlesPitch(pitch);
    // Unlike the grass, the kick has no lowest speed: speed 4 gives 0.2 with a spread of 0.14, and
    // a standing wheel gives 0 for both.
    m_Smoke2->SetParticlesStartSpeed(fSpeed * 0.05f);
    m_Smoke2->SetParticlesStartSpeedVariation(fSpeed * 0.035f);
    m_Smoke2->SetParticlesEndSpeed(0.0f);
    m_Smoke2->SetParticlesEndSpeedVariation(0.0f);
}

void CSfxSnow::Update() {
    SfxRandomMirror(List().p, 3);
    SfxEach(List().p, 3, [](CParticlesEmitter& e) { e.Update(); });
}
void CSfxSnow::Render() { SfxEach(List().p, 3, [](CParticlesEmitter& e) { e.Render(); }); }
void CSfxSnow::Reset() { SfxEach(List().p, 3, [](CParticlesEmitter& e) { e.Reset(); }); }

CSfxSmoke::CSfxSmoke(SCompiledTsdHeader* tsc) {
    // Here s_Tuning is a single entry, not a table, so it is passed without an index.
    m_Wheel = SfxNewEmitter(s_Tuning, tsc);
    SfxNameEmitter(m_Wheel, "tyre smoke");
}
CSfxSmoke::~CSfxSmoke() { SfxDeleteEmitter(m_Wheel); }

void CSfxSmoke::Update() {
    // With one emitter the member itself serves as a list of length 1, so its address is passed in
    // place of a List() array.
    SfxRandomMirror(&m_Wheel, 1);
    if (m_Wheel) m_Wheel->Update();
}
void CSfxSmoke::Render() { if (m_Wheel) m_Wheel->Render(); }
void CSfxSmoke::Reset() { if (m_Wheel) m_Wheel->Reset(); }
