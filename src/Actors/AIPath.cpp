/*
 * Turns creation data into a route and answers where along it something is at a given time.
 * Creation checks the data and builds the route object, which position queries read and which is
 * handed to the car AI made on request; without a route, queries fall back to the object's own
 * position. A query first works out the lap, then picks a stretch of knots and a time within it,
 * asking the first waypoint once its time is reached. Waypoints answer messages with their flags
 * and their successor, forming a linked chain.
 */
#include "Actors/AIPath.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "Actors/CarAI.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "System/Serialise.h"

IMPLEMENT_CREATECLASS(CAIPath, "CBaseObject", 0)
IMPLEMENT_CREATECLASS(CarAIWaypoint, "CBaseObject", 0)

namespace {

// Integer part of a time ratio, saturated where it does not fit.
int LapOf(float ratio) {
    if (!(ratio == ratio)) return 0;
    // 2147483520 is the largest float below 2^31, and converting a float outside the range of int
    // is undefined. Inside the limits the cast drops the fraction: 2.7 gives 2 and -0.5 gives 0.
    if (ratio >= 2147483520.0f) return INT_MAX;
    if (ratio <= -2147483520.0f) return INT_MIN;
    return static_cast<int>(ratio);
}

} // namespace

// ---- CAIPath -----------------------------------------------------------------------------------

CAIPath::~CAIPath() { OnDestroy(); }

DWORD CAIPath::MessageHandler(_tagMESSAGE* m) {
    switch (m->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(m->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(m->pParam)); break;
    // Here the message takes no parameter and returns the first waypoint's handle, skipping the
    // base handler; CarAIWaypoint takes a query structure with the same message.
    case MSG_QUERYWAYPOINT: return reinterpret_cast<DWORD>(m_hFirstWaypoint);
    case MSG_NOTIFYPATHEND: OnNotifyPathEnd(static_cast<HOBJECT>(m->pParam)); break;
    case MSG_INPUTCREATE: return OnCreateInput(static_cast<_tagINPUTCREATE*>(m->pParam));
    default: break;
    }
    return CBaseObject::MessageHandler(m);
}

void CAIPath::OnCreate(_tagCREATESTRUCT* pCreate) {
    // Frees the route of an earlier create, so that a repeated MSG_CREATE does not leak it.
    OnDestroy();
    const u8* pData = pCreate ? static_cast<const u8*>(pCreate->pContext) : nullptr;
    const char* pszWhy = nullptr;
    if (CarAICheckBlock(pData, pCreate ? pCreate->uContext : 0, &pszWhy))
        m_pAIInfo = new CarAIData(reinterpret_cast<const CarAIInfo*>(pData), m_hThisObject);
    else
        std::printf("CAIPath: %s; the path has no route\n", pszWhy);
    m_hFirstWaypoint = nullptr;
    m_hLastWaypoint = nullptr;
    m_hNotify = nullptr;
    m_iLastLoop = 0;
    m_fFirstWaypointTime = 0.0f;
}

void CAIPath::OnDestroy() {
    delete m_pAIInfo;
    // Cleared because the destructor calls this again after MSG_DESTROY; deleting null does
    // nothing.
    m_pAIInfo = nullptr;
}

// Must follow MSG_CREATE, which clears the first waypoint and its time.
void CAIPath::OnReadProperties(IPropStreamIn* in) {
    if (!in) return;
    in->ReadPropActorRef("pFirstWaypoint", m_hFirstWaypoint);
    in->ReadPropFloat("pTotalPathTime", m_fTotalPathTime);
    in->ReadPropInt("pFirstWaypointKnot", m_iFirstWaypointKnot);
    in->ReadPropFloat("pTimeToFirstWaypoint", m_fFirstWaypointTime);
}

BOOL CAIPath::OnSerialise(ISerialise& s) {
    CBaseObject::OnSerialise(s);
    s.Serialise(&m_iLastLoop, sizeof m_iLastLoop);
    return 1;
}

DWORD CAIPath::OnCreateInput(_tagINPUTCREATE* ic) {
    if (!ic || ic->type != IST_AI_Path || !ic->ppTarget || !m_pAIInfo) return 0;
    // The AI gets the path's own route object, not a copy; the path still deletes it.
    CCarAI* pAI = new CCarAI(ic->pCar, m_pAIInfo);
    if (!pAI) return 0;
    *ic->ppTarget = pAI;
    return 1;
}

MAv3 CAIPath::GetPathPosition(int iKnotStart, int iKnotEnd, float t, float tTotal) const {
    if (!m_pAIInfo) return MAv3(0.0f, 0.0f, 0.0f);
    return ::GetPathPosition(m_pAIInfo->GetVertex(0), m_pAIInfo->GetVertexCount(), iKnotStart, iKnotEnd, t, tTotal);
}

void CAIPath::OnQueryPosition(_tagQUERYPOS* q) {
    q->hObject = m_hThisObject;
    // Without a route the path is where it was placed.
    if (!m_pAIInfo) {
        q->vectPosition = GetObjectPosition(m_hThisObject);
        return;
    }
    const int n = m_pAIInfo->GetVertexCount();
    const AIVert* V = m_pAIInfo->GetVertex(0);
    float t = q->fTime;
    // A route of no time has no laps and never leaves its first vertex.
    const bool bTimed = m_fTotalPathTime > 0.0f && std::isfinite(m_fTotalPathTime);
    // The lap is taken before fmod wraps the time. With a total of 20, a time of 45 gives lap 2,
    // and a looping path goes on with t = 5.
    const int lap = bTimed ? LapOf(t / m_fTotalPathTime) : 0;
    if (bTimed && m_bLoopPath) t = std::fmod(t, m_fTotalPathTime);
    // Completion is noticed only when a position is queried. Any change of lap sends one message,
    // even a jump from 0 to 2, and without a listener the stored lap stays as it was.
    if (lap != m_iLastLoop && m_hNotify) {
        ::SendMessage(m_hNotify, MSG_PATHCOMPLETE, m_hThisObject, 0);
        m_iLastLoop = lap;
    }

    MAv3 position;
    if (!bTimed) {
        position = GetPathVertex(V, n, 0);
    } else if (!m_hFirstWaypoint) {
        position = GetPathPosition(0, n / 3, t, m_fTotalPathTime);
    } else if (t < m_fFirstWaypointTime) {
        position = GetPathPosition(0, m_iFirstWaypointKnot, t, m_fFirstWaypointTime);
    } else {
        // Car waypoints leave the query unanswered: filled beforehand, it follows the rest of the
        // route from the first waypoint in the time that remains.
        _tagQUERYWAYPOINT w{n / 3, m_iFirstWaypointKnot, m_fTotalPathTime - m_fFirstWaypointTime, t - m_fFirstWaypointTime, 0};
        ::SendMessage(m_hFirstWaypoint, MSG_QUERYWAYPOINT, &w, 0);
        if (w.iKnotEnd == -1) w.iKnotEnd = n / 3 + 1;
        // A knot is every third vertex, so a pause at knot 2 holds vertex 6. The product is taken
        // in 64 bits so that a large knot number cannot overflow int.
        position = w.bPaused ? GetPathVertex(V, n, 3LL * w.iKnotStart) : GetPathPosition(w.iKnotStart, w.iKnotEnd, w.fTime, w.fLength);
    }
    q->vectPosition = position;
}

// ---- CarAIWaypoint -----------------------------------------------------------------------------

DWORD CarAIWaypoint::MessageHandler(_tagMESSAGE* m) {
    switch (m->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(m->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(m->pParam)); break;
    case MSG_QUERYWAYPOINT:
        if (m->pParam) OnQueryWaypoint(static_cast<_tagQUERYWAYPOINT*>(m->pParam));
        break;
    // Widened through s64, so a negative flags value keeps its sign bits in the DWORD.
    case MSG_WAYPOINTFLAGS: return static_cast<DWORD>(static_cast<s64>(m_iFlags));
    case MSG_NEXTWAYPOINT: return reinterpret_cast<DWORD>(m_hNextWaypoint);
    default: break;
    }
    return CBaseObject::MessageHandler(m);
}

void CarAIWaypoint::OnReadProperties(IPropStreamIn* in) {
    if (!in) return;
    in->ReadPropActorRef("pNextWaypoint", m_hNextWaypoint);
    in->ReadPropInt("pControlFlags", m_iFlags);
}
