/*
 * Sends one command, chosen by number from a fixed table, to a set of actors when the node is
 * enabled, then reports success. Creation data gives the actor list, the initial update turns its
 * indexes into handles, and the properties supply the flags, the activity and one more target.
 * OnEnable relies on all three having run.
 */
#include "Mission/ObjectActivityNode.h"

#include <cstring>

#include "Mission/ActorList.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"
#include "System/Heap/Heap.h"
#include "System/SerialiseFields.h"

IMPLEMENT_CREATECLASS(ObjectActivityNode, "CMissionNode", 0)

namespace {

struct Activity {
    int id;
    DWORD dwMessage;
    DWORD dwParam;
};
// Activity ids map to a message and its parameter. Ids 13 and 14, for example, both send message
// 807, with parameters 1 and 0.
constexpr Activity kActivities[] = {
    {1, 768, 0}, {2, 769, 0}, {3, 131, 0}, {4, 132, 0}, {5, 784, 0}, {6, 800, 0}, {7, 816, 0}, {8, 802, 0},
    {9, 803, 0}, {10, 32769, 0}, {11, 805, 0}, {12, 386, 0}, {13, 807, 1}, {14, 807, 0}, {15, 785, 0},
    {16, 809, 1}, {17, 809, 0},
};

float s_fFullPower = 1.0f;

} // namespace

DWORD ObjectActivityNode::MessageHandler(_tagMESSAGE* m) {
    switch (m->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<const u8*>(m->pParam)); break;
    // The list is released before the base class handles the destruction.
    case MSG_DESTROY: ActorListFree(m_lpTargets, m_iNumTargets); break;
    default: break;
    }
    return CMissionNode::MessageHandler(m);
}

void ObjectActivityNode::OnCreate(const u8* pData) {
    m_hTarget = nullptr;
    m_iNumTargets = ActorListRead(pData, ACTORLIST_CUT, "ObjectActivityNode", &m_lpTargets);
}

void ObjectActivityNode::OnInitialUpdate() {
    // An index outside the actor table becomes no actor.
    ActorListResolve(m_lpTargets, m_iNumTargets);
}

void ObjectActivityNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropInt("pFlags", m_iFlags);
    pStream->ReadPropEnum("pActivity", m_iActivity);
    pStream->ReadPropActorRef("pTargetActor", m_hTarget);
}

void ObjectActivityNode::Send(DWORD dwMessage, void* pParam, DWORD dwParam) {
    if (m_hTarget) ::SendMessage(m_hTarget, dwMessage, pParam, dwParam);
    for (int i = 0; i < m_iNumTargets; ++i)
        if (m_lpTargets[i]) ::SendMessage(m_lpTargets[i], dwMessage, pParam, dwParam);
}

BOOL ObjectActivityNode::OnEnable(_tagMESSAGE*) {
    if (m_bEnabled) return 0;
    NoteActedOnEnable();
    // With bit 0 of the flags set, the latch stays open and the next enabling sends again.
    if (!(m_iFlags & 1)) m_bEnabled = 1;
    for (const Activity& a : kActivities) {
        if (a.id != m_iActivity) continue;
        // Receivers get a writable pointer to this shared value, so it is set afresh before
        // sending.
        s_fFullPower = 1.0f;
        Send(a.dwMessage, a.dwMessage == 32769 ? &s_fFullPower : nullptr, a.dwParam);
    }
    // Success is reported even when no table row matches the activity and nothing was sent.
    SendSuccessMsg();
    // Returning 0 keeps CMissionNode from marking the node enabled; m_bEnabled alone decides
    // whether it may act again.
    return 0;
}

BOOL ObjectActivityNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    SerialiseBOOL(s, m_bEnabled);
    return 1;
}
