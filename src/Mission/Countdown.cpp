/*
 * Runs a countdown in frames at 50 to the second and draws it in two ways. Begin sets the count,
 * each OnUpdate takes one frame off, and both render methods work out what they show from the
 * frames left, so no separate clock has to be kept in step. End only pauses: the countdown stays
 * active, and so stays on screen at the value it stopped at. All callers share the single instance
 * that GetSingleton builds on first use.
 */
#include "Mission/Countdown.h"

#include <new>

#include "Mission/Mission.h"
#include "Mission/TaskParticle.h"
#include "Mission/Timer.h"
#include "Renderer/MaterialGroup.h"
#include "SoundObj/SoundObj.h"
#include "System/OverlayTexture.h"
#include "System/Serialise.h"
#include "System/SystemUtilities.h"

const int gs_iCountdownID[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

CCountdown* CCountdown::s_pInstance = nullptr;

namespace {
// The one instance lives in static storage: it outlasts any restart of the game heap.
alignas(CCountdown) unsigned char s_aInstance[sizeof(CCountdown)];
} // namespace

namespace {
// The beep: a self-deleting one-shot of the front end's bank at full volume on the effects bus,
// started by the sound layer's next update.
void Beep(int iSample) {
    SoundHack hold;
    if (SoundObj* pBeep = new SoundObj(IDB_FRONTEND, iSample, false, 1.0f, 1.0f)) pBeep->set_self_delete();
}
} // namespace

// m_bVisible starts at 0, so even a countdown that has begun is neither drawn nor heard until
// Reset or Show sets it.
CCountdown::CCountdown()
    : m_bActive(0), m_bVisible(0), m_bVisible3D(1), m_bPaused(0), m_bAutoFail(0), m_iTimeLimit(0),
      m_vectPosition(0.0f, 0.0f, 0.0f), m_pNumerics(nullptr), m_pTimeCount(nullptr), m_pParticle(nullptr), m_ColWhite{127, 127, 127, 127},
      m_ColRed{127, 0, 0, 127}, m_ColYellow{127, 127, 0, 127} {}

CCountdown* CCountdown::GetSingleton() {
    if (!s_pInstance) s_pInstance = new (s_aInstance) CCountdown;
    return s_pInstance;
}

// The implicit destructor does not delete what m_pParticle points to, so the particle goes first.
// The destructor is called by hand because the object lies in static storage and must not be
// passed to delete; the next GetSingleton builds a fresh one in the same bytes.
void CCountdown::Release() {
    if (s_pInstance) {
        s_pInstance->ReleaseParticle();
        s_pInstance->~CCountdown();
    }
    s_pInstance = nullptr;
}

void CCountdown::ReleaseParticle() {
    delete m_pParticle;
    m_pParticle = nullptr;
}

void CCountdown::Reset() {
    m_bActive = 0;
    m_bVisible = 1;
    m_bVisible3D = 1;
    m_bAutoFail = 0;
    m_iTimeLimit = 0;
    m_vectPosition = MAv3(0.0f, 0.0f, 0.0f);
}

BOOL CCountdown::Begin(float fSeconds) {
    m_bActive = 1;
    m_bPaused = 0;
    m_iTimeLimit = SecondsToFrames(fSeconds);
    if (m_iTimeLimit < 0) m_iTimeLimit = 0;
    return 1;
}

// The sum is formed in 64 bits and then clamped to 0..0x7FFFFFFF, so a large addition stops at the
// limit instead of wrapping to a negative count.
void CCountdown::AddTime(float fSeconds) {
    if (!m_bActive) return;
    s64 iFrames = static_cast<s64>(m_iTimeLimit) + SecondsToFrames(fSeconds);
    m_iTimeLimit = static_cast<s32>(iFrames > 0x7FFFFFFF ? 0x7FFFFFFF : iFrames < 0 ? 0 : iFrames);
}

void CCountdown::SubtractTime(float fSeconds) {
    if (!m_bActive) return;
    s64 iFrames = static_cast<s64>(m_iTimeLimit) - SecondsToFrames(fSeconds);
    m_iTimeLimit = static_cast<s32>(iFrames > 0x7FFFFFFF ? 0x7FFFFFFF : iFrames < 0 ? 0 : iFrames);
}

void CCountdown::OnUpdate() {
    if (m_bPaused) return;
    if (m_iTimeLimit >= 1) {
        --m_iTimeLimit;
        int iSeconds = m_iTimeLimit / 50;
        // Tested after the decrement: going from 501 to 500 beeps for 10 with sample 5, 200 is
        // still sample 5, and 150, 100, 50 and 0 use sample 6.
        if (m_iTimeLimit % 50 == 0 && iSeconds <= 10 && CMission::GetInstance()->m_bRecording && m_bVisible)
            Beep(iSeconds >= 4 ? 5 : 6);
    } else if (m_bAutoFail && m_bActive) {
        // End comes first: the pause makes later updates return at the top, so the failure is
        // reported once. A count of 1 drops to 0 in one update and fails only in the next.
        End();
        CMission::GetInstance()->StuntFailed(3);
    }
}

void CCountdown::OnRender2D() {
    if (!m_bActive || !m_bVisible || !OverlaysEnabled()) return;
    if (!m_pNumerics) m_pNumerics = GetMaterial(MAT_OVERLAYS, 1);
    if (!m_pTimeCount) m_pTimeCount = GetMaterial(MAT_OVERLAYS, 2);
    if (!m_pNumerics) return;
    u8 uSeconds, uHundredths;
    GetPrettyCountdownTimeFromUpdateFrames(&uSeconds, &uHundredths, m_iTimeLimit);
    float fTime = static_cast<float>(m_iTimeLimit) * 0.02f;
    // One frame is 0.02 s: 499 frames (9.98 s) show yellow and 199 (3.98 s) red.
    RGBA colour = fTime < 4.0f ? m_ColRed : fTime < 10.0f ? m_ColYellow : m_ColWhite;
    const int X = gs_iCountdownXPos, Y = gs_iCountdownYPos, W = gs_iTimerWidth;
    CTimer::RenderSymbol(m_pTimeCount, X, Y, m_ColWhite);
    CTimer::RenderDigit(m_pNumerics, 10, X + 2 * W, Y, m_ColWhite);
    CTimer::RenderPair(m_pNumerics, uSeconds, X + 3 * W, Y, colour);
    CTimer::RenderDigit(m_pNumerics, 10, X + 5 * W, Y, colour);
    CTimer::RenderPair(m_pNumerics, uHundredths, X + 6 * W, Y, colour);
}

void CCountdown::OnRender3D() {
    CMission* pMission = CMission::GetInstance();
    if (!m_bActive || !m_bVisible || !m_bVisible3D || pMission->IsFlyBy() || pMission->IsTrailer() ||
        !pMission->m_bRecording)
        return;
    int iSeconds = m_iTimeLimit / 50;
    // This also keeps the index within the ten entries of gs_iCountdownID: 499 frames give 9,
    // while 500 give 10 and draw no digit.
    if (iSeconds >= 10) return;
    if (!m_pParticle) m_pParticle = new TaskParticle;
    if (!m_pParticle) return;
    m_pParticle->SetColor(CTaskManager::GetStatusColor(iSeconds >= 4 ? TSTATUS_NORMAL : TSTATUS_FAILED));
    m_pParticle->setMaterial(static_cast<unsigned>(gs_iCountdownID[iSeconds]));
    m_pParticle->SetPosition(m_vectPosition);
    m_pParticle->SetFlip(1);
    m_pParticle->Render();
}

// The order of the calls is the layout of the stored record. The pause flag and the position are
// not part of it.
void CCountdown::OnSerialise(ISerialise& s) {
    s.Serialise(&m_bVisible, 4);
    s.Serialise(&m_bActive, 4);
    s.Serialise(&m_iTimeLimit, 4);
    s.Serialise(&m_bAutoFail, 4);
    s.Serialise(&m_bVisible3D, 4);
}
