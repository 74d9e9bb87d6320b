// CDropCamera: dropped at one of the target car's camera points when it becomes current, then left
// there turning to keep the car in view; while a saved replay is watched the pad flies it about
// with momentum, kept off the level by short probes. Its position, velocity and dropped flag are
// shared by every drop, drop zoom and velocity camera, so switching among them keeps the place
// and the momentum.
#pragma once

#include "Actors/BaseCamera.h"

class CDropCamera : public CBaseCamera {
    DECLARE_CREATECLASS(CDropCamera)

public:
    static constexpr float kDamping = 0.96805f;
    static constexpr float kSpeedLimit = 0.4f;
    static constexpr float kProbeLength = 0.4f;
    static constexpr float kDropRaise = 0.1f;
    static constexpr float kBlockedDrop = 0.01f;
    static constexpr float kArenaCeiling = 25.0f;
    static constexpr int kCircleStop = 33;

    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    void OnUpdate() override;
    void OnDestroy() override {}
    void OnInitialUpdate() override;
    void OnStuntOver(u32 uResult) override;
    void OnCameraSet(HOBJECT hPrevious) override;
    void OnRenderOverlays(CBasicRenderer* pRenderer) override;
    void OnCreate(_tagCREATESTRUCT* pCreate) override;
    // Pad control of the free-flying cameras.
    virtual void ControlCamera();

    // Keeps the free camera a probe's length off the level: the velocity limited, then the part
    // of it into any surface a probe meets taken away and the camera pushed out.
    void Collision();
    void LineTest(const MAv3& direction);

    static MAv3 m_vectPosition;
    static MAv3 m_vectVelocity;
    static bool m_bDropped;

protected:
    // The car the camera is dropped at and turns to: its target, else the player's car; 0 when
    // neither is there or the car has no body.
    Car* DropCar() const;
    // Drop placement: at the car's camera point behind its motion, or the point beside it when that
    // one is shut in; in an arena replay the stored drop position again. Without a car the camera
    // keeps its place.
    void Drop();
    // The arena's height limit, then the camera object put at the shared position.
    void PlaceAtPosition();
};
