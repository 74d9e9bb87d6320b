#include "Sfx/SfxSmokeTrails.h"

#include "Sfx/SfxTuning.h"
#include "System/IStream.h"
#include "hw/census.h"

namespace {
// clang-format off
const SSfxEmitterTuning kChimney =
    {40, 0, PARTICLES_EMITTER_POINT, {0.05f, 0.05f, 0.05f}, 0.001f, 0, 0, 90, 25, 0.02f, 0.005f, 0.02f, 0.005f,
     0.3f, 0.02f, 0.1f, 2.5f, 0.5f, 1, {50, 50, 50, 70}, {0, 0, 0}, 5, 10, {80, 80, 80, 0}, {0, 0, 0}, 10, 0, 0.4f, 0.1f, 100, 10};
// Everything the trail's table leaves out keeps the emitter's 0.
const SSfxEmitterTuning kRocket =
    {200, 0, PARTICLES_EMITTER_LINE, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0.1f, 0, 0, 0.7f, 0, 0.3f, {240, 240, 240, 60}, {0, 0, 0}, 10, 0, {195, 156, 147, 0}, {0, 0, 0}, 10, 0, 20, 1, 10, 1};
// clang-format on

// The record is 8 bytes whether or not the emitter could be made (a full heap leaves it null), so
// that what follows it in an actor's snapshot is read where it was written. The census notes the
// effect whose record a trailer clip wrote or read.
bool WriteTrailRecord(const char* pszClass, CParticlesEmitter* pSmoke, IStream* pStream) {
    hw::census::Note("snapshot", pszClass);
    if (pSmoke) {
        pSmoke->onWriteSnapshot(pStream);
    } else if (pStream) {
        const s32 none[2] = {0, 0};
        pStream->Write(none, sizeof none);
    }
    return true;
}
bool ReadTrailRecord(const char* pszClass, CParticlesEmitter* pSmoke, IStream* pStream) {
    hw::census::Note("snapshot", pszClass);
    if (pSmoke) {
        pSmoke->onReadSnapshot(pStream);
    } else if (pStream) {
        s32 skipped[2];
        pStream->Read(skipped, sizeof skipped);
    }
    return true;
}
} // namespace

CSfxChimneySmoke::CSfxChimneySmoke(SCompiledTsdHeader* tsc, Vector3_32 p) : m_Smoke(SfxNewEmitter(kChimney, tsc)) {
    if (m_Smoke) m_Smoke->SetEmitterPosition(p);
}
CSfxChimneySmoke::~CSfxChimneySmoke() { SfxDeleteEmitter(m_Smoke); }
void CSfxChimneySmoke::StartEmittingFire() { if (m_Smoke) m_Smoke->StartEmittingParticles(); }
void CSfxChimneySmoke::StopEmittingFire() { if (m_Smoke) m_Smoke->StopEmittingParticles(); }
void CSfxChimneySmoke::Update() { if (m_Smoke) m_Smoke->Update(); }
void CSfxChimneySmoke::Render() { if (m_Smoke) m_Smoke->Render(); }
void CSfxChimneySmoke::Reset() { if (m_Smoke) m_Smoke->Reset(); }
bool CSfxChimneySmoke::onReadSnapshot(IStream* pStream) { return ReadTrailRecord("CSfxChimneySmoke", m_Smoke, pStream); }
bool CSfxChimneySmoke::onWriteSnapshot(IStream* pStream) { return WriteTrailRecord("CSfxChimneySmoke", m_Smoke, pStream); }

CSfxRocketSmokeTrail::CSfxRocketSmokeTrail(SCompiledTsdHeader* tsc) : m_Smoke(SfxNewEmitter(kRocket, tsc)) {}
CSfxRocketSmokeTrail::~CSfxRocketSmokeTrail() { SfxDeleteEmitter(m_Smoke); }

void CSfxRocketSmokeTrail::StartEmittingSmoke() {
    m_bOldEmitterPositionValid = 0;
    if (m_Smoke) m_Smoke->StartEmittingParticles();
}
void CSfxRocketSmokeTrail::StopEmittingSmoke() { if (m_Smoke) m_Smoke->StopEmittingParticles(); }

void CSfxRocketSmokeTrail::SetRocketPosition(Vector3_32 p) {
    if (m_Smoke) m_Smoke->SetEmitterPosition(p, m_bOldEmitterPositionValid ? m_OldEmitterPosition : p);
    m_bOldEmitterPositionValid = 1;
    m_OldEmitterPosition = p;
}

// The texture turns at random each update; k = 2 turns it both ways.
void CSfxRocketSmokeTrail::Update() {
    SfxRandomMirror(&m_Smoke, 1);
    if (m_Smoke) m_Smoke->Update();
}
void CSfxRocketSmokeTrail::Render() { if (m_Smoke) m_Smoke->Render(); }
void CSfxRocketSmokeTrail::Reset() { if (m_Smoke) m_Smoke->Reset(); }
bool CSfxRocketSmokeTrail::onReadSnapshot(IStream* pStream) { return ReadTrailRecord("CSfxRocketSmokeTrail", m_Smoke, pStream); }
bool CSfxRocketSmokeTrail::onWriteSnapshot(IStream* pStream) { return WriteTrailRecord("CSfxRocketSmokeTrail", m_Smoke, pStream); }
