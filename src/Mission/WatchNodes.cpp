/*
 * Two nodes that watch an actor and report to the mission. The fail volume node links to its
 * volume, notes the player's touch in MessageHandler and leaves the failing to OnUpdate. The
 * damage node is not linked: it asks its target for damage on each update, succeeds at the limit,
 * and fails if disabled earlier.
 */
#include "Mission/WatchNodes.h"

#include <cstdio>

#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"
#include "System/Serialise.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(CFailVolumeNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CDamageWatchNode, "CMissionNode", 0)

DWORD CFailVolumeNode::MessageHandler(_tagMESSAGE* pMessage) {
    if (!m_hTarget || pMessage->hTarget != m_hTarget) return CMissionNode::MessageHandler(pMessage);
    const HOBJECT hTarget = m_hTarget;
    if (pMessage->dwMessageID == MSG_DESTROY) {
        // Cleared before passing on, so a later disable does not try to unlink a destroyed target.
        m_hTarget = nullptr;
        return UnlinkAndPassOn(hTarget, this, pMessage);
    }
    const bool bTouched = IsContactWith(pMessage, CMission::GetInstance()->GetPlayer());
    const DWORD dwResult = DeferMessage(pMessage);
    if (bTouched) {
        // Unlinked at the first touch, so further contacts are no longer seen while the failure is
        // pending.
        UnlinkObject(hTarget, this);
        m_bFailing = 1;
    }
    return dwResult;
}

BOOL CFailVolumeNode::OnEnable(_tagMESSAGE*) {
    if (m_bActivated) return 0;
    m_bActivated = 1;
    if (m_hTarget) LinkObject(m_hTarget, this);
    return 1;
}

BOOL CFailVolumeNode::OnDisable(_tagMESSAGE*) {
    // Once touched, the node refuses to be disabled, so the pending failure is still delivered.
    if (m_bFailing) return 0;
    if (m_hTarget) UnlinkObject(m_hTarget, this);
    return 1;
}

void CFailVolumeNode::OnStuntOver(unsigned) { SendMessage(m_hThisObject, MSG_DISABLE); }

void CFailVolumeNode::OnUpdate(_tagMESSAGE*) {
    // Fires when the counter wraps below zero: a delay of 0 fires on the first update after the
    // touch, a delay of 2 on the third.
    if (!m_bFailing || --m_uFailDelay != static_cast<unsigned>(-1)) return;
    SendFailedMsg();
    DisableLogicNode(m_hThisObject);
    CMission::GetInstance()->StuntFailed(static_cast<unsigned>(m_iFailReason));
}

void CFailVolumeNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hTarget);
    pStream->ReadPropEnum("pReason", m_iFailReason);
    m_uFailDelay = 0;
}

BOOL CDamageWatchNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    s.Serialise(&m_Status, sizeof m_Status);
    // The starting damage is saved with the status, so a restored watch keeps measuring from the
    // same baseline.
    s.Serialise(&m_fStartDamage, sizeof m_fStartDamage);
    return 1;
}

BOOL CDamageWatchNode::OnEnable(_tagMESSAGE*) {
    if (m_Status != WATCH_IDLE) return 0;
    SendMessage(m_hTarget, MSG_DAMAGEQUERY, &m_fStartDamage);
    m_Status = WATCH_WATCHING;
    return 1;
}

void CDamageWatchNode::OnUpdate(_tagMESSAGE*) {
    // An actor that does not answer (or is gone) writes nothing: it counts as no damage.
    float d = 0.0f;
    SendMessage(m_hTarget, MSG_DAMAGEQUERY, &d);
    // Type 0 counts only damage since enabling: a start of 0.25 and a reading of 0.75 give 0.5.
    // Other types compare the full reading.
    if (m_iType == 0) d -= m_fStartDamage;
    if (m_fMaxDamage <= d) {
        hw::trace::Report("Damage watch: damage %.3f reached %.3f at game frame %u\n", static_cast<double>(d),
                    static_cast<double>(m_fMaxDamage), CBase::GetGameFrame());
        OnTaskSucceeded();
    }
}

void CDamageWatchNode::OnTaskSucceeded() {
    // Set before disabling, because OnDisable treats any other status as a failure and would call
    // OnTaskFailed.
    m_Status = WATCH_FINISHED;
    SendSuccessMsg();
    SendSpecificMsg(MSG_ENABLE);
    DisableLogicNode(m_hThisObject);
}

void CDamageWatchNode::OnTaskFailed() {
    m_Status = WATCH_FINISHED;
    SendFailedMsg();
    SendSpecificMsg(MSG_DISABLE);
    DisableLogicNode(m_hThisObject);
}

BOOL CDamageWatchNode::OnDisable(_tagMESSAGE*) {
    if (m_Status != WATCH_FINISHED) OnTaskFailed();
    return 1;
}

void CDamageWatchNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTargetActor", m_hTarget);
    pStream->ReadPropEnum("pType", m_iType);
    pStream->ReadPropFloat("pDamageAmount", m_fMaxDamage);
}
