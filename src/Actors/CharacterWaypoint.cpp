/*
 * Routes the create, destroy, initial-update and read-properties messages to their handlers, which
 * between them clear and load the link to the next waypoint, then hands every message on to
 * CBaseObject as well.
 */
#include "Actors/CharacterWaypoint.h"

#include "Mission/PropStreamIn.h"

IMPLEMENT_CREATECLASS(CCharacterWaypoint, "CBaseObject", 0)

DWORD CCharacterWaypoint::MessageHandler(_tagMESSAGE* m)
{
    switch (m->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(m->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(m->pParam)); break;
    default: break;
    }
    return CBaseObject::MessageHandler(m);
}

void CCharacterWaypoint::OnReadProperties(IPropStreamIn* in)
{
    if (in)
        in->ReadPropActorRef("pNextWaypoint", m_hNextWaypoint);
}
