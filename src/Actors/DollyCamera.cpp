/*
 * Films a moving target from a fixed spot, with a slow wobble, a lead on the target's motion and
 * zooms picked at random. OnCameraSet takes over the previous camera's position and resets the
 * zoom and aim history that OnUpdate then advances. Steps are counted per update, not per second.
 * OnPrepareCamera3D turns the zoom, kept as a fraction, into the field of view.
 */
#include "Actors/DollyCamera.h"

#include <cmath>

#include "Actors/CameraSources.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"

IMPLEMENT_CREATECLASS(CDollyCamera, "CBaseCamera", 0)

namespace {
constexpr float kTwoPi = 6.28318531f;
constexpr float kWobbleRate[4] = {0.031f, 0.022f, 0.027f, 0.043f};
} // namespace

float CDollyCamera::getSuggestFov(float d) {
    // Gives 1 up to a distance of 10 and 0 from 50 on. At 30, u is 0.5 and the result 0.25, which
    // becomes a field of view of 0.25 * 95 + 12 = 35.75.
    const float u = std::fmax(0.0f, std::fmin(1.0f, (d - 10.0f) * 0.025f));
    return (1.0f - u) * (1.0f - u);
}

MAv3 CDollyCamera::getWobble() const {
    const float* w = m_wobble;
    return MAv3(0.5f * (std::sin(w[0]) + std::cos(w[1])), 0.5f * (std::sin(w[3]) + std::cos(w[2])),
                0.5f * (std::sin(w[1]) + std::cos(w[3])));
}

void CDollyCamera::iterateWobble() {
    for (int i = 0; i < 4; ++i) {
        m_wobble[i] += kWobbleRate[i];
        // One subtraction is enough, as each rate is far below a full turn.
        if (m_wobble[i] >= kTwoPi) m_wobble[i] -= kTwoPi;
    }
}

bool CDollyCamera::TargetPosition(MAv3* pPosition) const {
    if (!m_hTarget || !GetLiveHandle(m_hTarget)) return false;
    *pPosition = GetObjectPosition(m_hTarget);
    return true;
}

void CDollyCamera::OnCameraSet(HOBJECT hPrevious) {
    // With no camera before it, it stays where it is.
    if (hPrevious) SetObjectPosition(m_hThisObject, GetObjectPosition(hPrevious));
    const MAv3 at = GetObjectPosition(m_hThisObject);
    if (!TargetPosition(&m_vecTargetPosLast)) m_vecTargetPosLast = at;
    m_vecPredictDistLast = m_vecPredictDistOldest = MAv3(0.0f, 0.0f, 0.0f);
    m_nextFov = m_currentFov = getSuggestFov((m_vecTargetPosLast - at).length());
    m_changeFovSpeed = 0.0f;
    m_iInhibitFovChange = kZoomHold;
}

void CDollyCamera::OnUpdate() {
    if (!IsCurrentCamera()) return;
    MAv3 target;
    if (!TargetPosition(&target)) return;
    const MAv3 A = target + getWobble() * 0.5f;

    // The hold must run out before another zoom is considered.
    if (m_iInhibitFovChange) {
        --m_iInhibitFovChange;
    } else {
        const SCameraSources& src = CameraSources();
        if (src.Rand() < kNewZoomChance) {
            const float candidate =
                src.Rand() < kRandomZoomShare ? src.Rand() : getSuggestFov((A - GetObjectPosition(m_hThisObject)).length());
            const float change = std::fabs(candidate - m_nextFov);
            if (change > kMinZoomChange) {
                m_nextFov = candidate;
                m_changeFovSpeed = change > kFastZoomAbove ? kFastZoom : kSlowZoom;
                m_iInhibitFovChange = kZoomHold;
            }
        }
    }
    // The clamp to m_nextFov keeps the last step from overshooting.
    if (m_currentFov < m_nextFov)
        m_currentFov = std::fmin(m_currentFov + m_changeFovSpeed, m_nextFov);
    else if (m_currentFov > m_nextFov)
        m_currentFov = std::fmax(m_currentFov - m_changeFovSpeed, m_nextFov);

    // The weights make the lead settle at ten updates of steady motion: L = 0.85 L + 1.5 v gives L
    // = 10 v.
    const MAv3 L = m_vecPredictDistOldest * 0.5f + m_vecPredictDistLast * 0.35f + (A - m_vecTargetPosLast) * (0.15f * 10.0f);
    const MAv3 aim = A + L;
    PointAt(m_hThisObject, &aim);
    m_vecTargetPosLast = A;
    m_vecPredictDistOldest = m_vecPredictDistLast;
    m_vecPredictDistLast = L;
    iterateWobble();
}

void CDollyCamera::OnPrepareCamera3D(_tagCAMERA* pCamera) {
    if (pCamera) pCamera->fFov = m_currentFov * 95.0f + 12.0f;
}
