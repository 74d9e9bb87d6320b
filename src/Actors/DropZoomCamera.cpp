#include "Actors/DropZoomCamera.h"

#include <cmath>
#include <cstring>

#include "Actors/Car.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "System/FontManager.h"

IMPLEMENT_CREATECLASS(CDropZoomCamera, "CDropCamera", 0)

float CDropZoomCamera::FieldOfView(float d) {
    const float nearest = kZoomSize / std::tan(kWidestAngle);
    if (!(d > nearest)) d = nearest;
    return std::atan(kZoomSize / d) * 57.2958f;
}

void CDropZoomCamera::OnCameraSet(HOBJECT hPrevious) {
    // From the drop camera the zoom camera goes on where that one stands; from any other camera,
    // or none, it is dropped anew.
    const _tagHANDLE* pHandle = hPrevious ? GetLiveHandle(hPrevious) : nullptr;
    const char* pszClass = pHandle && pHandle->pClass ? pHandle->pClass->GetRuntimeClass()->m_pszClassname : nullptr;
    if (pszClass && std::strcmp(pszClass, "CDropCamera") == 0) {
        // Stand there at once: the frame is drawn from this camera before its first update.
        SetObjectPosition(m_hThisObject, m_vectPosition);
        return;
    }
    CDropCamera::OnCameraSet(hPrevious);
}

void CDropZoomCamera::OnStuntOver(u32 uResult) {
    if (uResult != 0 || !CMission::GetInstance()->IsRecording()) return;
    // Someone must be there to watch.
    Car* pCar = LiveTargetCar();
    if (!pCar) return;
    if (pCar == gs_pPlayerCar && (pCar->GetVelocity().length() < kTakeOverSpeed || pCar->IsOverTurned())) return;
    const HOBJECT hCurrent = g_pSystem->GetCamera();
    if (hCurrent == m_hThisObject) return;
    m_vectPosition = hCurrent ? GetObjectPosition(hCurrent) : GetObjectPosition(m_hThisObject);
    SetObjectPosition(m_hThisObject, m_vectPosition);
    g_pSystem->SetCamera(m_hThisObject);
}

void CDropZoomCamera::OnPrepareCamera3D(_tagCAMERA* pCamera) {
    Car* pCar = LiveTargetCar();
    if (!pCar || !pCamera) return;
    // The shared drop position is the free cameras' to move; the zoom only reads where it stands.
    pCamera->fFov = FieldOfView((pCar->Focus() - GetObjectPosition(m_hThisObject)).length());
}

void CDropZoomCamera::OnRenderOverlays(CBasicRenderer*) { DrawText(CPoint(40, 24), "Drop Zoom Camera"); }
