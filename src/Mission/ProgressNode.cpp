/*
 * Runs one timed leg of a stunt. Enabling places and feeds the countdown, switches the markers on
 * and links the node to the target; after that either the player's contact, seen in
 * MessageHandler, or a clock at zero, seen in OnUpdate, settles the leg. The countdown belongs to
 * the mission and outlives the node's turn, so hiding it and ending it are separate steps.
 */
#include "Mission/ProgressNode.h"

#include <cstdio>

#include "Frontend/UserOptions.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(CProgressNode, "CMissionNode", 0)

void CProgressNode::SwitchCheckpoints(DWORD dwMessage) {
    for (HOBJECT h : {m_hCheckpoint1, m_hCheckpoint2})
        if (h) SendMessage(h, dwMessage, nullptr, 1);
}

void CProgressNode::UnlinkTarget() {
    if (m_hTarget) UnlinkObject(m_hTarget, this);
}

DWORD CProgressNode::MessageHandler(_tagMESSAGE* pMessage) {
    // Once linked, the node also receives messages addressed to the target; the rest are its own
    // and go to the base class.
    if (!m_hTarget || pMessage->hTarget != m_hTarget) return CMissionNode::MessageHandler(pMessage);
    if (pMessage->dwMessageID == MSG_DESTROY) {
        // The member is cleared before the unlink, so no later path tries to unlink from a
        // destroyed target; the local copy serves this last call.
        const HOBJECT hTarget = m_hTarget;
        m_hTarget = nullptr;
        return UnlinkAndPassOn(hTarget, this, pMessage);
    }
    // Contact is read before the message is deferred but acted on only afterwards, so the node
    // does not unlink while the message is still being passed on.
    const bool bReached = IsContactWith(pMessage, CMission::GetInstance()->GetPlayer());
    const DWORD dwResult = DeferMessage(pMessage);
    if (bReached) {
        SwitchCheckpoints(MSG_CHECKPOINTOFF);
        UnlinkTarget();
        // With no target a further contact no longer matches above, and UnlinkTarget does nothing
        // when another method calls it.
        m_hTarget = nullptr;
        DisableLogicNode(m_hThisObject);
        CCountdown* pCountdown = CMission::GetInstance()->GetCountdown();
        if (m_iFlags & PROGRESS_PAUSE_ON_ARRIVAL) pCountdown->Pause(1);
        pCountdown->Show(0);
        SendSuccessMsg();
    }
    return dwResult;
}

BOOL CProgressNode::OnEnable(_tagMESSAGE*) {
    if (IsLogicNodeEnabled(m_hThisObject)) return 0;
    MAv3 position(0.0f, 0.0f, 0.0f);
    int nCheckpoints = 0;
    for (HOBJECT h : {m_hCheckpoint1, m_hCheckpoint2}) {
        if (!h) continue;
        position = position + GetObjectPosition(h);
        ++nCheckpoints;
    }
    // The clock hangs over the midpoint of the markers given: marker heights of 2 and 4 with a
    // countdown height of 3 put it at 6. One marker gives its own position, none the origin.
    if (nCheckpoints) position = position / static_cast<float>(nCheckpoints);
    position[1] += m_fCountdownHeight;
    CCountdown* pCountdown = CMission::GetInstance()->GetCountdown();
    pCountdown->SetPosition(position);
    if (pCountdown->IsActive())
        pCountdown->AddTime(static_cast<float>(m_iTimeLimit));
    else
        pCountdown->Begin(static_cast<float>(m_iTimeLimit));
    SwitchCheckpoints(MSG_CHECKPOINTON);
    if (m_hTarget) LinkObject(m_hTarget, this);
    pCountdown->Show(1);
    // Time left counts fiftieths of a second, so 500 is reported as 10.00 s.
    hw::trace::Report("Progress: countdown %.2f s at game frame %u\n", static_cast<double>(pCountdown->GetTimeLeft()) * 0.02,
                CBase::GetGameFrame());
    return 1;
}

void CProgressNode::OnUpdate(_tagMESSAGE*) {
    CCountdown* pCountdown = CMission::GetInstance()->GetCountdown();
    if (pCountdown->GetTimeLeft() != 0 || !CheckpointsOn()) return;
    pCountdown->End();
    CMission::GetInstance()->StuntFailed(FAIL_TOO_SLOW);
    UnlinkTarget();
}

BOOL CProgressNode::OnDisable(_tagMESSAGE*) {
    if (!IsLogicNodeEnabled(m_hThisObject)) return 0;
    SwitchCheckpoints(MSG_CHECKPOINTOFF);
    UnlinkTarget();
    // Hidden, not ended: a later progress node adds its time to what is left.
    CMission::GetInstance()->GetCountdown()->Show(0);
    return 1;
}

void CProgressNode::OnStuntOver(unsigned) { UnlinkTarget(); }

void CProgressNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    m_fCountdownHeight = 0.0f;
    pStream->ReadPropInt("pTimeInterval", m_iTimeLimit);
    pStream->ReadPropActorRef("pTestVolume", m_hTarget);
    pStream->ReadPropActorRef("pCheckpoint1", m_hCheckpoint1);
    pStream->ReadPropActorRef("pCheckpoint2", m_hCheckpoint2);
    pStream->ReadPropFloat("pCountdownHeight", m_fCountdownHeight);
    pStream->ReadPropInt("pFlags", m_iFlags);
}
