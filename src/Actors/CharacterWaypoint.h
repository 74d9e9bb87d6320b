// CCharacterWaypoint: a marker on a character path. The mission links waypoints into a chain, but
// walkers follow the path's own points; the chain is kept only so that the mission's references
// resolve.
#pragma once

#include "Mission/BaseObject.h"

class IPropStreamIn;

class CCharacterWaypoint : public CBaseObject {
    DECLARE_CREATECLASS(CCharacterWaypoint)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    virtual void OnDestroy() {}
    virtual void OnInitialUpdate() {}
    virtual void OnCreate(_tagCREATESTRUCT*) { m_hNextWaypoint = nullptr; }
    virtual void OnReadProperties(IPropStreamIn* pStream);

    HOBJECT m_hNextWaypoint = nullptr;
};
