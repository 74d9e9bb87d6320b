// CAIPath and CarAIWaypoint: the routes that non-player cars drive. A path owns the view of its
// route (CarAIData over its creation data), makes the car AI when the mission asks it for an input
// stream (message 160), and answers position queries by time along the route (message 48). Its
// chain of waypoints carries the driving orders of each stretch (handbrake turn, reverse, brake),
// read by the car AI with messages 176 (flags) and 177 (next waypoint).
#pragma once

#include "Actors/CarAIData.h"
#include "Mission/BaseObject.h"

class IPropStreamIn;
struct _tagINPUTCREATE;

// Waypoint control flags.
enum : int { AIWP_HBRAKE = 1, AIWP_REVERSE = 2, AIWP_BRAKE = 4 };
enum : DWORD { MSG_WAYPOINTFLAGS = 176, MSG_NEXTWAYPOINT = 177 };

class CAIPath : public CBaseObject {
    DECLARE_CREATECLASS(CAIPath)

public:
    ~CAIPath() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    void OnQueryPosition(_tagQUERYPOS* pQuery) override;
    BOOL OnSerialise(ISerialise& s) override;

    virtual void OnDestroy();
    virtual void OnInitialUpdate() {}
    virtual void OnNotifyPathEnd(HOBJECT hNotify) { m_hNotify = hNotify; }
    // The route comes from the creation data (pContext, uContext bytes); data that does not hold
    // a whole route leaves the path without one (CarAICheckBlock says why).
    virtual void OnCreate(_tagCREATESTRUCT* pCreate);
    virtual void OnReadProperties(IPropStreamIn* pStream);
    // Type 1 (an AI path stream): a car AI over this route for the car; 0 for any other type, and
    // for a path without a route.
    virtual DWORD OnCreateInput(_tagINPUTCREATE* pCreate);

    MAv3 GetPathPosition(int iKnotStart, int iKnotEnd, float t, float tTotal) const;
    CarAIData* GetRoute() const { return m_pAIInfo; }

    CarAIData* m_pAIInfo = nullptr;
    unsigned m_bLoopPath = 0;
    HOBJECT m_hNotify = nullptr;
    HOBJECT m_hFirstWaypoint = nullptr;
    HOBJECT m_hLastWaypoint = nullptr;
    int m_iLastLoop = 0;
    int m_iFirstWaypointKnot = 0;
    float m_fFirstWaypointTime = 0.0f;
    float m_fTotalPathTime = 0.0f;
};

class CarAIWaypoint : public CBaseObject {
    DECLARE_CREATECLASS(CarAIWaypoint)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    virtual void OnDestroy() {}
    virtual void OnInitialUpdate() {}
    virtual void OnQueryWaypoint(_tagQUERYWAYPOINT*) {}
    virtual void OnCreate(_tagCREATESTRUCT*) {
        m_iFlags = 0;
        m_hNextWaypoint = nullptr;
    }
    virtual void OnReadProperties(IPropStreamIn* pStream);

    int m_iFlags = 0;
    HOBJECT m_hNextWaypoint = nullptr;
};
