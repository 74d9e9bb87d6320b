/*
 * Leaves a free-flying camera behind a car and lets the pad steer it while it looks at its target.
 * Becoming the current camera drops it at a point on the car; from then on each update damps the
 * velocity, adds the pad's pushes, corrects for nearby surfaces, moves and aims. Position,
 * velocity and the dropped flag are static, so they are shared by all drop cameras and outlast any
 * one of them.
 */
#include "Actors/DropCamera.h"

#include <cfloat>
#include <cmath>

#include "Actors/CameraSources.h"
#include "Actors/Car.h"
#include "Mission/ObjectApi.h"
#include "System/FontManager.h"
#include "System/Input.h"

IMPLEMENT_CREATECLASS(CDropCamera, "CBaseCamera", 0)

MAv3 CDropCamera::m_vectPosition(0.0f, 0.0f, 0.0f);
MAv3 CDropCamera::m_vectVelocity(0.0f, 0.0f, 0.0f);
bool CDropCamera::m_bDropped = false;

namespace {

constexpr DWORD kMsgRender3D = 21;
// The car's camera points a drop camera is left at: behind its motion first, beside it second.
enum : s32 { kFrontBumper = 14, kBoot = 20, kBonnet = 21, kRearBumper = 27 };

MAv3 Row(const MAm4& m, int i) { return MAv3(m[i][0], m[i][1], m[i][2]); }

} // namespace

// The 3D render message is answered here and does not reach the base class.
DWORD CDropCamera::MessageHandler(_tagMESSAGE* m) {
    if (m->dwMessageID == kMsgRender3D) return 0;
    return CBaseCamera::MessageHandler(m);
}

void CDropCamera::OnCreate(_tagCREATESTRUCT*) { m_bDropped = false; }

void CDropCamera::OnInitialUpdate() {
    m_bDropped = false;
    m_vectVelocity = MAv3(0.0f, 0.0f, 0.0f);
}

void CDropCamera::OnStuntOver(u32) { m_vectVelocity = MAv3(0.0f, 0.0f, 0.0f); }

void CDropCamera::OnCameraSet(HOBJECT) { Drop(); }

void CDropCamera::OnRenderOverlays(CBasicRenderer*) { DrawText(CPoint(40, 24), "Drop Camera"); }

// The player's car stands in when no target was set at all. A target that is set but no longer
// live gives null, and so does a car without a body, which Drop needs for its line test.
Car* CDropCamera::DropCar() const {
    Car* pCar = LiveTargetCar();
    if (!pCar && !m_hTarget) pCar = gs_pPlayerCar;
    return pCar && pCar->GetBody() ? pCar : nullptr;
}

void CDropCamera::Drop() {
    const SCameraSources& src = CameraSources();
    if (src.CurrentStateID() == CAMSTATE_ARENAGAME && !src.LiveReplay() && m_bDropped) {
        // Watching an arena replay: back to where the camera was dropped.
    } else if (Car* pCar = DropCar()) {
        const HOBJECT hCar = pCar->GetThisObject();
        const MAm4 car = GetObjectOrientation(hCar);
        const MAv3 origin = GetObjectPosition(hCar);
        // Standing still counts as moving forwards, so the camera then goes to the rear bumper.
        const bool bForward = pCar->GetVelocity().dot(Row(car, 2)) >= 0.0f;
        // Turns a point in the car's frame into a world position, raised along the car's own up
        // axis.
        auto point = [&](s32 id) {
            const MAv3 p = *pCar->GetCosmeticPosition(id, false);
            return origin + Row(car, 0) * p[0] + Row(car, 1) * p[1] + Row(car, 2) * p[2] + Row(car, 1) * kDropRaise;
        };
        m_vectPosition = point(bForward ? kRearBumper : kFrontBumper);
        // Looks from the chosen point towards the car; something closer than kBlockedDrop means
        // the point is hemmed in, so the boot or bonnet is used.
        const SCameraLineHit hit = src.CastLine(pCar->GetBody(), m_vectPosition, origin - m_vectPosition, 1.0f, 1);
        if (hit.bHit && hit.fDistance < kBlockedDrop) m_vectPosition = point(bForward ? kBoot : kBonnet);
    } else {
        // Nothing to drop at: the camera stays where it is.
        m_vectPosition = GetObjectPosition(m_hThisObject);
    }
    m_bDropped = true;
    SetObjectPosition(m_hThisObject, m_vectPosition);
    m_vectVelocity = MAv3(0.0f, 0.0f, 0.0f);
}

// The ceiling limits the position and leaves the velocity as it is.
void CDropCamera::PlaceAtPosition() {
    if (CameraSources().CurrentStateID() == CAMSTATE_ARENAGAME && m_vectPosition[1] > kArenaCeiling)
        m_vectPosition[1] = kArenaCeiling;
    SetObjectPosition(m_hThisObject, m_vectPosition);
}

void CDropCamera::OnUpdate() {
    if (!IsCurrentCamera()) return;
    m_vectVelocity *= kDamping;
    // During a live replay the pad is not read, but remaining velocity still carries the camera on
    // as it dies away.
    if (!CameraSources().LiveReplay()) ControlCamera();
    m_vectPosition += m_vectVelocity;
    PlaceAtPosition();
    if (Car* pCar = LiveTargetCar()) {
        const MAv3 at = GetObjectPosition(pCar->GetThisObject());
        PointAt(m_hThisObject, &at);
    }
}

void CDropCamera::ControlCamera() {
    _tagJOYPADSCAN pad{};
    CameraSources().ReadPad(&pad);
    const MAm4 m = GetObjectOrientation(m_hThisObject);
    const MAv3 r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2);
    // Stops before the pushes are added, so other controls held at the same time still move the
    // camera.
    if (pad.iCircle >= kCircleStop) m_vectVelocity = MAv3(0.0f, 0.0f, 0.0f);
    // A button value of 200 adds 0.025 along the view axis; the sideways and vertical buttons give
    // half that.
    m_vectVelocity += r2 * (pad.iCross * 0.000125f);
    m_vectVelocity -= r2 * (pad.iSquare * 0.000125f);
    m_vectVelocity += r0 * (pad.iLeft * 0.0000625f);
    m_vectVelocity -= r0 * (pad.iRight * 0.0000625f);
    m_vectVelocity += r1 * (pad.iUp * 0.0000625f);
    m_vectVelocity -= r1 * (pad.iDown * 0.0000625f);
    m_vectVelocity -= r2 * (pad.fAnalogueLeftY * 0.015625f);
    m_vectVelocity -= r1 * (pad.fAnalogueRightY * 0.7f);
    m_vectVelocity -= r0 * (pad.fAnalogueRightX * 0.7f);
    // Comes after all pushes, so the speed limit and the probes act on their sum.
    Collision();
}

void CDropCamera::Collision() {
    const float speed = m_vectVelocity.length();
    if (speed > kSpeedLimit) m_vectVelocity *= kSpeedLimit / speed;
    // A velocity of zero has no direction to normalise.
    if (!(m_vectVelocity.length() > FLT_MIN)) return;
    const MAm4 m = GetObjectOrientation(m_hThisObject);
    const MAv3 r0 = Row(m, 0), r1 = Row(m, 1);
    const MAv3 d = m_vectVelocity.getNormal();
    const MAv3 n = r0.cross(d).getNormal();
    MAv3 axes[3];
    // Both branches give the same three lines, as each is probed both ways. What changes is their
    // order, which matters because each probe may alter the velocity and position the next one
    // uses.
    if (std::fabs(d.dot(r1)) > 0.9f) {
        axes[0] = n.cross(d);
        axes[1] = d;
        axes[2] = n;
    } else {
        axes[0] = d.cross(n);
        axes[1] = n;
        axes[2] = d;
    }
    for (const MAv3& a : axes) {
        // Flying along the side axis leaves no second axis: there is nothing to probe along it.
        if (!(a.MagnitudeSqr() > 0.0f)) continue;
        LineTest(a);
        LineTest(-a);
    }
}

void CDropCamera::LineTest(const MAv3& direction) {
    const SCameraLineHit hit = CameraSources().CastLine(nullptr, m_vectPosition, direction, kProbeLength, 1);
    if (!hit.bHit) return;
    const MAv3 normal = hit.vectNormal;
    const float v = normal.dot(m_vectVelocity);
    // Acts when moving into the surface. With normal (0, 1, 0) and velocity (0.3, -0.2, 0), v is
    // -0.2 and the velocity becomes (0.3, 0, 0), a slide along the floor. If the hit lies 0.5
    // short of the probe's end, the camera is also lifted by 0.1.
    if (v < 0.0f) {
        m_vectVelocity -= normal * v;
        m_vectPosition -= normal * (v * (kProbeLength - hit.fDistance));
    }
}
