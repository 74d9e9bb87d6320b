/*
 * Mission nodes that show a text, change the level's visible zones, or send a command to an input
 * stream, with the saved state of a pad node. The text box works over many updates and counts them
 * itself; the zone and path nodes finish inside OnEnable. Flags and counters that must survive a
 * snapshot go through OnSerialise.
 */
#include "Mission/ControlNodes.h"

#include <cstdio>

#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"
#include "System/InputStream.h"
#include "System/Serialise.h"
#include "System/System.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(CTextBoxNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CRenderZone, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CAIPathControl, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CPadControlNode, "CMissionNode", 0)

BOOL CTextBoxNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    s.Serialise(&m_iCounter, sizeof m_iCounter);
    return 1;
}

void CTextBoxNode::OnUpdate(_tagMESSAGE*) {
    CMission* pMission = CMission::GetInstance();
    // The log names what the player reads and for how long: a briefing is only seen on screen.
    const char* pszText = pMission->GetString(m_iString);
    // A timer of 0 keeps the text up until something else disables the node. With a timer of 100
    // the text is added at counts 0 to 100, and the next update removes it. The counter returns to
    // 0 so that a later enable shows the text for its full time.
    if (m_iTimer != 0 && m_iTimer < m_iCounter) {
        m_iCounter = 0;
        DisableLogicNode(m_hThisObject);
        hw::trace::Report("Text box: \"%s\" gone at game frame %u\n", pszText ? pszText : "", CBase::GetGameFrame());
        return;
    }
    if (m_iCounter == 0)
        hw::trace::Report("Text box: \"%s\" shown at game frame %u\n", pszText ? pszText : "", CBase::GetGameFrame());
    ++m_iCounter;
    pMission->AddString(50, 70, m_iString);
}

void CTextBoxNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropString("pText", m_iString);
    pStream->ReadPropInt("pTimer", m_iTimer);
    // From seconds to updates, 50 to the second: 2 becomes 100.
    m_iTimer *= 50;
}

BOOL CRenderZone::OnEnable(_tagMESSAGE*) {
    if (g_pSystem) {
        NoteActedOnEnable();
        CLevel& level = g_pSystem->m_GameWorld;
        // Zones are removed first, then added, so a zone in both masks ends up visible: 0x7 with
        // 0x6 removed and 0x2 added gives 0x3.
        level.SetVisibleZones((level.GetVisibleZones() & ~static_cast<unsigned>(m_iRemoveZones)) |
                              static_cast<unsigned>(m_iAddZones));
        hw::trace::Report("Render zones: 0x%08X at game frame %u\n", level.GetVisibleZones(), CBase::GetGameFrame());
    }
    return 0;
}

void CRenderZone::OnReadProperties(IPropStreamIn* pStream) {
    // Cleared before the stream is checked: a mask the record leaves out changes no zones.
    m_iAddZones = 0;
    m_iRemoveZones = 0;
    if (!pStream) return;
    pStream->ReadPropInt("pAddZones", m_iAddZones);
    pStream->ReadPropInt("pRemoveZones", m_iRemoveZones);
}

BOOL CAIPathControl::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    s.Serialise(&m_bActivated, sizeof m_bActivated);
    return 1;
}

BOOL CPadControlNode::OnSerialise(ISerialise& s) {
    // This record is the flag alone, without the hit count and handle that CCmdTarget would put
    // first.
    s.Serialise(&m_bActivated, sizeof m_bActivated);
    return 1;
}

BOOL CAIPathControl::OnEnable(_tagMESSAGE*) {
    // The command goes out once, and the flag is saved, so a restored node does not repeat it.
    // Later enables still report success.
    if (!m_bActivated) {
        m_bActivated = 1;
        NoteActedOnEnable();
        // A stream the mission cannot resolve is skipped; success is reported all the same.
        if (IInputStream* pStream = CMission::GetInstance()->ResolveInputStream(m_iStreamRef)) pStream->OnCommand(m_iCommand);
    }
    // The success message may lead back to this node; the nested enable then skips the report
    // instead of recursing without end.
    if (!m_bReporting) {
        m_bReporting = 1;
        SendSuccessMsg();
        m_bReporting = 0;
    }
    DisableLogicNode(m_hThisObject);
    return 0;
}

void CAIPathControl::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropEnum("pMessage", m_iCommand);
    pStream->ReadPropInputStreamRef("pInputStream", m_iStreamRef);
}
