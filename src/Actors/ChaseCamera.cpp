#include "Actors/ChaseCamera.h"

#include <cmath>

#include "Actors/Car.h"
#include "Actors/Cosmetic.h"
#include "Frontend/FrontendGlobals.h"
#include "Frontend/UserOptions.h"
#include "Mission/ObjectApi.h"
#include "System/Director/GameState.h"
#include "System/FontManager.h"
#include "System/Input.h"
#include "System/PhysicsSetup.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmNarrowPhase.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

IMPLEMENT_CREATECLASS(CChaseCamera, "CBaseCamera", 0)

namespace {

constexpr float kPi = 3.14159265f;
constexpr DWORD kStateInGameMenu = 0x1612, kStateScoring = 0x17102001;

void ReadFirstPad(_tagJOYPADSCAN* pScan) {
    if (CInput* pInput = GetInput())
        pInput->ReadPadData(pScan, PST_PAD1, 0);
    else
        *pScan = _tagJOYPADSCAN{};
}

DWORD StateID() { return g_pCurrentState ? g_pCurrentState->GetStateID() : 0; }

float CastLevelLine(OBobject* pExclude, const MAv3& start, const MAv3& direction, float length, int* pMaterial) {
    *pMaterial = -1;
    if (!g_pPhysicsEngine) return length;
    MAv3 p = start, d = direction, normal(0.0f, 0.0f, 0.0f);
    float h = length;
    phLineCollision(g_pPhysicsEngine, pExclude, &p, &d, length, &h, pMaterial, &normal, 2, nullptr, 30);
    return h;
}

// Row-form product: row i of A * B is the combination of B's rows weighted by A's row i.
struct R3 {
    float m[3][3];
};
R3 Mul(const R3& a, const R3& b) {
    R3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

MAm4 ToMatrix(const R3& r) {
    MAm4 m = MAm4::CreateIdentity();
    for (int i = 0; i < 3; ++i) m[i] = MAv4(r.m[i][0], r.m[i][1], r.m[i][2], 0.0f);
    return m;
}

MAv3 Row(const MAm4& m, int i) { return MAv3(m[i][0], m[i][1], m[i][2]); }

bool IsOpenMaterial(int material) { return material == 34 || (material >= 41 && material <= 44); }

// How far above the car's box a camera pushed out of it sits: clear of the roof for the near plane.
constexpr float kRoofClearance = 0.3f;

} // namespace

MAv3 CChaseCamera::KeepOutsideCarBox(OBobject* pBody, const MAv3& origin, const MAm4& axes, const MAv3& camera) {
    if (!pBody || !pBody->head.model) return camera;
    // The collision model's box in the body's own axes (the car's pose is its body's: rows 0-2 of
    // its orientation are its axes in the world).
    MAm4 identity = MAm4::CreateIdentity();
    MAv3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
    mmBuildTightBounds(pBody->head.model, &lo, &hi, &identity);
    if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) return camera;
    const MAv3 rel = camera - origin;
    float local[3], up[3];
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        local[i] = rel.dot(Row(axes, i));
        up[i] = axes[i][1]; // world up in the body's axes
        inside = inside && local[i] > lo[i] - kRoofClearance && local[i] < hi[i] + kRoofClearance;
    }
    if (!inside) return camera;
    // A wall close behind a reversing car pulls the camera in past the tail: it rises straight up
    // out of the box instead (over the roof of a car on its wheels), where it still looks down at
    // the car, rather than into the cabin. The rise is where that vertical line leaves the box.
    float rise = 0.0f;
    bool found = false;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(up[i]) < 1e-6f) continue;
        const float face = up[i] > 0.0f ? hi[i] + kRoofClearance : lo[i] - kRoofClearance;
        const float t = (face - local[i]) / up[i];
        if (!found || t < rise) rise = t;
        found = true;
    }
    return found ? camera + MAv3(0.0f, rise, 0.0f) : camera;
}

SChaseCameraSources ChaseCameraDefaultSources() { return {&ReadFirstPad, &StateID, &RecordReplay, &CastLevelLine}; }

SChaseCameraSources& ChaseCameraSources() {
    static SChaseCameraSources s_sources = ChaseCameraDefaultSources();
    return s_sources;
}

MAm4 CChaseCamera::AnglesToOrientation(const MAv3& a) {
    const float cx = std::cos(a[0]), sx = std::sin(a[0]);
    const float cy = std::cos(a[1]), sy = std::sin(a[1]);
    const float cz = std::cos(a[2]), sz = std::sin(a[2]);
    const R3 rx{{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
    const R3 ry{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
    const R3 rz{{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}};
    return ToMatrix(Mul(Mul(rz, rx), ry));
}

float CChaseCamera::QuantiseYawError(float e) {
    const float steps = e * 4096.0f / (2.0f * kPi);
    // Beyond any integer the error's size says nothing useful; so many turns are no turn.
    if (!std::isfinite(steps) || std::fabs(steps) > 2.0e9f) return 0.0f;
    int k = static_cast<int>(steps);
    k = ((k + 2048) & 4095) - 2048;
    return static_cast<float>(k) * 2.0f * kPi / 4096.0f;
}

void CChaseCamera::OnCameraSet(HOBJECT) {
    yawBlend = kSlowBlend;
    bReverse = 0;
    Car* pCar = LiveTargetCar();
    if (!pCar) return;
    distance = pCar->GetCosmeticPosition(COSMETIC_CHASE_OFFSET, false)->x();
    angle = MAv3(0.0f, -pCar->Heading(), 0.0f);
}

void CChaseCamera::OnUpdate() {
    if (!IsCurrentCamera()) return;
    // The camera manager hands the car over before it makes the camera current; without one (or
    // once it has been deleted) there is nothing to follow.
    Car* pCar = LiveTargetCar();
    if (!pCar) return;
    const SChaseCameraSources& src = ChaseCameraSources();

    _tagJOYPADSCAN scan{};
    const DWORD state = src.CurrentStateID();
    if (state != kStateInGameMenu && state != kStateScoring) src.ReadPad(&scan);

    const HOBJECT hCar = pCar->GetThisObject();
    const MAm4 car = GetObjectOrientation(hCar);
    const MAv3 R = Row(car, 0), U = Row(car, 1), F = Row(car, 2);
    const float c = std::sqrt(std::fmax(0.0f, 1.0f - F[1] * F[1]));
    OBobject* pBody = pCar->GetBody();
    const MAv3 velocity = pBody ? *phObjectVelocity(pBody) : MAv3(0.0f, 0.0f, 0.0f);
    const MAv3 spin = pBody ? *phObjectAngularVelocity(pBody) : MAv3(0.0f, 0.0f, 0.0f);

    // A car standing on its nose or tail has no heading: keep the angles the camera has.
    MAv3 T = angle;
    const bool bHeading = c > 0.0f;
    if (bHeading) T[1] = std::atan2(-F[0] / c, F[2] / c);

    if (bChaseCameraAutoReverse) {
        const float s = velocity.dot(F);
        if (bReverse && s > kReverseOff)
            bReverse = 0;
        else if (!bReverse && s < kReverseOn)
            bReverse = 1;
        if (bReverse) T[1] -= kPi;
    }

    const bool bL2 = scan.iL2 >= kLookThreshold, bR2 = scan.iR2 >= kLookThreshold;
    if (src.LiveReplay()) {
        if (bL2 && bR2) {
            T[1] -= kPi;
            yawBlend = kFastBlend;
        } else if (bL2) {
            T[1] += bReverse ? kPi / 2 : -kPi / 2;
        } else if (bR2) {
            T[1] += bReverse ? -kPi / 2 : kPi / 2;
        }
    }

    if (!bHeading) {
        T[0] = angle[0];
        T[2] = angle[2];
    } else if (pCar->GetNumWheelsOnGround() < 3) {
        T[0] = 0.0f;
        T[2] = 0.0f;
    } else {
        T[0] = F[1] < 0.0f ? -std::acos(c) : 0.0f;
        const float r = std::acos(std::fmax(-1.0f, std::fmin(1.0f, U[1] / c)));
        T[2] = R[1] > 0.0f ? -0.5f * r : 0.5f * r;
    }
    if (spin.length() > kSpinFreeze) T = angle;

    const MAv3 p13(0.0f, pCar->GetCosmeticPosition(COSMETIC_CHASE_POINT, true)
                             ? pCar->GetCosmeticPosition(COSMETIC_CHASE_POINT, true)->y()
                             : 0.0f,
                   0.0f);
    const MAv3* pOffset = pCar->GetCosmeticPosition(COSMETIC_CHASE_OFFSET, false);
    const float D = pOffset->x(), H = pOffset->y();
    const MAv3 lift(0.0f, p13[1] + H, 0.0f);
    const MAv3 position = GetObjectPosition(hCar);

    const MAv3 P1 = position + velocity * kVelocityLead + lift;
    const MAv3 direction = -Row(AnglesToOrientation(T), 2);
    int material = -1;
    float h = src.CastLine(pBody, P1, direction, D + kRayMargin, &material);
    if (!std::isfinite(h)) h = D + kRayMargin;
    if (IsOpenMaterial(material)) h = D + kRayMargin;

    distance += kDistanceBlend * ((h - kRayMargin) - distance);

    const float e = QuantiseYawError(T[1] - angle[1]);
    if (scan.iL2 != 0 || scan.iR2 != 0 || bReverse) {
        yawBlend = kFastBlend;
    } else {
        const float d = e * kFastBlend - e * kSlowBlend;
        if (-kSettleWindow < d && d < kSettleWindow) yawBlend = kSlowBlend;
    }

    angle[0] += kSlowBlend * (T[0] - angle[0]);
    angle[2] += kRollBlend * (T[2] - angle[2]);
    angle[1] += yawBlend * e;

    const MAm4 view = AnglesToOrientation(angle);
    const MAv3 P2 = position + lift;
    SetObjectPosition(m_hThisObject, KeepOutsideCarBox(pBody, position, car, P2 - Row(view, 2) * distance));

    float t = D > 0.0f ? kMaxTilt * (1.0f - (h - kRayMargin) / D) : 0.0f;
    if (t > kMaxTilt) t = kMaxTilt;
    const float ct = std::cos(t), st = std::sin(t);
    R3 tilt{{{1, 0, 0}, {0, ct, st}, {0, -st, ct}}};
    R3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = view[i][j];
    const MAm4 orientation = ToMatrix(Mul(tilt, m));
    SetObjectOrientation(m_hThisObject, &orientation);
}

void CChaseCamera::OnRenderOverlays(CBasicRenderer*) { DrawText(CPoint(40, 24), "Chase Camera"); }
