#include "Actors/CarRigCamera.h"

#include "Actors/CameraSources.h"
#include "Actors/Car.h"
#include "Mission/ObjectApi.h"
#include "Renderer/FrontEnd.h"
#include "System/Input.h"

IMPLEMENT_CREATECLASS(CCarRigCamera, "CBaseCamera", 0)

namespace {

constexpr u32 kArmouredCarModel = 14; // its driver's view ignores the triggers
enum : s32 { kBumper = 14, kDriver = 15, kWheelL = 18, kWheelR = 19, kBoot = 20, kBonnet = 21, kRearBumper = 27 };

MAv3 Row(const MAm4& m, int i) { return MAv3(m[i][0], m[i][1], m[i][2]); }

// Car space to world: the point on the car's rows, then its position.
MAv3 ToWorld(const MAm4& car, const MAv3& origin, const MAv3& p) {
    return origin + Row(car, 0) * p[0] + Row(car, 1) * p[1] + Row(car, 2) * p[2];
}

} // namespace

DWORD CCarRigCamera::MessageHandler(_tagMESSAGE* m) {
    if (m->dwMessageID == MSG_CAMERA_CARRIG_MOUNT) {
        OnSetCameraCosmeticId(static_cast<s32>(static_cast<u32>(m->dwParam)));
        return 0;
    }
    return CBaseCamera::MessageHandler(m);
}

void CCarRigCamera::OnSetCameraCosmeticId(s32 id) {
    m_cosmeticId = id;
    // The mode stays on when another mount follows the driver's: only losing the view ends it.
    if (id == kDriver) setCameraInCar(true);
}

BOOL CCarRigCamera::OnCameraLost(HOBJECT) {
    setCameraInCar(false);
    return 1;
}

MAm4 CCarRigCamera::MountOrientation(const MAv3& d, const MAm4& car) {
    const MAv3 v = -d;
    MAv3 s(v[2], 0.0f, -v[0]);
    // A mount looking straight up or down has no side of its own: the car's side serves.
    if (s.MagnitudeSqr() <= 0.0f) s = MAv3(1.0f, 0.0f, 0.0f);
    s.Normalize();
    const MAv3 u = v.cross(s);
    const float c[3][3] = {{s[0], u[0], v[0]}, {s[1], u[1], v[1]}, {s[2], u[2], v[2]}};
    MAm4 m = MAm4::CreateIdentity();
    for (int i = 0; i < 3; ++i) {
        const MAv3 r = Row(car, 0) * c[i][0] + Row(car, 1) * c[i][1] + Row(car, 2) * c[i][2];
        m[i] = MAv4(r[0], r[1], r[2], 0.0f);
    }
    return m;
}

void CCarRigCamera::OnUpdate() {
    if (!IsCurrentCamera()) return;
    // Without a car (or once it has gone) the camera keeps its place.
    Car* pCar = LiveTargetCar();
    if (!pCar) return;
    const SCameraSources& src = CameraSources();
    _tagJOYPADSCAN scan{};
    src.ReadPad(&scan);

    const HOBJECT hCar = pCar->GetThisObject();
    const MAm4 car = GetObjectOrientation(hCar);
    const MAv3 origin = GetObjectPosition(hCar);
    MAv3 p = *pCar->GetCosmeticPosition(m_cosmeticId, false);
    MAv3 d = *pCar->GetCosmeticDirection(m_cosmeticId, false);

    if (src.LiveReplay()) {
        const bool bL2 = scan.iL2 != 0, bR2 = scan.iR2 != 0;
        const MAv3 L(-d[2], d[1], d[0]), R(d[2], d[1], -d[0]);
        const bool bArmoured = ModelIndex(pCar->getVehicleId()) == kArmouredCarModel;
        switch (m_cosmeticId) {
        case kBumper:
        case kBonnet:
            if (bL2 && bR2) {
                const s32 behind = m_cosmeticId == kBumper ? kRearBumper : kBoot;
                p = *pCar->GetCosmeticPosition(behind, false);
                d = *pCar->GetCosmeticDirection(behind, false);
            } else if (bL2) {
                d = L;
            } else if (bR2) {
                d = R;
            }
            break;
        case kDriver:
            if (bArmoured) break;
            if (bL2 && bR2)
                d = -d;
            else if (bL2)
                d = L;
            else if (bR2)
                d = R;
            break;
        case kWheelL:
        case kWheelR:
            if (bL2 && bR2) d = -d;
            break;
        default: break;
        }
    }

    MAv3 P = ToWorld(car, origin, p);
    if (m_cosmeticId != kDriver) {
        // A mount at the car's origin has no way out to test; it is taken as it is.
        const MAv3 out = (P - origin).getNormal();
        if (out.MagnitudeSqr() > 0.0f) {
            const SCameraLineHit hit = src.CastLine(pCar->GetBody(), P, out, kBuriedTestLength, kBuriedTestSteps);
            if (hit.bHit && hit.fDistance < kBuriedThreshold)
                P = ToWorld(car, origin, *pCar->GetCosmeticPosition(kDriver, false));
        }
    }

    if (m_cosmeticId == kDriver) {
        const MAv3 F = Row(car, 2);
        currentPosition += F * (P - currentPosition).dot(F);
        currentPosition += (P - currentPosition) * kHeadFollow;
        const MAv3 lag = P - currentPosition;
        if (lag.length() > kHeadLagLimit) currentPosition = P - lag.getNormal() * kHeadLagLimit;
        SetObjectPosition(m_hThisObject, currentPosition);
    } else {
        SetObjectPosition(m_hThisObject, P);
    }
    const MAm4 orientation = MountOrientation(d, car);
    SetObjectOrientation(m_hThisObject, &orientation);
}
