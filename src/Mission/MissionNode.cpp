/*
 * Turns the messages sent to a logic node into calls of its virtual hooks, and passes the node's
 * outcome to the mission through function pointers in the object world. The base hooks do nothing
 * or agree, so a derived node overrides just what it reacts to. Messages without a case here go on
 * to CCmdTarget.
 */
#include "Mission/MissionNode.h"

#include "Mission/HandleApi.h"
#include "Mission/ObjectWorld.h"
#include "hw/census.h"

IMPLEMENT_CREATECLASS(CMissionNode, "CCmdTarget", 0)

void CMissionNode::NoteActedOnEnable() const { hw::census::Note("node-enabled", GetClassName(m_hThisObject)); }

DWORD CMissionNode::MessageHandler(_tagMESSAGE* pMessage)
{
    // The property cases also pass the message on to CCmdTarget: reading returns its answer,
    // writing returns 1 whatever it answered.
    switch (pMessage->dwMessageID) {
    case MSG_INITIALUPDATE:
        OnInitialUpdate();
        return 0;
    case MSG_READPROPERTIES:
        OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam));
        return CCmdTarget::MessageHandler(pMessage);
    case MSG_WRITEPROPERTIES:
        OnWriteProperties(static_cast<IPropStreamOut*>(pMessage->pParam));
        CCmdTarget::MessageHandler(pMessage);
        return 1;
    case MSG_UPDATE:
        OnUpdate(pMessage);
        return 1;
    case MSG_PATHCOMPLETE:
        OnPathComplete(pMessage->pParam);
        return 1;
    // The hook runs before the node is marked. A hook may do its whole job and still return 0, as
    // ObjectActivityNode::OnEnable does; EnableLogicNode is then not called.
    case MSG_ENABLE:
        if (!OnEnable(pMessage))
            return 0;
        EnableLogicNode(m_hThisObject);
        return 1;
    case MSG_DISABLE:
        if (!OnDisable(pMessage))
            return 0;
        DisableLogicNode(m_hThisObject);
        return 1;
    case MSG_STUNTOVER:
        OnStuntOver(pMessage->dwParam != 0);
        return 1;
    case MSG_SWITCHTARGETS:
        OnSwitchTargets(static_cast<HOBJECT>(pMessage->pParam));
        return 1;
    default:
        return CCmdTarget::MessageHandler(pMessage);
    }
}

void CMissionNode::SendSuccessMsg()
{
    ObjectWorld& w = GetObjectWorld();
    // With no callback installed the report is dropped.
    if (w.NotifyNodeSuccess != nullptr)
        w.NotifyNodeSuccess(m_hThisObject, 0);
}

void CMissionNode::SendFailedMsg()
{
    ObjectWorld& w = GetObjectWorld();
    if (w.NotifyNodeFailure != nullptr)
        w.NotifyNodeFailure(m_hThisObject, 0);
}

void CMissionNode::SendSpecificMsg(unsigned n)
{
    ObjectWorld& w = GetObjectWorld();
    if (w.NotifyNodeSpecific != nullptr)
        w.NotifyNodeSpecific(m_hThisObject, n);
}
