#include "Mission/SimpleNodes.h"

#include "Mission/HandleApi.h"
#include "Mission/PropStreamIn.h"
#include "System/Serialise.h"

IMPLEMENT_CREATECLASS(CStartNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CTimerNode, "CMissionNode", 0)

BOOL CStartNode::OnEnable(_tagMESSAGE*) {
    SendSuccessMsg();
    DisableLogicNode(m_hThisObject);
    return 1;
}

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
    if (m_bComplete || IsLogicNodeEnabled(m_hThisObject)) return 0;
    m_iFrameBegin = static_cast<int>(CBase::GetGameFrame());
    return 1;
}

void CTimerNode::OnUpdate(_tagMESSAGE*) {
    const u32 uElapsed = CBase::GetGameFrame() - static_cast<u32>(m_iFrameBegin);
    // Strictly later: 1.0 s fires on the 51st frame, not the 50th.
    if (m_fTimeInterval < static_cast<float>(uElapsed) * 0.02f) {
        SendSuccessMsg();
        DisableLogicNode(m_hThisObject);
    }
}

BOOL CTimerNode::OnDisable(_tagMESSAGE*) {
    if (IsLogicNodeEnabled(m_hThisObject) && !m_bComplete) {
        m_bComplete = 1;
        SendFailedMsg();
    }
    return 1;
}

void CTimerNode::OnReadProperties(IPropStreamIn* pStream) {
    if (pStream) pStream->ReadPropFloat("pTimeInterval", m_fTimeInterval);
}
