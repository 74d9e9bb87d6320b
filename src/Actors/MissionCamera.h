// CMissionCamera: a camera placed by the mission file. It stands still, rides another object's
// queried position (usually a camera path) plus an offset, or steps by the offset every frame;
// it looks at its target, and can narrow its field of view with the target's distance. Its clock
// restarts each time it becomes current, so a path plays from its start at every activation.
#pragma once

#include "Actors/BaseCamera.h"

enum CAMERA_TYPE { CAMERA_STATIC = 0, CAMERA_WATCH = 1, CAMERA_WATCHZOOM = 2, CAMERA_CHASE = 3 };

class CMissionCamera : public CBaseCamera {
    DECLARE_CREATECLASS(CMissionCamera)

public:
    void OnUpdate() override;
    void OnPathComplete(HOBJECT hPath) override;
    void OnCameraSet(HOBJECT hPrevious) override;
    void OnSwitchTargets(HOBJECT hTarget) override;
    void OnNotifyPathEnd(HOBJECT hNotify) override;
    void OnPrepareCamera3D(_tagCAMERA* pCamera) override;
    void OnReadProperties(IPropStreamIn* pStream) override;
    void OnCreate(_tagCREATESTRUCT* pCreate) override;

    // The look-at target's queried position at the camera's current time.
    MAv3 GetTargetPosition();
    // Seconds since the camera last became current.
    float GetCameraTime() const;

    int m_iType = CAMERA_STATIC;
    float m_fFov = 60.0f;
    unsigned m_bZoomCamera = 0;
    u32 m_uStartFrame = 0;
    HOBJECT m_hPath = nullptr;
    HOBJECT m_hNotify = nullptr;
    MAv3 m_vectOffset = MAv3(0.0f, 0.0f, 0.0f);

private:
    void Place();
};
