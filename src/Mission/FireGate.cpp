#include "Mission/FireGate.h"

#include <cmath>
#include <cstdio>

#include "Mission/Prop.h"
#include "Sfx/SfxServices.h"
#include "SoundObj/SoundObj.h"
#include "hw/trace.h"

int CFireBase::refCount = 0;

const float CFireGateProp::s_fHalfWidth[NUM_SEGMENTS] = {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f};

namespace {

constexpr int kFireSoundBank = 25;
constexpr int kFireSoundSample = 0;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;

// The panels that carry flames, in segment order: the posts (6 and 8) do not burn.
constexpr int kBurningPanel[CFireGateProp::NUM_SEGMENTS] = {0, 1, 2, 3, 4, 5, 7};

Vector3_32 Packed(const MAv3& v) { return Vector3_32(v[0], v[1], v[2]); }

} // namespace

void DeleteFireSound(SoundObj3D*& pSound) {
    // A sound the sound layer purged with its whole update list is gone already: only one still
    // listed is deleted here. (The front end purges the list only after the mission, and with it
    // every prop, has gone.)
    if (pSound && SoundObjBase::registered(pSound)) delete pSound;
    pSound = nullptr;
}

SoundObj3D* NewFireSound(const MAv3* pPos, const MAv3* pVel) {
    // The driver is held while the object is made, as every creator of a sound object does.
    SoundHack hold;
    return new SoundObj3D(kFireSoundBank, kFireSoundSample, pPos, pVel, false, 1.0f, 1.0f, false);
}

float HoopFireAngle(const MAm4& rotation) {
    float fAngle = std::atan2(rotation[0][0], rotation[2][0]) + kHalfPi;
    if (fAngle < 0.0f) fAngle += kTwoPi;
    if (fAngle >= kTwoPi) fAngle -= kTwoPi;
    return fAngle;
}

CFlamingHoop::~CFlamingHoop() {
    DeleteFireSound(m_pFireSound);
    delete sfxHoopFire;
    sfxHoopFire = nullptr;
}

CFireGateProp::CFireGateProp(const MAv3& position, CProp* pProp) : m_hProp(pProp), m_vecPos(position) {
    Vector3_32 a[NUM_SEGMENTS], b[NUM_SEGMENTS];
    setGateFireArray(a, b);
    m_pGfxFire = new CSfxFenceFire(gSfxTsc, a, b);
    if (m_pGfxFire) m_pGfxFire->StartEmittingFire();
    m_pFireSound = NewFireSound(&m_vecPos, &m_vecVel);
}

CFireGateProp::~CFireGateProp() {
    delete m_pGfxFire;
    m_pGfxFire = nullptr;
    DeleteSound();
}

void CFireGateProp::DeleteSound() { DeleteFireSound(m_pFireSound); }

void CFireGateProp::Silence() {
    if (!m_pFireSound) return;
    hw::trace::Report("Fire gate: a hard hit silences its fire; the flames go on\n");
    DeleteSound();
}

int CFireGateProp::setGateFireArray(Vector3_32* pA, Vector3_32* pB) {
    MAm4 panels[NUM_PANELS];
    const int n = m_hProp ? m_hProp->GetPartsPosition(panels, NUM_PANELS) : 0;
    for (int k = 0; k < NUM_SEGMENTS; ++k) {
        const int iPanel = kBurningPanel[k];
        if (iPanel < n) {
            const float w = s_fHalfWidth[k];
            pA[k] = Packed(panels[iPanel] * MAv3(w, 0.0f, 0.0f));
            pB[k] = Packed(panels[iPanel] * MAv3(-w, 0.0f, 0.0f));
        } else {
            // A gate short of panels: the segment has no bar to burn along, so it shrinks to the
            // gate's own position rather than to whatever the array held.
            pA[k] = pB[k] = Packed(m_vecPos);
        }
    }
    return n;
}

void CFireGateProp::update(const MAv3& position) {
    m_vecPos = position;
    Vector3_32 a[NUM_SEGMENTS], b[NUM_SEGMENTS];
    setGateFireArray(a, b);
    if (m_pGfxFire) m_pGfxFire->Update(a, b);
}

void CFireGateProp::render() {
    if (m_pGfxFire) m_pGfxFire->Render();
}
