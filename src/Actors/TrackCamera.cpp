/*
 * Moves the current camera once round its target, one step per update. OnCameraSet takes the
 * target from the shared global and draws the variation; OnUpdate then advances the progress,
 * eases it into angle and height, and keeps the position out of a fixed box.
 */
#include "Actors/TrackCamera.h"

#include <cmath>

#include "Actors/CameraSources.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"

IMPLEMENT_CREATECLASS(CTrackCamera, "CBaseCamera", 0)

HOBJECT g_trackCameraObj = nullptr;

namespace {
constexpr float kTwoPi = 6.28318531f;
}

float CTrackCamera::Ease(float t) { return t <= 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t); }

void CTrackCamera::OnCameraSet(HOBJECT) {
    OnSwitchTargets(g_trackCameraObj);
    g_trackCameraObj = nullptr;
    const SCameraSources& src = CameraSources();
    // A draw of exactly 1 would name a fifth way round: the two bits are all there is.
    m_bfRotateDir = static_cast<u8>(static_cast<int>(4.0f * src.Rand()) & 3);
    m_startRotate = src.Rand();
    m_interpolate = 0.0f;
}

void CTrackCamera::OnUpdate() {
    if (!IsCurrentCamera()) return;
    // Without a handed-over target (or once it has gone) there is nothing to circle.
    if (!m_hTarget || !GetLiveHandle(m_hTarget)) return;
    // Progress stands still while the camera isn't current or its target is gone, and the clamp
    // holds the end point.
    m_interpolate = std::fmin(m_interpolate + kStep, 1.0f);
    const float e = Ease(m_interpolate);
    // Turning backwards runs from start + 2pi down to start, so both directions begin and end at
    // the same angle.
    const float theta = m_startRotate + kTwoPi * ((m_bfRotateDir & 1) ? 1.0f - e : e);
    const float climb = (m_bfRotateDir & 2) ? 1.0f - e : e;
    const MAv3 o(kRadius * std::sin(theta), 1.0f + 4.0f * climb, kRadius * std::cos(theta));
    const MAv3 target = GetObjectPosition(m_hTarget);
    MAv3 C = target + o;
    if (C[2] >= kKeepOutNearZ && C[2] <= kKeepOutFarZ && C[0] >= -kKeepOutX && C[0] <= kKeepOutX) {
        // The offset's sign picks the face nearer the target: a target at z 85 with offset 4 gives
        // 89, pulled back to 87.5.
        if (o[2] > 0.0f)
            C[2] = kKeepOutNearZ;
        else if (o[2] < 0.0f)
            C[2] = kKeepOutFarZ;
        else
            C[0] = o[0] > 0.0f ? -kKeepOutX : kKeepOutX;
    }
    SetObjectPosition(m_hThisObject, C);
    PointAt(m_hThisObject, &target);
}
