/*
 * Computes a camera position and a look-at point each frame for the current mode and puts the
 * camera there. The getPos functions work out a mode's view from its stored state without changing
 * anything, so the swoop can ask for the view of a mode that is not running yet. A mode change
 * first prepares the new mode's state, then captures the views at both ends, and the requested
 * mode takes over once the swoop arrives. CArenaCamera holds only a handle and looks the actor up
 * again on each use.
 */
#include "Game/Arena/ArenaCamera.h"

#include <cmath>

#include "Actors/CameraSources.h"
#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaUtils.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "System/Input.h"
#include "System/System.h"

IMPLEMENT_CREATECLASS(CArenaCameraActor, "CBaseCamera", 0)

CArenaCamera* g_pArenaCamera = nullptr;

namespace {

constexpr float kTwoPi = 6.28318531f, kDegree = 0.0174532925f;

// Each control point is a position followed by a look-at point. The curve passes through the first
// and last points and is only drawn towards the two between. The last number is the progress per
// frame: 0.003 plays a curve in about 334 frames.
const SBezCurve l_aBezCurves[SA_BEZ_CURVES] = {
    {{{{-156, 12, 90}, {120, 10, 120}}, {{-130, 2, 110}, {120, 10, 120}}, {{20, 1, 120}, {50, 10, 80}}, {{130, 4, 120}, {0, 10, 40}}},
     0.003f},
    {{{{156, 5, -60}, {-50, 15, -140}}, {{52, 15, -30}, {0, 15, -140}}, {{-52, 5, -30}, {20, 15, -140}}, {{-156, 5, -40}, {70, 10, -140}}},
     0.004f},
    {{{{156, 15, 72}, {180, 7, 100}}, {{100, 15, 85}, {110, 25, 100}}, {{-100, 15, 85}, {-110, 25, 100}}, {{-156, 15, 72}, {-180, 12, 100}}},
     0.0025f},
    {{{{225, 15, 110}, {-100, 3, -60}}, {{120, 2, 0}, {-33, 3, -20}}, {{-100, 3, -70}, {33, 5, 20}}, {{-225, 15, -110}, {100, 10, 60}}},
     0.0035f},
    {{{{50, 10, 0}, {400, 5, -200}}, {{0, 10, -30}, {0, 10, 0}}, {{-20, 15, -10}, {170, 15, 200}}, {{-40, 20, 10}, {-80, 20, 130}}},
     0.0025f},
};

// The swoop speeds up by this each frame over its first 30 % and slows by it after 70.5 %.
constexpr float kSwoopAccel = 0.0003f, kSwoopEase = 0.3f, kSwoopBrake = 0.705f, kSwoopMinSpeed = 0.00015f;
// The orbit reaches full speed after about 63 frames, and a lap then takes 400.
constexpr float kOrbitAccel = 0.00004f, kOrbitSpeed = 0.0025f, kOrbitDistance = 8.0f, kOrbitHeight = 4.0f;
// Per frame for an input of 1: the full elevation range takes about 67 frames, a whole turn 125
// and the full zoom range 16.
constexpr float kElevationRate = 0.015f, kTurnRate = 0.008f, kZoomRate = 0.065f;
constexpr signed char kRepeatFirst = 28, kRepeatNext = 7;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float Pressure(u8 v) { return static_cast<float>(v) / 255.0f; }

MAv3 Lerp(const MAv3& a, const MAv3& b, float t) { return a + (b - a) * t; }

MAv3 CursorPosition() {
    const CArenaPropCursorActor* p = saGetArenaCursorActor();
    return p ? p->GetCursorPosition() : MAv3(0.0f, 0.0f, 0.0f);
}

} // namespace

// An index out of range gives the nearest end of the table instead of reading past it.
const SBezCurve& saGetBezCurve(int i) { return l_aBezCurves[i < 0 ? 0 : (i >= SA_BEZ_CURVES ? SA_BEZ_CURVES - 1 : i)]; }

MAv3 saArenaSafeCameraPos(const MAv3& wanted) {
    return g_pArenaBoundaryLines ? g_pArenaBoundaryLines->getSafePos(wanted) : wanted;
}

// The four weights add up to 1. At t 0.5 they are 1/8, 3/8, 3/8 and 1/8, so the first curve's x
// values -156, -130, 20 and 130 give -44.5.
float CArenaCameraActor::Bezier4(float t, float p0, float p1, float p2, float p3) {
    const float u = 1.0f - t;
    return p0 * u * u * u + 3.0f * p1 * t * u * u + 3.0f * p2 * t * t * u + p3 * t * t * t;
}

// Compares by size but returns the signed value: 0.4 against -1 gives -1. A tie goes to a.
float CArenaCameraActor::getPadLongest(float a, float b) { return std::fabs(b) <= std::fabs(a) ? a : b; }

void CArenaCameraActor::OnCreate(_tagCREATESTRUCT* pCreate) {
    m_bFreezeCam = 0;
    // The creator passes the starting mode in uContext; a value beyond the last mode falls back to
    // the fly-through.
    const u32 type = pCreate ? pCreate->uContext : static_cast<u32>(ESACTcameraType_vanity);
    m_cameraType = type <= ESACTcameraType_vehicle ? static_cast<ESACTcameraType>(type) : ESACTcameraType_vanity;
    m_swoop.bSpeedupSwoop = 0;
    SCameraSources& src = CameraSources();
    const int curve = static_cast<int>(src.Rand() * static_cast<float>(SA_BEZ_CURVES));
    // A random value of exactly 1 would give index 5, one past the table, hence the limit.
    m_vanity.curve = curve < SA_BEZ_CURVES ? curve : SA_BEZ_CURVES - 1;
    m_vanity.pointTween = 0.0f;
    m_vanity.bReverse = src.Rand() < 0.5f;
    m_edit.elevation = 0.0f;
    m_edit.orientation = 0.5f;
    m_edit.zoom = 0.5f;
    m_edit.toyOrientationDebounce = 0;
    m_vehicle.interpolate.tween = 0.0f;
    m_vehicle.interpolate.speed = 0.0f;
}

void CArenaCameraActor::getPosVanity(MAv3* pPos, MAv3* pLook, int curve, float pointTween, bool bReverse) {
    const SBezCurve& c = saGetBezCurve(curve);
    // Playing backwards only mirrors t; pointTween itself still runs from 0 to 1.
    const float t = bReverse ? 1.0f - pointTween : pointTween;
    for (int axis = 0; axis < 3; ++axis) {
        (*pPos)[axis] = Bezier4(t, c.point[0].pos[axis], c.point[1].pos[axis], c.point[2].pos[axis], c.point[3].pos[axis]);
        (*pLook)[axis] = Bezier4(t, c.point[0].look[axis], c.point[1].look[axis], c.point[2].look[axis], c.point[3].look[axis]);
    }
}

void CArenaCameraActor::getPosEdit(MAv3* pPos, MAv3* pLook) const {
    const MAv3 cursor = CursorPosition();
    *pLook = cursor;
    // The angle above the ground runs from 3.6 to 44.1 degrees, so the camera never gets level
    // with the cursor or straight above it. The distance runs from 15 to 40. With elevation 0 and
    // zoom 0.5 the camera is wanted about 27.4 away along the ground and 4.2 above the cursor.
    // Only the position is then limited, so near a wall the camera moves but still looks at the
    // cursor.
    const float phi = (0.04f + 0.45f * m_edit.elevation) * 90.0f * kDegree;
    const float d = 15.0f + 25.0f * m_edit.zoom;
    float x = 0.0f, z = 0.0f;
    saGetXandZfromOrientY(&x, &z, d * std::cos(phi), m_edit.orientation);
    *pPos = saArenaSafeCameraPos(cursor + MAv3(x, d * std::sin(phi) + 2.5f, z));
}

void CArenaCameraActor::getPosVehicle(MAv3* pPos, MAv3* pLook, float angle) const {
    *pLook = m_vehicle.vecPodium;
    float x = 0.0f, z = 0.0f;
    // The orbit runs against the stored angle: 0.25 becomes 0.75. 0 is kept as 0 so that a full 1
    // is not passed.
    saGetXandZfromOrientY(&x, &z, kOrbitDistance, angle == 0.0f ? 0.0f : 1.0f - angle);
    *pPos = saArenaSafeCameraPos(m_vehicle.vecPodium + MAv3(x, kOrbitHeight, z));
}

void CArenaCameraActor::getPosCamera(MAv3* pPos, MAv3* pLook, ESACTcameraType type) const {
    switch (type) {
    case ESACTcameraType_vanity: getPosVanity(pPos, pLook, m_vanity.curve, m_vanity.pointTween, m_vanity.bReverse); return;
    case ESACTcameraType_edit: getPosEdit(pPos, pLook); return;
    case ESACTcameraType_vehicle: getPosVehicle(pPos, pLook, m_vehicle.interpolate.tween); return;
    // The swoop's own view, the plain blend between its ends; StepSwoop() also applies the arena's
    // limits.
    default: {
        const SArenaCamInterpolate& s = m_swoop.interpolate;
        *pPos = Lerp(s.vecPosFrom, s.vecPosTo, s.tween);
        *pLook = Lerp(s.vecLookAtFrom, s.vecLookAtTo, s.tween);
        return;
    }
    }
}

void CArenaCameraActor::setCameraType(ESACTcameraType type) {
    if (type == m_cameraType) return;
    CArenaPropCursorActor* pCursor = saGetArenaCursorActor();
    // Each case sets up the new mode's state before the swoop starts, because the swoop samples
    // the view it heads for from that state.
    switch (type) {
    case ESACTcameraType_edit:
        if (pCursor) pCursor->setCursorTypeCursor();
        break;
    case ESACTcameraType_vanity:
        if (pCursor) pCursor->setCursorTypeOff();
        // The swoop then heads for an end of the first curve; bReverse is kept and decides which
        // end.
        m_vanity.curve = 0;
        m_vanity.pointTween = 0.0f;
        break;
    case ESACTcameraType_vehicle:
        if (pCursor) pCursor->setCursorTypeOff();
        // The orbit starts from rest, at the podium's own heading.
        m_vehicle.interpolate.speed = 0.0f;
        if (g_pArenaObjects) {
            m_vehicle.vecPodium = g_pArenaObjects->getPodiumPos();
            m_vehicle.interpolate.tween = g_pArenaObjects->getPodiumOri();
        }
        break;
    default: break;
    }
    setCameraTypeSwoop(type);
}

void CArenaCameraActor::setCameraTypeSwoop(ESACTcameraType type) {
    // A running swoop keeps its ends and its destination.
    if (m_cameraType == ESACTcameraType_swoop) return;
    SArenaCamInterpolate& s = m_swoop.interpolate;
    m_swoop.camRequested = type;
    s.tween = 0.0f;
    s.speed = 0.0f;
    // The starting view must be taken while m_cameraType still names the old mode. Both ends are
    // fixed here for the whole swoop.
    getPosCamera(&s.vecPosFrom, &s.vecLookAtFrom, m_cameraType);
    getPosCamera(&s.vecPosTo, &s.vecLookAtTo, type);
    m_cameraType = ESACTcameraType_swoop;
    m_swoop.bSpeedupSwoop = 0;
}

void CArenaCameraActor::Place(const MAv3& pos, const MAv3& look) {
    SetObjectPosition(m_hThisObject, pos);
    m_vecLook = look;
    LookAt(look);
}

bool CArenaCameraActor::StepSwoop() {
    SArenaCamInterpolate& s = m_swoop.interpolate;
    // With these constants the speed climbs for about 45 steps to 0.0135, holds for about 30 and
    // falls for about 36. It arrives after some 111 steps, still moving at about 0.0027.
    if (s.tween <= kSwoopEase) s.speed += kSwoopAccel;
    else if (s.tween > kSwoopBrake && s.speed > kSwoopMinSpeed) s.speed -= kSwoopAccel;
    s.tween += s.speed;
    const bool bDone = s.tween > 1.0f;
    // The overshoot is cut off so that the last step lands exactly on the captured view.
    if (bDone) s.tween = 1.0f;
    // The straight line between two allowed positions can still cross the barrier, the post or a
    // rounded corner, so every step is limited again.
    Place(saArenaSafeCameraPos(Lerp(s.vecPosFrom, s.vecPosTo, s.tween)), Lerp(s.vecLookAtFrom, s.vecLookAtTo, s.tween));
    if (bDone) m_cameraType = m_swoop.camRequested;
    return bDone;
}

void CArenaCameraActor::StepVanity() {
    if (!m_bFreezeCam) {
        // Freezing stops only the progress; the camera is still placed each frame.
        m_vanity.pointTween += saGetBezCurve(m_vanity.curve).speed;
        if (m_vanity.pointTween >= 1.0f) {
            SCameraSources& src = CameraSources();
            // One or two curves on, so the same curve never plays twice in a row.
            m_vanity.curve += src.Rand() < 0.5f ? 1 : 2;
            // One subtraction is enough, since the highest sum is 4 + 2 = 6, which becomes 1.
            if (m_vanity.curve >= SA_BEZ_CURVES) m_vanity.curve -= SA_BEZ_CURVES;
            m_vanity.pointTween = 0.0f;
            m_vanity.bReverse = src.Rand() < 0.5f;
        }
    }
    MAv3 pos, look;
    getPosVanity(&pos, &look, m_vanity.curve, m_vanity.pointTween, m_vanity.bReverse);
    Place(pos, look);
}

void CArenaCameraActor::StepVehicle() {
    SArenaCamInterpolate& s = m_vehicle.interpolate;
    if (s.speed < kOrbitSpeed) s.speed = std::fmin(s.speed + kOrbitAccel, kOrbitSpeed);
    s.tween -= s.speed;
    // Keeps the angle within one turn: -0.001 becomes 0.999.
    if (s.tween < 0.0f) s.tween += 1.0f;
    MAv3 pos, look;
    getPosVehicle(&pos, &look, s.tween);
    Place(pos, look);
}

void CArenaCameraActor::OnUpdateEdit(const _tagJOYPADSCAN& pad) {
    if (!m_bFreezeCam) {
        const float e = -saAStick(pad.fAnalogueRightY);
        const float h = saAStick(pad.fAnalogueRightX);
        // The left stick and the direction buttons drive the same movement. Opposite buttons
        // cancel by pressure, and the stronger of stick and buttons wins.
        const float mx = getPadLongest(saAStick(pad.fAnalogueLeftX), Pressure(pad.iRight) - Pressure(pad.iLeft));
        const float mz = getPadLongest(saAStick(pad.fAnalogueLeftY), Pressure(pad.iDown) - Pressure(pad.iUp));
        // R1 raises the zoom value, which takes the camera further from the cursor; R2 brings it
        // closer.
        const float zin = Pressure(pad.iR1) - Pressure(pad.iR2);
        const float turn = Pressure(pad.iL1) - Pressure(pad.iL2);
        const bool bPressed = turn != 0.0f;
        const signed char dir = turn < 0.0f ? -1 : 1;

        // A press turns a step at once; held, it repeats after 28 frames, then every 7.
        signed char& c = m_edit.toyOrientationDebounce;
        // The counter's sign is the direction of the last turn and its size the frames left to
        // wait. Holding L1 turns at frame 0 and sets 28, counts down to 1 by frame 27, turns again
        // at frame 28 and sets 7, then turns at frame 35 and so on.
        signed char rot = 0;
        if (c == 0) {
            if (bPressed) {
                rot = dir;
                c = static_cast<signed char>(kRepeatFirst * dir);
            }
        } else if (c == 1 || c == -1) {
            if (bPressed) {
                rot = dir;
                // dir equals c only when the same direction is still wanted, which earns the short
                // wait; the other direction starts with the long one.
                c = static_cast<signed char>((dir == c ? kRepeatNext : kRepeatFirst) * dir);
            }
        } else if ((c > 0) == (dir > 0)) {
            // Moves one towards zero from either side, and stops at 1 or -1, where the branch
            // above takes over.
            c = static_cast<signed char>(c - dir);
        } else {
            c = static_cast<signed char>(kRepeatFirst * dir);
            rot = bPressed ? dir : 0;
        }

        m_edit.elevation = Clamp01(m_edit.elevation + e * kElevationRate);
        m_edit.orientation += h * kTurnRate;
        // Subtracting the floor wraps both ways: -0.1 becomes 0.9 and 1.1 becomes 0.1. For a tiny
        // negative value the result can round to exactly 1, which the next line turns into 0.
        m_edit.orientation -= std::floor(m_edit.orientation);
        if (m_edit.orientation >= 1.0f) m_edit.orientation = 0.0f;
        m_edit.zoom = Clamp01(m_edit.zoom + zin * kZoomRate);

        // The cursor covers more ground the further out the camera is: from 0.1 a frame at zoom 0
        // to 1.4 at zoom 1.
        const float speed = 0.1f + 1.3f * m_edit.zoom;
        const float a = m_edit.orientation * kTwoPi;
        const float mxs = mx * speed, mzs = mz * speed;
        // Turns the input by the camera's orientation, so that it acts relative to the view. At
        // orientation 0 the axes pass straight through; at 0.25 an mz of 1 moves the cursor along
        // +x.
        const float dx = std::cos(a) * mxs + std::sin(a) * mzs;
        const float dz = std::cos(a) * mzs - std::sin(a) * mxs;
        // The cursor moves before the view is worked out below, so the camera follows it in the
        // same frame.
        if (CArenaPropCursorActor* pCursor = saGetArenaCursorActor()) pCursor->moveBy(dx, dz, rot);
    }
    MAv3 pos, look;
    getPosEdit(&pos, &look);
    Place(pos, look);
}

void CArenaCameraActor::OnUpdate() {
    _tagJOYPADSCAN pad{};
    CameraSources().ReadPad(&pad);
    switch (m_cameraType) {
    case ESACTcameraType_swoop: {
        const int steps = m_swoop.bSpeedupSwoop ? 2 : 1;
        // The request lasts for one update, so whoever wants a fast swoop has to ask again each
        // frame.
        m_swoop.bSpeedupSwoop = 0;
        // The loop ends as soon as the swoop arrives; a second step would run after the mode has
        // already changed.
        for (int i = 0; i < steps && !StepSwoop(); ++i) {
        }
        break;
    }
    case ESACTcameraType_vanity: StepVanity(); break;
    case ESACTcameraType_edit: OnUpdateEdit(pad); break;
    case ESACTcameraType_vehicle: StepVehicle(); break;
    }
}

// The owner.

void CArenaCamera::create(ESACTcameraType type) {
    // Does nothing while a handle is held, so a second call can't replace the first actor.
    if (m_hObjCamera || !g_pSystem) return;
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    // Read back in OnCreate() as the starting mode.
    cs.uContext = type;
    cs.iGeometry = -1;
    m_hObjCamera = g_pSystem->CreateActor("CArenaCameraActor", &cs);
    if (m_hObjCamera) g_pSystem->SetCamera(m_hObjCamera);
}

void CArenaCamera::destroy() {
    if (!m_hObjCamera) return;
    // A world reset may have taken the actor (and given its handle to another object) already.
    if (g_pSystem && GetActor()) {
        // Another camera set since keeps the view.
        if (g_pSystem->GetCamera() == m_hObjCamera) g_pSystem->SetCamera(nullptr);
        // The system lets go of the camera before its object is deleted.
        g_pSystem->DeleteObject(m_hObjCamera);
    }
    // The handle is dropped even when the actor had already gone, so create() can work again.
    m_hObjCamera = nullptr;
}

void CArenaCamera::update() {
    if (m_hObjCamera) SendMessage(m_hObjCamera, MSG_UPDATE, nullptr, 0);
}

CArenaCameraActor* CArenaCamera::GetActor() const {
    _tagHANDLE* h = m_hObjCamera ? GetLiveHandle(m_hObjCamera) : nullptr;
    CCmdTarget* p = h ? h->pClass : nullptr;
    // A live handle is not proof enough, as it may now belong to another object; the class check
    // turns that case into null.
    return p && p->IsKindOf(RUNTIME_CLASS(CArenaCameraActor)) ? static_cast<CArenaCameraActor*>(p) : nullptr;
}

CArenaCameraActor* saGetArenaCameraActor() { return g_pArenaCamera ? g_pArenaCamera->GetActor() : nullptr; }

// Makes the owner alone; the actor comes with create(), and deleting the owner removes it through
// destroy().
void _saCreateArenaCamera() { g_pArenaCamera = new CArenaCamera; }
void _saDestroyArenaCamera() {
    delete g_pArenaCamera;
    g_pArenaCamera = nullptr;
}
