/*
 * Turns messages sent to a camera actor into calls of its virtual handlers, and tracks the target
 * as a handle plus a car pointer. The pointer can outlive the car, so LiveTargetCar checks it
 * against the handle before handing it out.
 */
#include "Actors/BaseCamera.h"

#include "Actors/Car.h"
#include "Mission/HandleApi.h"

IMPLEMENT_CREATECLASS(CBaseCamera, "CBaseObject", 0)

DWORD CBaseCamera::MessageHandler(_tagMESSAGE* m) {
    // Handled messages normally go on to CBaseObject as well. Losing the view, preparing the
    // camera and the car-camera query return directly, because the sender needs their answer.
    switch (m->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(m->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(m->pParam)); break;
    case MSG_UPDATE: OnUpdate(); break;
    case MSG_CAMERALOSE: return OnCameraLost(static_cast<HOBJECT>(m->pParam));
    case MSG_CAMERAGAIN: OnCameraSet(static_cast<HOBJECT>(m->pParam)); break;
    case 20: OnRenderOverlays(static_cast<CBasicRenderer*>(m->pParam)); break;
    case MSG_CAMERAPREPARE: OnPrepareCamera3D(static_cast<_tagCAMERA*>(m->pParam)); return 1;
    case 50: OnNotifyPathEnd(static_cast<HOBJECT>(m->pParam)); break;
    case MSG_PATHCOMPLETE: OnPathComplete(static_cast<HOBJECT>(m->pParam)); break;
    case MSG_STUNTOVER: OnStuntOver(static_cast<u32>(m->dwParam)); break;
    case MSG_SWITCHTARGETS: OnSwitchTargets(static_cast<HOBJECT>(m->pParam)); break;
    case MSG_ISCARCAMERA: return IsCarCamera();
    default: break;
    }
    return CBaseObject::MessageHandler(m);
}

void CBaseCamera::OnSwitchTargets(HOBJECT hTarget) {
    m_hTarget = hTarget;
    // Only a car (or a kind of car) becomes the target car: the car-following cameras call its
    // members, so another kind of target must not pass for one.
    m_pTargetCar = hTarget ? dynamic_cast<Car*>(__GetClassPointer(hTarget)) : nullptr;
}

// The null test matters: without it, an object with no handle would match a system with no camera.
BOOL CBaseCamera::IsCurrentCamera() const { return g_pSystem && m_hThisObject && g_pSystem->GetCamera() == m_hThisObject; }

Car* CBaseCamera::LiveTargetCar() const {
    if (!m_pTargetCar || !m_hTarget) return nullptr;
    // The stored pointer is only compared here, not followed, so a deleted car does no harm.
    return __GetClassPointer(m_hTarget) == m_pTargetCar ? m_pTargetCar : nullptr;
}
