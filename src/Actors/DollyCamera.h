// CDollyCamera: a camera operator. It takes over where the previous camera stood and stays there,
// panning after a point a little ahead of its target (predicted from the target's recent motion)
// with a slow hand-held wobble, and now and then zooms, to a size the distance suggests or to a
// random one, easing between zoom settings.
#pragma once

#include "Actors/BaseCamera.h"

class CDollyCamera : public CBaseCamera {
    DECLARE_CREATECLASS(CDollyCamera)

public:
    static constexpr float kNewZoomChance = 0.0222222f; // 1 in 45 frames
    static constexpr float kRandomZoomShare = 0.4f;
    static constexpr float kMinZoomChange = 0.2f;
    static constexpr float kFastZoom = 0.0275f, kSlowZoom = 0.015f, kFastZoomAbove = 0.4f;
    static constexpr u32 kZoomHold = 60;

    void OnUpdate() override;
    void OnCameraSet(HOBJECT hPrevious) override;
    void OnPrepareCamera3D(_tagCAMERA* pCamera) override;
    void OnCreate(_tagCREATESTRUCT* pCreate) override { (void)pCreate; }

    // The zoom setting a distance suggests: 1 up to 10 units, 0 from 50 on.
    static float getSuggestFov(float d);
    MAv3 getWobble() const;
    void iterateWobble();

    MAv3 m_vecTargetPosLast = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 m_vecPredictDistLast = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 m_vecPredictDistOldest = MAv3(0.0f, 0.0f, 0.0f);
    float m_nextFov = 0.0f;
    float m_currentFov = 0.0f;
    float m_changeFovSpeed = 0.0f;
    u32 m_iInhibitFovChange = 0;
    float m_wobble[4] = {0.0f, 0.0f, 0.0f, 0.0f};

private:
    // The target's position while its handle stands; false without one.
    bool TargetPosition(MAv3* pPosition) const;
};
