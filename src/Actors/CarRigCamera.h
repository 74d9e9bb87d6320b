// CCarRigCamera: the camera fixed to the target car at one of its camera points (driver, bonnet,
// bumpers, wheels, boot). The camera manager picks the mount with message 0x8001. In live play the
// shoulder triggers look aside or back from some mounts; the driver's head lags a little across
// the car, and a mount buried in the level shows the driver's position instead.
#pragma once

#include "Actors/BaseCamera.h"
#include "Game/CameraManager.h"

class CCarRigCamera : public CBaseCamera {
    DECLARE_CREATECLASS(CCarRigCamera)

public:
    static constexpr s32 l_defaultCameraCosmeticId = 15;
    static constexpr float kBuriedTestLength = 1.0f;
    static constexpr int kBuriedTestSteps = 5;
    static constexpr float kBuriedThreshold = 0.1f;
    static constexpr float kHeadFollow = 0.01f;
    static constexpr float kHeadLagLimit = 0.03f;

    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    void OnUpdate() override;
    void OnInitialUpdate() override {}
    BOOL OnCameraLost(HOBJECT hNext) override;
    BOOL IsCarCamera() override { return 1; }

    void OnSetCameraCosmeticId(s32 id);

    // The camera's world rows for a view along the reverse of the car-space direction d, on the
    // car's rows (right, up, forward).
    static MAm4 MountOrientation(const MAv3& d, const MAm4& car);

    s32 m_cosmeticId = l_defaultCameraCosmeticId;
    MAv3 currentPosition = MAv3(0.0f, 0.0f, 0.0f);
};
