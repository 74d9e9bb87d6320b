/*
 * Turns messages into the life of a task marker. Creation sets defaults, the property stream
 * overrides them, and the initial update places the actor and makes its prop, so these must arrive
 * in that order. Starting a managed task obtains an id from the mission's task manager; the draw
 * handlers then ask for that id's status and drop their draw flag once the answer is
 * TSTATUS_DELETE. Updates run the counter and follow the pin target, and drawing uses the
 * placement they leave.
 */
#include "Mission/TaskActor.h"

#include "Frontend/UserOptions.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/SimpleNodes.h"
#include "Mission/TestVolume.h"
#include "Renderer/MaterialGroup.h"
#include "System/SystemUtilities.h"

IMPLEMENT_CREATECLASS(CTaskActor, "CBaseObject", 0)

int iPersistX = 536, iPersistY = 190, iPersistW = 100, iPersistH = 160;

namespace {

enum : DWORD { MSG_DRAW2D = 20, MSG_DRAW3D = 21 };

// Rotations whose rows are further than this from a proper rotation place the prop unrotated.
constexpr float kTaskCrossTolerance = 0.0001f;
constexpr u32 kNoIcon = 0xFFFFFFFFu;

} // namespace

DWORD CTaskActor::MessageHandler(_tagMESSAGE* pMessage) {
    // Fetched before the switch, so a mission must exist for every message, creation and
    // destruction included.
    CTaskManager* pTasks = CMission::GetInstance()->GetTaskManager();
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam)); break;
    case MSG_UPDATE: OnUpdate(); break;
    case MSG_DRAW2D: OnRender2D(); break;
    case MSG_DRAW3D:
        if (!ExpertModeOn()) OnRender3D();
        break;
    case MSG_TASKSTART: OnTaskStart(); break;
    case MSG_TASKEND: OnTaskEnd(); break;
    // The task manager holds no task 0: an unmanaged actor's status never changes.
    case MSG_SCOREFAILED: pTasks->SetTaskStatus(static_cast<int>(m_uTaskID), TSTATUS_FAILED); break;
    case MSG_SCORESUCCEEDED: pTasks->SetTaskStatus(static_cast<int>(m_uTaskID), TSTATUS_SUCCESS); break;
    default: break;
    }
    // The base class acts last: on MSG_DESTROY the prop is already gone by then.
    return CBaseObject::MessageHandler(pMessage);
}

void CTaskActor::OnCreate() {
    m_iPropIndex = -1;
    m_iFlags = TASK_WORLDICON | TASK_MANAGED;
    m_pProp = nullptr;
    m_uTaskID = 0;
    m_hPinTarget = nullptr;
    m_fBlinkDistance = 0.0f;
    // Identity keeps a pinned actor at its own initial transform until the target first answers.
    m_m4ParentTM = MAm4::CreateIdentity();
}

void CTaskActor::OnDestroy() {
    PropPoolDeleteProp(m_pProp);
    m_pProp = nullptr;
}

void CTaskActor::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    m_iCountdownBegin = 0;
    m_fIconHeight = 0.0f;
    pStream->ReadPropImageItem("pTaskIcon", m_TaskIcon);
    pStream->ReadPropInt("pPropIndex", m_iPropIndex);
    pStream->ReadPropInt("pTaskFlags", m_iFlags);
    pStream->ReadPropInt("pCountdown", m_iCountdownBegin);
    pStream->ReadPropFloat("pIconHeight", m_fIconHeight);
    pStream->ReadPropActorRef("pAttachTo", m_hPinTarget);
    pStream->ReadPropFloat("pBlinkDistance", m_fBlinkDistance);
    if (m_TaskIcon.uIdent != kNoIcon) m_Particle.setMaterial(m_TaskIcon.uIdent);
    m_Particle.SetFlip((m_iFlags & TASK_FLIP) ? 1 : 0);
    m_Particle.SetMirror((m_iFlags & TASK_MIRROR) ? 1 : 0);
}

// Keeps the whole matrix for drawing the prop and splits it for the object: row 3 is the position,
// and the copy's row 3 is reset to (0, 0, 0, 1) so that the orientation carries no translation.
void CTaskActor::PlaceAt(const MAm4& transform) {
    m_m4TaskTM = transform;
    SetObjectPosition(m_hThisObject, MAv3(transform[3]));
    MAm4 rotation = transform;
    rotation[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    SetObjectOrientation(m_hThisObject, &rotation);
}

void CTaskActor::OnInitialUpdate() {
    // For a pinned actor this initial transform is also the offset in the target's space that
    // OnUpdate applies.
    GetObjectTransform(m_hThisObject, m_m4OffsetTM);
    ExtractRenderScaleFromTransform(m_m4OffsetTM, m_v3Scale);
    PlaceAt(m_m4OffsetTM);
    // Seconds become updates, 50 to each: a pCountdown of 3 gives 150.
    m_iCountdown = m_iCountdownBegin * 50;
    if (m_iPropIndex < 0) return;
    // RotationOf compares the tolerance with a squared length, so 0.0001 lets the third row lie up
    // to 0.01 from the cross product of the first two.
    const MAq q = CTestVolume::RotationOf(m_m4TaskTM, kTaskCrossTolerance);
    m_pProp = CMission::GetInstance()->CreateProp(m_hThisObject, m_iPropIndex, MAv3(m_m4TaskTM[3]), q, 0, 0);
}

void CTaskActor::OnTaskStart() {
    CMission* pMission = CMission::GetInstance();
    // The id stays set until OnCreate, so a managed actor adds its task once and later starts end
    // here. An unmanaged actor keeps id 0, and each start outside a fly-by restarts its counter.
    if (m_uTaskID != 0 || pMission->IsFlyBy()) return;
    if (m_iFlags & TASK_MANAGED)
        m_uTaskID = pMission->GetTaskManager()->AddTaskIcon(m_TaskIcon, (m_iFlags & TASK_MIRROR) ? 1 : 0,
                                                            (m_iFlags & TASK_FLIP) ? 1 : 0, 1);
    m_iCountdown = m_iCountdownBegin * 50;
    // Without recording the task is still added and the counter set, but no draw messages are
    // requested, which leaves out the prop as well as the icons.
    if (!pMission->m_bRecording) return;
    AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
    if (m_iFlags & TASK_PANELICON) AddObjectFlags(m_hThisObject, OF_NOTIFYON2DRENDER);
}

void CTaskActor::OnTaskEnd() {
    // A managed task leaves the screen through its status in the task manager.
    if (!(m_iFlags & TASK_MANAGED)) RemoveObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER | OF_NOTIFYON2DRENDER);
}

void CTaskActor::OnUpdate() {
    // Runs from the first update, started or not; OnTaskStart winds it back to the full time.
    if (m_iCountdown > 0) --m_iCountdown;
    if (m_pProp) m_pProp->OnUpdate();
    if (!m_hPinTarget) return;
    // A target that does not answer leaves the last transform: the actor stays where it was.
    SendMessage(m_hPinTarget, MSG_GETTRANSFORM, &m_m4ParentTM, 0);
    // The offset is carried through the target's transform: an offset of (0, 2, 0) from an
    // unrotated target at (10, 0, 5) puts the actor at (10, 2, 5).
    PlaceAt(m_m4ParentTM * m_m4OffsetTM);
}

void CTaskActor::OnRender3D() {
    CMission* pMission = CMission::GetInstance();
    CTaskManager* pTasks = pMission->GetTaskManager();
    int iStatus = TSTATUS_NORMAL;
    if (m_iFlags & TASK_MANAGED) {
        iStatus = pTasks->GetTaskStatus(static_cast<int>(m_uTaskID));
        // The manager has a single slot, so this is also the answer when another actor's task has
        // replaced this one.
        if (iStatus == TSTATUS_DELETE) {
            RemoveObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
            return;
        }
    }
    // For a failed task this call also advances the fade counter shared by all drawers, even if
    // the icon is then blinked out. With three drawers in a frame alpha falls by 3, and 128 is
    // used up in about 43 frames.
    const RGBA colour = pTasks->GetFadeStatusColor(iStatus);
    MAv3 p = GetObjectPosition(m_hThisObject);
    m_Particle.SetPosition(p);
    if (m_pProp) {
        const MAv4 scale(m_v3Scale[0], m_v3Scale[1], m_v3Scale[2], 1.0f);
        m_pProp->OnRender(&m_m4TaskTM, &scale);
    }
    if (!(m_iFlags & TASK_WORLDICON)) return;
    const HOBJECT hPlayer = pMission->GetPlayer();
    // Far from the player the icon blinks: shown 7 frames, hidden 5, in every 12.
    if (m_fBlinkDistance != 0.0f && hPlayer && GetDistance(m_hThisObject, hPlayer) > m_fBlinkDistance &&
        CBase::GetGameFrame() % 12 > 6)
        return;
    // SetPosition adds one unit more: an object at height 5 with an icon height of 2 shows its
    // icon at 8.
    p[1] += m_fIconHeight;
    m_Particle.SetPosition(p);
    m_Particle.SetColor(colour);
    // Without an icon the particle keeps the set's first material.
    if (m_TaskIcon.uIdent != kNoIcon) m_Particle.setMaterial(m_TaskIcon.uIdent);
    // Rounds up to whole seconds once updates have begun: 149 to 100 frames left show 3, 49 to 1
    // show 1, and 0 only appears when the time has run out.
    if (m_iCountdownBegin != 0)
        m_Particle.RenderWithTimer(m_iCountdown > 0 ? m_iCountdown / 50 + 1 : 0, m_Counter);
    else
        m_Particle.Render();
}

void CTaskActor::OnRender2D() {
    CMission* pMission = CMission::GetInstance();
    if (!pMission->m_bRecording) return;
    CTaskManager* pTasks = pMission->GetTaskManager();
    int iStatus = TSTATUS_NORMAL;
    if (m_iFlags & TASK_MANAGED) {
        iStatus = pTasks->GetTaskStatus(static_cast<int>(m_uTaskID));
        if (iStatus == TSTATUS_DELETE) {
            RemoveObjectFlags(m_hThisObject, OF_NOTIFYON2DRENDER);
            return;
        }
    }
    // A temporary record lets the manager's drawer paint into this actor's own box. bDisplay must
    // be true or DrawIcon skips it; the timer can be 0 because that drawer does not read it.
    const _tagMANAGED_TASK task{(m_iFlags & TASK_FLIP) != 0, (m_iFlags & TASK_MIRROR) != 0, true, m_uTaskID, 0, iStatus,
                                m_TaskIcon};
    pTasks->DrawTaskIcon(iPersistX, iPersistY, iPersistW, iPersistH, task);
}
