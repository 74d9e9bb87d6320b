// CTrackCamera: one smooth circle round its target at radius 5 over 500 frames, eased in and out,
// climbing from 1 to 5 units above it or sinking from 5 to 1, always looking at it; then it rests
// at the end point. The target is handed over through g_trackCameraObj just before the camera is
// made current, and each activation draws a new direction, climb and start angle.
#pragma once

#include "Actors/BaseCamera.h"

// The target of the track camera's next activation; empty once taken.
extern HOBJECT g_trackCameraObj;

class CTrackCamera : public CBaseCamera {
    DECLARE_CREATECLASS(CTrackCamera)

public:
    static constexpr float kStep = 0.002f; // progress per frame
    static constexpr float kRadius = 5.0f;
    // The box no track camera enters, in every level.
    static constexpr float kKeepOutNearZ = 87.5f, kKeepOutFarZ = 96.5f, kKeepOutX = 92.5f;

    void OnUpdate() override;
    void OnCameraSet(HOBJECT hPrevious) override;
    void OnCreate(_tagCREATESTRUCT* pCreate) override { (void)pCreate; }

    // 2t^2 up to a half, 1 - 2(1 - t)^2 beyond.
    static float Ease(float t);

    u8 m_bfRotateDir = 0; // bit 0: turn backwards; bit 1: sink instead of climb
    float m_interpolate = 0.0f;
    float m_startRotate = 0.0f;
};
