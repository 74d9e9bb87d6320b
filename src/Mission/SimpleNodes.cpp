/*
 * Nodes that answer an enable or disable message from the graph, do one small job and pass a
 * result on. Except in the start node, state kept in the node decides whether a message still
 * counts, so repeated messages do not repeat the job. The timer is the one that works over several
 * frames: enabling notes the current frame, and each update compares the time elapsed with its
 * interval. The task and score nodes finish within the message itself and switch themselves off at
 * once.
 */
#include "Mission/SimpleNodes.h"

#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"
#include "System/Serialise.h"

IMPLEMENT_CREATECLASS(CStartNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CTimerNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CTaskNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CScoreNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CPlaySoundNode, "CMissionNode", 0)

BOOL CStartNode::OnEnable(_tagMESSAGE*) {
    SendSuccessMsg();
    DisableLogicNode(m_hThisObject);
    return 1;
}

// The order and sizes of these calls are the layout of the node in the stream, so a field added or
// moved here changes that layout.
BOOL CTimerNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    s.Serialise(&m_bComplete, sizeof m_bComplete);
    s.Serialise(&m_iFrameBegin, sizeof m_iFrameBegin);
    s.Serialise(&m_fTimeInterval, sizeof m_fTimeInterval);
    return 1;
}

void CTimerNode::OnInitialUpdate() {
    m_iFrameBegin = 0;
    m_bComplete = 0;
}

BOOL CTimerNode::OnEnable(_tagMESSAGE*) {
    // A second enable while the timer runs is refused, so it cannot restart the count. After
    // firing, m_bComplete is still 0 and the timer can be started again; after a failure it
    // cannot.
    if (m_bComplete || IsLogicNodeEnabled(m_hThisObject)) return 0;
    m_iFrameBegin = static_cast<int>(CBase::GetGameFrame());
    return 1;
}

void CTimerNode::OnUpdate(_tagMESSAGE*) {
    // The subtraction is unsigned, so it stays right when the frame counter wraps: begun at
    // 4294967294 and now at 3, the elapsed count is 5.
    const u32 uElapsed = CBase::GetGameFrame() - static_cast<u32>(m_iFrameBegin);
    // Strictly later: 1.0 s fires on the 51st frame, not the 50th.
    if (m_fTimeInterval < static_cast<float>(uElapsed) * 0.02f) {
        SendSuccessMsg();
        DisableLogicNode(m_hThisObject);
    }
}

BOOL CTimerNode::OnDisable(_tagMESSAGE*) {
    // Only a running timer can fail. The flag is set before the message goes out, so a wire that
    // leads back here does not fail it twice.
    if (IsLogicNodeEnabled(m_hThisObject) && !m_bComplete) {
        m_bComplete = 1;
        SendFailedMsg();
    }
    return 1;
}

void CTimerNode::OnReadProperties(IPropStreamIn* pStream) {
    if (pStream) pStream->ReadPropFloat("pTimeInterval", m_fTimeInterval);
}

BOOL CTaskNode::OnEnable(_tagMESSAGE*) {
    // The task is started once in the node's life, but every enable switches the node off again.
    if (!m_bActivated) {
        m_bActivated = 1;
        NoteActedOnEnable();
        SendMessage(m_hTaskObject, MSG_TASKSTART);
    }
    DisableLogicNode(m_hThisObject);
    return 0;
}

BOOL CTaskNode::OnDisable(_tagMESSAGE*) {
    // The end goes only to a task that was started, and only once. A disable that comes before any
    // enable leaves the node able to start its task later.
    if (m_bActivated && !m_bTerminated) {
        m_bTerminated = 1;
        SendMessage(m_hTaskObject, MSG_TASKEND);
    }
    DisableLogicNode(m_hThisObject);
    return 0;
}

void CTaskNode::OnReadProperties(IPropStreamIn* pStream) {
    if (pStream) pStream->ReadPropActorRef("pTaskActor", m_hTaskObject);
}

// Shared by enable and disable, so the first of them settles the score: an enable followed by a
// disable stays a success.
void CScoreNode::Report(bool bSucceeded) {
    if (m_bActivated) return;
    m_bActivated = 1;
    // Without a task actor neither the score bar nor anyone else is told, yet the node counts as
    // used.
    if (!m_hTaskObject) return;
    CScoreBar* pBar = CMission::GetInstance()->GetScoreBar();
    if (bSucceeded)
        pBar->ScoreSucceeded(m_iScoreIndex);
    else
        pBar->ScoreFailed(m_iScoreIndex);
    SendMessage(m_hTaskObject, bSucceeded ? MSG_SCORESUCCEEDED : MSG_SCOREFAILED);
}

BOOL CScoreNode::OnEnable(_tagMESSAGE*) {
    NoteActedOnEnable();
    Report(true);
    DisableLogicNode(m_hThisObject);
    return 0;
}

BOOL CScoreNode::OnDisable(_tagMESSAGE*) {
    Report(false);
    DisableLogicNode(m_hThisObject);
    return 0;
}

void CScoreNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTaskActor", m_hTaskObject);
    pStream->ReadPropInt("pScoreBoardIndex", m_iScoreIndex);
}

BOOL CPlaySoundNode::OnEnable(_tagMESSAGE*) {
    if (!m_bEnabled) {
        m_bEnabled = 1;
        NoteActedOnEnable();
        CMission* pMission = CMission::GetInstance();
        // With flags 0 a recorded run plays the sound and a replay does not; with 1 both play it,
        // with 2 neither does, and with 3 only the replay does.
        const bool bPlays = pMission->IsRecording() ? !(m_iFlags & SOUND_NOT_RECORDED) : (m_iFlags & SOUND_IN_REPLAY) != 0;
        if (bPlays && m_AudioClip.bankIndex >= 0) pMission->PlaySound(m_AudioClip, (m_iFlags & SOUND_PLAY_FLAG_OFF) ? 0 : 1);
    }
    return 0;
}

void CPlaySoundNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropAudioClip("pSound", m_AudioClip);
    pStream->ReadPropInt("pSoundFlags", m_iFlags);
}
