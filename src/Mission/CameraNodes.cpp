/*
 * Mission nodes that redirect or switch the camera for a timed shot, and a target object that
 * moves itself along another object's path. The nodes note the game frame when enabled, act once,
 * and then poll the elapsed time in their updates until they report success and disable
 * themselves. Car shots share one remembered camera id, so that a later node can return to the
 * view before. The target instead waits for its first position query before its clock starts.
 */
#include "Mission/CameraNodes.h"

#include <cstdio>

#include "Actors/PathQuery.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/InGameStates/CareerGameState.h"
#include "Game/LevelList.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "System/Director/GameState.h"
#include "System/System.h"

IMPLEMENT_CREATECLASS(CLookAtNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CCameraNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CCameraTarget, "CBaseObject", 0)

namespace {

constexpr DWORD TRAINING_GAME_STATE_ID = 0x700002;

// Seconds since a frame, the frame count taken as an unsigned 32-bit difference.
float SecondsSince(u32 uFrame) { return static_cast<float>(static_cast<u32>(CBase::GetGameFrame() - uFrame)) * 0.02f; }

// The camera-manager id each car-camera type (2 to 11) selects.
constexpr ECamId kCarCameras[] = {
    ECamId_Chase,       ECamId_Drop,        ECamId_DropZoom,   ECamId_CarrigDriver, ECamId_CarrigWheelL,
    ECamId_CarrigWheelR, ECamId_CarrigBumper, ECamId_CarrigBoot, ECamId_CarrigBonnet, ECamId_CarrigRearBumper,
};
// Type 1 cuts to a mission camera, 2 to 11 index kCarCameras after subtracting 2, and 12 goes back
// to the remembered camera.
constexpr int CAMTYPE_MISSION = 1;
constexpr int CAMTYPE_FIRST_CAR = 2;
constexpr int CAMTYPE_RETURN = 12;

} // namespace

// ---- CLookAtNode -------------------------------------------------------------------------------

BOOL CLookAtNode::OnEnable(_tagMESSAGE*) {
    m_uStartFrame = CBase::GetGameFrame();
    ::SendMessage(m_hCamera, MSG_SWITCHTARGETS, m_hLookAt, 0);
    return 1;
}

void CLookAtNode::OnUpdate(_tagMESSAGE*) {
    // An interval of 0 or less never expires, so such a node stays on until something else
    // disables it. At 0.02 seconds a frame, an interval of 2.5 runs out after about 125 frames.
    if (m_fTimeInterval > 0.0f && SecondsSince(m_uStartFrame) >= m_fTimeInterval) {
        SendSuccessMsg();
        DisableLogicNode(m_hThisObject);
    }
}

void CLookAtNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pLookAtTarget", m_hLookAt);
    pStream->ReadPropActorRef("pTargetCamera", m_hCamera);
    pStream->ReadPropFloat("pTimeInterval", m_fTimeInterval);
}

// ---- CCameraNode -------------------------------------------------------------------------------

ECamId CCameraNode::s_ePreviousCamera = ECamId_Chase;

// The remembered id is static, so making any camera node resets it for all of them.
CCameraNode::CCameraNode() { s_ePreviousCamera = ECamId_Chase; }

// Lifts the lock that OnEnable may have set, so the player is not left unable to switch cameras
// once the node is gone.
CCameraNode::~CCameraNode() { SetPlayerCameraSwitchInhibit(false); }

void CCameraNode::OnInitialUpdate() {
    if (!m_hTargetCar) m_hTargetCar = CMission::GetInstance()->GetPlayer();
}

BOOL CCameraNode::OnEnable(_tagMESSAGE*) {
    if (!gs_LevelList.CamerasEnabled()) return 0;
    CMission* pMission = CMission::GetInstance();
    // In a recording that is not a fly-by, only nodes marked CAMNODE_LIVE act, and they lock the
    // player's camera switch. In other cases CAMNODE_NOT_REPLAY rules a node out. A refusal
    // returns before the start frame or any camera is touched.
    if (pMission->IsRecording() && !pMission->IsFlyBy()) {
        if (!(m_iFlags & CAMNODE_LIVE)) return 0;
        SetPlayerCameraSwitchInhibit(true);
    } else if (m_iFlags & CAMNODE_NOT_REPLAY) {
        return 0;
    }
    m_uStartFrame = CBase::GetGameFrame();
    if (m_iCamType == CAMTYPE_MISSION) SelectMissionCamera();
    else SelectCarCamera();
    return 1;
}

void CCameraNode::SelectMissionCamera() {
    // A shot whose camera is missing or gone leaves the view as it is; its time still runs.
    if (!GetLiveHandle(m_hCamera)) {
        printf("CCameraNode: no mission camera to cut to\n");
        return;
    }
    // The camera is also given this node's handle for its path end, the event that OnPathComplete
    // turns into an early finish.
    g_pSystem->SetCamera(m_hCamera);
    ::SendMessage(m_hCamera, MSG_NOTIFYPATHEND, m_hThisObject, 0);
}

void CCameraNode::SelectCarCamera() {
    // This range check is what keeps the table index below within 0 to 9, type 12 being handled
    // apart.
    if (m_iCamType < CAMTYPE_FIRST_CAR || m_iCamType > CAMTYPE_RETURN) return;
    const DWORD dwState = g_pCurrentState ? g_pCurrentState->GetStateID() : 0;
    if (!CMission::GetInstance()->IsTrailer() && dwState != CCareerGameState::STATE_ID && dwState != TRAINING_GAME_STATE_ID)
        return;
    ECamId id;
    if (m_iCamType == CAMTYPE_RETURN) {
        SetPlayerCameraSwitchInhibit(false);
        id = s_ePreviousCamera;
    } else {
        // Must be read before SetCamera changes it, since a later type 12 node returns to this id.
        s_ePreviousCamera = CCameraManager::GetCurrentCameraId();
        id = kCarCameras[m_iCamType - CAMTYPE_FIRST_CAR];
    }
    CCameraManager::SetCamera(id);
    // A mission camera cut to since leaves the manager's id as it was, so the manager sees no
    // change; the view must still come back to the player's camera.
    if (id >= 0 && id < ECamId__Max) {
        HOBJECT hWanted = *CCameraManager::m_aCameraStats[id].pHObj;
        if (hWanted && g_pSystem->GetCamera() != hWanted) g_pSystem->SetCamera(hWanted);
    }
    ::SendMessage(g_pSystem->GetCamera(), MSG_SWITCHTARGETS, m_hTargetCar, 0);
}

void CCameraNode::Finish() {
    SendSuccessMsg();
    DisableLogicNode(m_hThisObject);
}

void CCameraNode::OnUpdate(_tagMESSAGE*) {
    // Without a positive interval the shot lasts until its path completes or the node is disabled.
    if (m_fTimeInterval > 0.0f && SecondsSince(m_uStartFrame) >= m_fTimeInterval) Finish();
}

void CCameraNode::OnPathComplete(void*) {
    // A path end that arrives after the node has finished is ignored, so success is not reported a
    // second time.
    if (IsLogicNodeEnabled(m_hThisObject)) Finish();
}

BOOL CCameraNode::OnDisable(_tagMESSAGE*) {
    // A shot cut short by a wire still counts as done.
    if (IsLogicNodeEnabled(m_hThisObject)) SendSuccessMsg();
    return 1;
}

void CCameraNode::OnStuntOver(unsigned) { SetPlayerCameraSwitchInhibit(false); }

void CCameraNode::OnSwitchTargets(HOBJECT hTarget) { ::SendMessage(m_hCamera, MSG_SWITCHTARGETS, hTarget, 0); }

void CCameraNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTargetCamera", m_hCamera);
    pStream->ReadPropActorRef("pTargetCar", m_hTargetCar);
    pStream->ReadPropEnum("pCameraType", m_iCamType);
    pStream->ReadPropFloat("pTimeInterval", m_fTimeInterval);
    pStream->ReadPropInt("pCameraFlags", m_iFlags);
}

// ---- CCameraTarget -----------------------------------------------------------------------------

DWORD CCameraTarget::MessageHandler(_tagMESSAGE* m) {
    switch (m->dwMessageID) {
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(m->pParam)); break;
    case MSG_UPDATE: OnUpdate(); break;
    default: break;
    }
    return CCmdTarget::MessageHandler(m);
}

void CCameraTarget::OnQueryPosition(_tagQUERYPOS* pQuery) {
    // Only the first query starts the clock. Later ones leave the start frame alone, so the motion
    // is not restarted each time the position is asked for.
    if (!m_bActive) {
        m_bActive = 1;
        m_uStartFrame = CBase::GetGameFrame();
    }
    CCmdTarget::OnQueryPosition(pQuery);
}

void CCameraTarget::OnUpdate() {
    if (!m_bActive || !m_hTarget) return;
    _tagQUERYPOS q{};
    q.vectPosition = GetObjectPosition(m_hThisObject);
    // The path time is the start offset plus the time since the first query: an offset of 2.0
    // after 100 frames asks for the position at 4.0 seconds.
    q.fTime = m_fStartOffset + SecondsSince(m_uStartFrame);
    // A position target that is gone answers nothing: the target then stays where it is.
    if (!::SendMessage(m_hTarget, MSG_QUERYPOSITION, &q, 0)) return;
    // The offset is added to the queried position, not to the current one, so it does not build up
    // from frame to frame.
    SetObjectPosition(m_hThisObject, q.vectPosition + m_vectOffset);
}

void CCameraTarget::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropFloat("pPathStartTimeOffset", m_fStartOffset);
    pStream->ReadPropVector("pPositionOffset", m_vectOffset);
    pStream->ReadPropActorRef("pPositionTarget", m_hTarget);
}
