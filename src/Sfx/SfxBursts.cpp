/*
 * Runs short particle bursts on one or two emitters. Booom places the emitters and raises a
 * running flag but starts no emission itself; that is left to Update, which steps the burst
 * through its frames by a shared counter. Render draws whether or not a burst is running, and
 * Reset drops the burst together with the emitters' state.
 */
#include "Sfx/SfxBursts.h"

#include "Sfx/SfxTuning.h"

CSfxTwoEmitterBurst::CSfxTwoEmitterBurst(const SSfxEmitterTuning* pTuning, SCompiledTsdHeader* tsc) {
    m_pEmitters[0] = SfxNewEmitter(pTuning[0], tsc);
    m_pEmitters[1] = SfxNewEmitter(pTuning[1], tsc);
}

CSfxTwoEmitterBurst::~CSfxTwoEmitterBurst() {
    SfxDeleteEmitter(m_pEmitters[1]);
    SfxDeleteEmitter(m_pEmitters[0]);
}

void CSfxTwoEmitterBurst::Booom(Vector3_32 position) {
    // A call during a burst is dropped whole, so the emitters stay where the running burst put
    // them.
    if (m_bRunning) return;
    SfxEach(m_pEmitters, 2, [&](CParticlesEmitter& e) { e.SetEmitterPosition(position); });
    m_bRunning = true;
}

void CSfxTwoEmitterBurst::Update() { SfxOneShotUpdate(m_pEmitters, 2, true, m_bRunning, m_iFrameCounter, 20, 100); }
void CSfxTwoEmitterBurst::Render() { SfxEach(m_pEmitters, 2, [](CParticlesEmitter& e) { e.Render(); }); }

void CSfxTwoEmitterBurst::Reset() {
    SfxEach(m_pEmitters, 2, [](CParticlesEmitter& e) { e.Reset(); });
    m_bRunning = false;
    m_iFrameCounter = -1;
}

CSfxOneEmitterBurst::CSfxOneEmitterBurst(const SSfxEmitterTuning& tuning, SCompiledTsdHeader* tsc, int iOff, int iIdle)
    : m_pEmitter(SfxNewEmitter(tuning, tsc)), m_iOff(iOff), m_iIdle(iIdle) {}

CSfxOneEmitterBurst::~CSfxOneEmitterBurst() { SfxDeleteEmitter(m_pEmitter); }

void CSfxOneEmitterBurst::Booom(Vector3_32 position) {
    if (m_bRunning) return;
    if (m_pEmitter) m_pEmitter->SetEmitterPosition(position);
    m_bRunning = true;
}

// The off and idle frames come from the derived constructor: 20 and 200 for the point clouds, 20
// and 250 for the snow line, 5 and 50 for the debris smoke.
void CSfxOneEmitterBurst::Update() {
    SfxOneShotUpdate(&m_pEmitter, 1, true, m_bRunning, m_iFrameCounter, m_iOff, m_iIdle);
}
void CSfxOneEmitterBurst::Render() { if (m_pEmitter) m_pEmitter->Render(); }

void CSfxOneEmitterBurst::Reset() {
    if (m_pEmitter) m_pEmitter->Reset();
    m_bRunning = false;
    m_iFrameCounter = -1;
}

void CSfxSnowCloudLine::Booom(Vector3_32 a, Vector3_32 b) {
    if (m_bRunning) return;
    if (m_pEmitter) m_pEmitter->SetEmitterPosition(a, b);
    m_bRunning = true;
}

// There is no running check here, unlike in the base version this hides. Booom is not virtual, so
// a call through a base pointer would get the guarded one instead.
void CSfxDebrisSmoke::Booom(Vector3_32 position) {
    if (m_pEmitter) m_pEmitter->SetEmitterPosition(position);
    m_bRunning = true;
    m_iFrameCounter = 0;
}

CSfxSparks::CSfxSparks(SCompiledTsdHeader* tsc) : m_Sparks(SfxNewEmitter(s_Tuning, tsc)) { SfxNameEmitter(m_Sparks, "sparks"); }
CSfxSparks::~CSfxSparks() { SfxDeleteEmitter(m_Sparks); }

void CSfxSparks::Booom(Vector3_32 position, Vector3_32 direction, float fSpeed) {
    if (m_bExploding || !m_Sparks) return;
    m_Sparks->SetEmitterPosition(position);
    float pitch, yaw;
    CParticlesEmitter::DirectionToRotation(&direction, &pitch, &yaw);
    m_Sparks->SetParticlesYaw(yaw);
    m_Sparks->SetParticlesPitch(pitch);
    // Speeds scale with the impact: at fSpeed 10 the sparks start at 0.5 with a variation of 0.35.
    m_Sparks->SetParticlesStartSpeed(fSpeed * 0.05f);
    m_Sparks->SetParticlesStartSpeedVariation(fSpeed * 0.035f);
    m_Sparks->SetParticlesEndSpeed(fSpeed * 0.05f);
    m_Sparks->SetParticlesEndSpeedVariation(fSpeed * 0.035f);
    m_bExploding = true;
    m_iFrameCounter = 0;
}

void CSfxSparks::Update() {
    if (!m_Sparks) return;
    if (m_bExploding) {
        if (m_iFrameCounter == 0) m_Sparks->StartEmittingParticles();
        // Emission starts at counter 0 and stops at 5, so five emitter updates run with it on. The
        // -1 set below becomes 0 at the increment.
        if (m_iFrameCounter == 5) {
            m_Sparks->StopEmittingParticles();
            m_bExploding = false;
            m_iFrameCounter = -1;
        }
        ++m_iFrameCounter;
    }
    m_Sparks->Update();
}

void CSfxSparks::Render() { if (m_Sparks) m_Sparks->Render(); }

void CSfxSparks::Reset() {
    if (m_Sparks) m_Sparks->Reset();
    m_bExploding = false;
    m_iFrameCounter = -1;
}
