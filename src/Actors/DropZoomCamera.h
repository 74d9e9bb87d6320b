// CDropZoomCamera: a drop camera whose field of view narrows as its car gets further away. When a
// stunt fails while the car is still moving it takes the view by itself, from where the view was.
#pragma once

#include "Actors/DropCamera.h"

class CDropZoomCamera : public CDropCamera {
    DECLARE_CREATECLASS(CDropZoomCamera)

public:
    static constexpr float kZoomSize = 12.0f;
    static constexpr float kWidestAngle = 1.0472f; // 60 degrees
    static constexpr float kTakeOverSpeed = 2.0f;

    void OnDestroy() override {}
    void OnStuntOver(u32 uResult) override;
    void OnCameraSet(HOBJECT hPrevious) override;
    void OnPrepareCamera3D(_tagCAMERA* pCamera) override;
    void OnRenderOverlays(CBasicRenderer* pRenderer) override;
    void OnCreate(_tagCREATESTRUCT* pCreate) override { (void)pCreate; }

    // The field of view in degrees for a car d units away.
    static float FieldOfView(float d);
};
