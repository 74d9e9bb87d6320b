/*
 * Reports success once when a chosen event happens to the watched actor, then disables itself.
 * Enabling links the node to the actor's handle and disabling unlinks it, so MessageHandler
 * receives the actor's messages as well as its own and tells them apart by hTarget.
 */
#include "Mission/TriggerNode.h"

#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"
#include "System/Serialise.h"

IMPLEMENT_CREATECLASS(CTriggerNode, "CMissionNode", 0)

namespace {

enum { MSG_WAYPOINTREACHED = 257, MSG_PATHFAILED = 258, MSG_ANIMATIONSTOPPED = 770 };

} // namespace

bool CTriggerNode::Fires(const _tagMESSAGE* pMessage) const {
    switch (m_iType) {
    case TRIGGER_PLAYER_CONTACT: return IsContactWith(pMessage, CMission::GetInstance()->GetPlayer());
    case TRIGGER_WAYPOINT: return pMessage->dwMessageID == MSG_WAYPOINTREACHED;
    case TRIGGER_SECOND_TARGET:
        return IsContactWith(pMessage, m_hSecondTarget);
    case TRIGGER_PATH_FAILED: return pMessage->dwMessageID == MSG_PATHFAILED;
    case TRIGGER_ANIMATION_STOPPED: return pMessage->dwMessageID == MSG_ANIMATIONSTOPPED;
    default: return false;
    }
}

DWORD CTriggerNode::MessageHandler(_tagMESSAGE* pMessage) {
    if (!m_hTarget || pMessage->hTarget != m_hTarget) return CMissionNode::MessageHandler(pMessage);
    if (pMessage->dwMessageID == MSG_DESTROY) {
        // The watched actor is going: the rest of its chain, and the actor itself, must still hear it.
        const HOBJECT hTarget = m_hTarget;
        // Unlinking comes before the resend, so the message does not come back to this node.
        UnlinkObject(hTarget, this);
        SendMessage(hTarget, MSG_DESTROY, pMessage->pParam, pMessage->dwParam);
        m_hTarget = nullptr;
        return 0;
    }
    // Judged before the message is passed on, as other handlers may change what it refers to. The
    // handle is copied because m_hTarget may be cleared meanwhile.
    const bool bFires = Fires(pMessage);
    const HOBJECT hTarget = m_hTarget;
    const DWORD dwResult = DeferMessage(pMessage);
    if (bFires) {
        SendSuccessMsg();
        UnlinkObject(hTarget, this);
        DisableLogicNode(m_hThisObject);
    }
    return dwResult;
}

BOOL CTriggerNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    // The link is not part of the saved data, so an enabled node has to link itself again after
    // loading.
    if (s.IsReading() && IsLogicNodeEnabled(m_hThisObject) && m_hTarget) LinkObject(m_hTarget, this);
    return 1;
}

BOOL CTriggerNode::OnEnable(_tagMESSAGE*) {
    // Refusing a second enable keeps the node from being linked twice.
    if (IsLogicNodeEnabled(m_hThisObject)) return 0;
    if (m_hTarget) LinkObject(m_hTarget, this);
    return 1;
}

BOOL CTriggerNode::OnDisable(_tagMESSAGE*) {
    if (!IsLogicNodeEnabled(m_hThisObject)) return 0;
    if (m_hTarget) UnlinkObject(m_hTarget, this);
    return 1;
}

void CTriggerNode::OnStuntOver(unsigned) { SendMessage(m_hThisObject, MSG_DISABLE); }

void CTriggerNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pSecondTarget", m_hSecondTarget);
    // Set before the read, so a record without "pActionType" means player contact.
    m_iType = TRIGGER_PLAYER_CONTACT;
    pStream->ReadPropEnum("pActionType", m_iType);
    pStream->ReadPropActorRef("pTargetActor", m_hTarget);
}
