// CVelCamera: the free camera. It starts where the drop camera would be dropped, looking the way
// the camera it replaces looked, and from then on the pad turns it and pushes it about with
// momentum every frame, live or in a replay, kept off the level by the drop cameras' probes.
#pragma once

#include "Actors/DropCamera.h"

class CVelCamera : public CDropCamera {
    DECLARE_CREATECLASS(CVelCamera)

public:
    static constexpr float kStickTurn = 0.033f;              // rad per frame at full stick
    static constexpr float kButtonTurn = 0.033f / 255.0f;    // per unit of direction-button pressure
    static constexpr int kShoulderDeadZone = 16;
    static constexpr float kShoulderPush = 0.000078125f;     // per unit of pressure above the dead zone

    void OnUpdate() override;
    void OnDestroy() override {}
    void OnInitialUpdate() override;
    void OnCameraSet(HOBJECT hPrevious) override;
    void OnRenderOverlays(CBasicRenderer* pRenderer) override;
    void OnCreate(_tagCREATESTRUCT* pCreate) override { (void)pCreate; }
    void ControlCamera() override;

    // The angles (pitch, yaw, roll) whose Rz Rx Ry orientation has these rows: the view does not
    // jump when the camera takes over. Looking straight up or down, the roll is 0 and the side row
    // gives the yaw.
    static MAv3 OrientationToAngles(const MAm4& m);

    MAv3 m_Euler = MAv3(0.0f, 0.0f, 0.0f);
};
