/*
 * Lays a free camera over the state below, which it goes on drawing through the new viewpoint. The
 * camera entry is looked up by game frame both on entering, to place the camera, and on finishing,
 * to store the pose. The previous system camera is kept in between and put back before the free
 * one is deleted.
 */
#include "Game/InGameStates/CameraEditState.h"

#include "Actors/CameraList.h"
#include "Actors/VelCamera.h"
#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "System/FontManager.h"
#include "System/Input.h"
#include "System/System.h"

IMPLEMENT_GAMESTATE(CCameraEditState)

CCameraEditState::~CCameraEditState() = default;

DWORD CCameraEditState::OnInitialise(void*, DWORD) {
    _tagCREATESTRUCT create{};
    create.uSize = CREATESTRUCT_SIZE_TAG;
    create.iGeometry = -1;
    m_hCamera = g_pSystem->CreateActor("CVelCamera", &create);
    m_hOldCamera = g_pSystem->GetCamera();
    // Without an actor the state still runs: the old camera stays in use, Start still ends it, and
    // OnFinish stores no pose.
    if (!m_hCamera) return 1;
    g_pSystem->SetCamera(m_hCamera);
    if (const _tagCAMERA_ENTRY* e = GetCameraList()->FindCamera(CBase::GetGameFrame())) {
        SetObjectPosition(m_hCamera, e->vectPosition);
        SetObjectOrientation(m_hCamera, &e->matOrientation);
        // The free camera flies from the shared drop position with its own angles: both start at
        // the entry's pose.
        CDropCamera::m_vectPosition = e->vectPosition;
        // The velocity is shared and static, so speed left from an earlier flight would carry the
        // camera off the entry's pose.
        CDropCamera::m_vectVelocity = MAv3(0.0f, 0.0f, 0.0f);
        if (auto* pCamera = dynamic_cast<CVelCamera*>(__GetClassPointer(m_hCamera)))
            pCamera->m_Euler = CVelCamera::OrientationToAngles(e->matOrientation);
    }
    return 1;
}

void CCameraEditState::OnUpdate() {
    if (m_hCamera) SendMessage(m_hCamera, MSG_UPDATE);
    _tagJOYPADSCAN scan{};
    g_pSystem->m_PadAccess.ReadPadData(&scan, PST_PAD1, 0);
    if (scan.bStart) g_bRemoveGameState = 1;
}

void CCameraEditState::OnRender3D(CBasicRenderer* pRenderer) {
    if (CGameState* pBelow = GetPreviousState()) pBelow->OnRender3D(pRenderer);
}

void CCameraEditState::OnRender2D(CBasicRenderer*) { DrawText(CPoint(500, 400), "Moving Camera"); }

void CCameraEditState::OnFocusState(DWORD, DWORD) {}

DWORD CCameraEditState::OnFinish() {
    // Only an entry in force takes the pose: with none there is nothing to store it in.
    _tagCAMERA_ENTRY* e = GetCameraList()->FindCamera(CBase::GetGameFrame());
    if (e && m_hCamera) {
        e->vectPosition = GetObjectPosition(m_hCamera);
        e->matOrientation = GetObjectOrientation(m_hCamera);
    }
    // The old camera is put back first, so the system does not hold a handle to the deleted actor.
    g_pSystem->SetCamera(m_hOldCamera);
    if (m_hCamera) g_pSystem->DeleteObject(m_hCamera);
    m_hCamera = nullptr;
    return 0;
}
