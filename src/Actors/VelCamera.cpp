/*
 * Flies a free camera from the pad, with buttons and sticks pushing a velocity that carries over
 * and fades between updates. Angles taken from the previous camera are kept in m_Euler, turned by
 * the pad and made into the object's orientation at each update. Pushes follow the axes of the
 * orientation set one update earlier.
 */
#include "Actors/VelCamera.h"

#include <cmath>

#include "Actors/CameraSources.h"
#include "Actors/ChaseCamera.h"
#include "Mission/ObjectApi.h"
#include "System/FontManager.h"
#include "System/Input.h"

IMPLEMENT_CREATECLASS(CVelCamera, "CBaseCamera", 0)

namespace {

constexpr float kHalfPi = 1.57079633f;

MAv3 Row(const MAm4& m, int i) { return MAv3(m[i][0], m[i][1], m[i][2]); }

// Subtracting the dead zone makes the push start from zero at its edge instead of jumping.
int AboveDeadZone(u8 pressure) { return pressure < CVelCamera::kShoulderDeadZone ? 0 : pressure - CVelCamera::kShoulderDeadZone; }

} // namespace

MAv3 CVelCamera::OrientationToAngles(const MAm4& m) {
    const MAv3 R0 = Row(m, 0), R1 = Row(m, 1), R2 = Row(m, 2);
    // Rounding can take R2[1] slightly past 1; the clamp keeps the square root from giving NaN.
    const float c = std::sqrt(std::fmax(0.0f, 1.0f - R2[1] * R2[1]));
    // Looking straight up or down, the second and third angles turn about the same axis, so the
    // third is set to zero and the second takes the whole turn. This also avoids dividing by zero
    // below.
    if (!(c > 0.0f)) return MAv3(std::atan2(R2[1], 0.0f), std::atan2(R0[2], R0[0]), 0.0f);
    return MAv3(std::atan2(R2[1], c), std::atan2(-R2[0] / c, R2[2] / c), std::atan2(-R0[1] / c, R1[1] / c));
}

void CVelCamera::OnInitialUpdate() {
    CDropCamera::OnInitialUpdate();
    m_Euler = MAv3(0.0f, 0.0f, 0.0f);
}

void CVelCamera::OnCameraSet(HOBJECT hPrevious) {
    m_Euler = hPrevious ? OrientationToAngles(GetObjectOrientation(hPrevious)) : MAv3(0.0f, 0.0f, 0.0f);
    Drop();
}

void CVelCamera::OnRenderOverlays(CBasicRenderer*) { DrawText(CPoint(40, 24), "Velocity Camera"); }

void CVelCamera::OnUpdate() {
    if (!IsCurrentCamera()) return;
    // Fading comes before the new push, so the push counts in full in this update.
    m_vectVelocity *= kDamping;
    ControlCamera();
    const MAm4 orientation = CChaseCamera::AnglesToOrientation(m_Euler);
    SetObjectOrientation(m_hThisObject, &orientation);
    m_vectPosition += m_vectVelocity;
    PlaceAtPosition();
}

void CVelCamera::ControlCamera() {
    _tagJOYPADSCAN pad{};
    CameraSources().ReadPad(&pad);
    const int L1 = AboveDeadZone(pad.iL1), R1 = AboveDeadZone(pad.iR1), L2 = AboveDeadZone(pad.iL2),
              R2 = AboveDeadZone(pad.iR2);

    m_Euler[1] -= pad.iLeft * kButtonTurn;
    m_Euler[1] += pad.iRight * kButtonTurn;
    m_Euler[0] -= pad.iUp * kButtonTurn;
    m_Euler[0] += pad.iDown * kButtonTurn;
    m_Euler[0] += pad.fAnalogueLeftY * kStickTurn;
    m_Euler[1] += pad.fAnalogueLeftX * kStickTurn;
    // Stops the view at straight up or down, so it cannot tip over backwards.
    m_Euler[0] = std::fmax(-kHalfPi, std::fmin(kHalfPi, m_Euler[0]));

    // The orientation set in the previous frame.
    const MAm4 m = GetObjectOrientation(m_hThisObject);
    const MAv3 r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2);
    // Cleared before the pushes, so a direction held together with circle still moves the camera.
    if (pad.iCircle != 0) m_vectVelocity = MAv3(0.0f, 0.0f, 0.0f);
    // A reading of 200 adds 0.025 to the velocity per update.
    m_vectVelocity += r2 * (pad.iCross * 0.000125f);
    m_vectVelocity -= r2 * (pad.iSquare * 0.000125f);
    m_vectVelocity += r1 * (L1 * kShoulderPush);
    m_vectVelocity -= r1 * (R1 * kShoulderPush);
    m_vectVelocity += r0 * (L2 * kShoulderPush);
    m_vectVelocity -= r0 * (R2 * kShoulderPush);
    m_vectVelocity -= r2 * (pad.fAnalogueRightY * 0.7f);
    m_vectVelocity -= r0 * (pad.fAnalogueRightX * 0.7f);
    // Called once the velocity is complete and before OnUpdate adds it to the position.
    Collision();
}
