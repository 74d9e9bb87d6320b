// CChaseCamera: the player's main view, behind the target car. Its angles follow the car's
// heading, nose-down pitch and half its roll with per-frame blends (the yaw error always the short
// way round, in 4096 steps per turn), the shoulder triggers look left, right or back, an option
// turns it round while the car reverses, and a line cast behind the car pulls it in (and tilts the
// view down) when the level blocks the view.
#pragma once

#include "Actors/BaseCamera.h"

struct _tagJOYPADSCAN;
struct OBobject;

// Where the chase camera reads the pad, the game state and the level. The game's defaults read
// the first pad, the current state's id and the physics engine's line collision; tests put
// doubles in their place.
struct SChaseCameraSources {
    void (*ReadPad)(_tagJOYPADSCAN* pScan);
    DWORD (*CurrentStateID)();
    BOOL (*LiveReplay)(); // 1 in live play, 0 while a saved replay is watched
    // Distance to the first hit along the unit direction (length when nothing is hit), and the hit
    // material (-1 for none).
    float (*CastLine)(OBobject* pExclude, const MAv3& start, const MAv3& direction, float length, int* pMaterial);
};
SChaseCameraSources& ChaseCameraSources();
SChaseCameraSources ChaseCameraDefaultSources();

class CChaseCamera : public CBaseCamera {
    DECLARE_CREATECLASS(CChaseCamera)

public:
    static constexpr float kSlowBlend = 0.0645856f;  // 1 - sqrt(0.875)
    static constexpr float kFastBlend = 0.1633399f;  // 1 - sqrt(0.7)
    static constexpr float kRollBlend = 0.0176556f;  // 1 - sqrt(0.965)
    static constexpr float kDistanceBlend = 0.1339746f; // 1 - sqrt(0.75)
    static constexpr float kReverseOn = -7.0f, kReverseOff = 2.0f;
    static constexpr int kLookThreshold = 33;
    static constexpr float kSpinFreeze = 4.5f;
    static constexpr float kVelocityLead = 0.1f;
    static constexpr float kRayMargin = 0.4f;
    static constexpr float kSettleWindow = 0.025f;
    static constexpr float kMaxTilt = 0.45f;

    void OnUpdate() override;
    void OnCameraSet(HOBJECT hPrevious) override;
    void OnRenderOverlays(CBasicRenderer* pRenderer) override;

    // The camera's rows (right, up, forward) for angles x pitch, y yaw, z roll: Rz(z) Rx(x) Ry(y).
    static MAm4 AnglesToOrientation(const MAv3& angles);
    // The yaw error e brought to the short way round in 4096 steps per turn: [-pi, pi).
    static float QuantiseYawError(float e);
    // The camera position raised straight up out of the car's collision box (grown by a margin for
    // the near plane) when it lies within it, the box placed at the car's position and axes (rows
    // of its orientation); unchanged when outside.
    static MAv3 KeepOutsideCarBox(OBobject* pBody, const MAv3& origin, const MAm4& axes, const MAv3& camera);

    MAv3 angle = MAv3(0.0f, 0.0f, 0.0f);
    float distance = 0.0f;
    float yawBlend = kSlowBlend;
    int bReverse = 0;
};
