/*
 * Holds a camera at a point and keeps it turned to a target, both worked out afresh on each update
 * while it is current. Position queries carry the camera's own time, counted from the frame
 * OnCameraSet stamps, so that stamp has to come before the first Place. The field of view is
 * settled apart from this, in OnPrepareCamera3D, from wherever the camera then stands.
 */
#include "Actors/MissionCamera.h"

#include <cmath>

#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"

IMPLEMENT_CREATECLASS(CMissionCamera, "CBaseCamera", 0)

namespace {

// Within this distance the zoom keeps 60 degrees: 12 / tan(60 degrees).
constexpr float kZoomNear = 6.92820323f;

// The query starts out holding the object's present position, so an object that leaves the message
// unanswered still yields a usable point.
MAv3 QueryPosition(HOBJECT hObject, float fTime) {
    _tagQUERYPOS q{GetObjectPosition(hObject), fTime, nullptr};
    ::SendMessage(hObject, MSG_QUERYPOSITION, &q, 0);
    return q.vectPosition;
}

} // namespace

void CMissionCamera::OnCreate(_tagCREATESTRUCT*) {
    m_fFov = 60.0f;
    m_hTarget = nullptr;
    m_hPath = nullptr;
    m_hNotify = nullptr;
    m_bZoomCamera = 0;
    m_vectOffset = MAv3(0.0f, 0.0f, 0.0f);
}

void CMissionCamera::OnReadProperties(IPropStreamIn* in) {
    if (!in) return;
    in->ReadPropEnum("pCameraType", m_iType);
    in->ReadPropFloat("pFieldOfView", m_fFov);
    in->ReadPropBool("pZoomCamera", m_bZoomCamera);
    in->ReadPropActorRef("pLookAtTarget", m_hTarget);
    in->ReadPropVector("pPositionOffset", m_vectOffset);
    in->ReadPropActorRef("pPositionTarget", m_hPath);
}

// A game frame counts as 0.02 s, so 150 frames give 3 s. The unsigned difference stays right when
// the frame counter wraps.
float CMissionCamera::GetCameraTime() const {
    return static_cast<float>(static_cast<u32>(CBase::GetGameFrame() - m_uStartFrame)) * 0.02f;
}

MAv3 CMissionCamera::GetTargetPosition() { return QueryPosition(m_hTarget, GetCameraTime()); }

void CMissionCamera::Place() {
    MAv3 position;
    // Without a path the offset is added to where the camera already stands, so it adds up: 0.1
    // along an axis moves it 1 unit in 10 calls.
    if (m_hPath)
        position = QueryPosition(m_hPath, GetCameraTime()) + m_vectOffset;
    else
        position = GetObjectPosition(m_hThisObject) + m_vectOffset;
    SetPosition(position);
    if (m_hTarget) {
        const MAv3 target = GetTargetPosition();
        // A target at the camera's own point gives no direction to look in.
        if ((target - position).MagnitudeSqr() > 0.0f) LookAt(target);
    }
}

void CMissionCamera::OnCameraSet(HOBJECT) {
    m_uStartFrame = CBase::GetGameFrame();
    Place();
}

void CMissionCamera::OnUpdate() {
    if (IsCurrentCamera()) Place();
}

void CMissionCamera::OnSwitchTargets(HOBJECT hTarget) {
    CBaseCamera::OnSwitchTargets(hTarget);
    if (!m_hTarget) return;
    const MAv3 target = GetTargetPosition();
    if ((target - GetObjectPosition(m_hThisObject)).MagnitudeSqr() > 0.0f) LookAt(target);
}

// The camera stands between path and listener: it gives the path its own handle, and
// OnPathComplete later passes the news on to hNotify.
void CMissionCamera::OnNotifyPathEnd(HOBJECT hNotify) {
    if (!m_hPath) return;
    ::SendMessage(m_hPath, 50, m_hThisObject, 0);
    m_hNotify = hNotify;
}

void CMissionCamera::OnPathComplete(HOBJECT) {
    if (m_hNotify) ::SendMessage(m_hNotify, MSG_PATHCOMPLETE, m_hThisObject, 0);
}

void CMissionCamera::OnPrepareCamera3D(_tagCAMERA* pCamera) {
    if (!pCamera) return;
    // The zoom needs something to look at; without a target the set field of view holds.
    if (m_bZoomCamera && m_hTarget) {
        float d = (GetTargetPosition() - GetObjectPosition(m_hThisObject)).length();
        // The negated test also catches a distance that is not a number. At 12 units the angle is
        // 45 degrees, at 24 about 26.6.
        if (!(d >= kZoomNear)) d = kZoomNear;
        pCamera->fFov = std::atan(12.0f / d) * 57.2958f;
    } else {
        pCamera->fFov = m_fFov;
    }
}
