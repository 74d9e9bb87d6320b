/*
 * Turns enable and disable requests on mission nodes into stunt results and messages along their
 * wires. A send can come back to its sender before it returns, so the complete and broadcast nodes
 * hold a flag while they send, and the accumulator settles its count first. The stunt-fail node
 * acts from its update instead.
 */
#include "Mission/OutcomeNodes.h"

#include <cstdio>

#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"
#include "System/Serialise.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(CCompleteNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CStuntFailNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CBroadcastNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CAccumulatorNode, "CMissionNode", 0)

BOOL CCompleteNode::OnEnable(_tagMESSAGE*) {
    // The mission is told on each request, even one that comes back while the node reports; the
    // flag below guards only the success message.
    CMission::GetInstance()->StuntComplete(0, 0);
    if (!m_bReporting) {
        m_bReporting = 1;
        SendSuccessMsg();
        m_bReporting = 0;
    }
    return 1;
}

void CStuntFailNode::OnReadProperties(IPropStreamIn* pStream) {
    if (pStream) pStream->ReadPropEnum("pReason", m_iFailReason);
    m_uFailDelay = 0;
}

void CStuntFailNode::OnUpdate(_tagMESSAGE*) {
    // The delay is unsigned, so the step down from 0 wraps to the value tested here: a delay of 0
    // acts on the first update, a delay of 2 would act on the third.
    if (--m_uFailDelay != static_cast<unsigned>(-1)) return;
    SendFailedMsg();
    CMission::GetInstance()->StuntFailed(static_cast<unsigned>(m_iFailReason));
    DisableLogicNode(m_hThisObject);
}

void CBroadcastNode::Relay(unsigned uMessage) {
    if (m_bRelaying) return;
    m_bRelaying = 1;
    SendSpecificMsg(uMessage);
    m_bRelaying = 0;
}

BOOL CBroadcastNode::OnEnable(_tagMESSAGE*) {
    NoteActedOnEnable();
    Relay(MSG_ENABLE);
    return 0;
}

BOOL CBroadcastNode::OnDisable(_tagMESSAGE*) {
    Relay(MSG_DISABLE);
    return 0;
}

BOOL CAccumulatorNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    s.Serialise(&m_iEnables, sizeof m_iEnables);
    return 1;
}

BOOL CAccumulatorNode::OnEnable(_tagMESSAGE*) {
    // With a threshold of 3, the third request sends success and a fourth stops here, as does one
    // that follows a disable.
    if (m_iEnables >= m_iThreshold) return 0;
    ++m_iEnables;
    NoteActedOnEnable();
    hw::trace::Report("Accumulator: %d of %d at game frame %u\n", m_iEnables, m_iThreshold, CBase::GetGameFrame());
    if (m_iEnables == m_iThreshold) SendSuccessMsg();
    return 0;
}

BOOL CAccumulatorNode::OnDisable(_tagMESSAGE*) {
    if (m_iEnables < m_iThreshold) {
        // Raising the count to the threshold closes the node before the failure goes out, so later
        // requests of either kind send nothing.
        m_iEnables = m_iThreshold;
        SendFailedMsg();
    }
    return 1;
}

void CAccumulatorNode::OnReadProperties(IPropStreamIn* pStream) {
    if (pStream) pStream->ReadPropInt("pActivateThreshold", m_iThreshold);
}
