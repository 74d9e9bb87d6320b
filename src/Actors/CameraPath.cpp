/*
 * Turns a query time into a camera position on a Bezier path. The path works out the lap, tells a
 * registered object when it changes, then either spreads the total time over the whole curve or
 * sends the time left after the lead-in to the first waypoint. A waypoint answers from its own
 * pause and travel time, or takes them off and hands the same query struct to its successor, which
 * fills it in place. The path data is not copied, so the block given at creation must outlive the
 * path.
 */
#include "Actors/CameraPath.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"

IMPLEMENT_CREATECLASS(CCameraPath, "CBaseObject", 0)
IMPLEMENT_CREATECLASS(CCameraWaypoint, "CBaseObject", 0)

namespace {

// Integer part of a time ratio, saturated where it does not fit.
int LapOf(float ratio) {
    // NaN is unequal to itself and gives lap 0. The limits lie just inside the int range, because
    // converting a float beyond it to int is undefined in C++.
    if (!(ratio == ratio)) return 0;
    if (ratio >= 2147483520.0f) return INT_MAX;
    if (ratio <= -2147483520.0f) return INT_MIN;
    return static_cast<int>(ratio);
}

// Counts the waypoint hand-overs now nested inside one another. It is shared by all waypoints, and
// OnQueryWaypoint raises and lowers it around its send, so it must be back where it was on return.
int s_iWalkDepth = 0;

} // namespace

BOOL CameraPathCheckBlock(const u8* pData, u64 uSize, const char** ppszWhy) {
    const char* why = nullptr;
    s32 n = 0;
    // The size is tested first so that the count is never read from a block too short to hold it.
    // Seven vertices, for example, pass 7 % 3 == 1 and need 16 + 16 * 7 = 128 bytes; the 64-bit
    // product cannot wrap on a huge count.
    if (!pData || uSize < sizeof(_tagCAMERAPATHDATA))
        why = "a camera path's data is shorter than its 16-byte head";
    else if (std::memcpy(&n, pData, 4), n < 1 || n % 3 != 1)
        why = "a camera path's vertex count is not 3K + 1";
    else if (16 + 16 * static_cast<u64>(n) > uSize)
        why = "a camera path's vertices run past its data";
    if (ppszWhy) *ppszWhy = why ? why : "";
    return why ? 0 : 1;
}

// ---- CCameraPath -------------------------------------------------------------------------------

DWORD CCameraPath::MessageHandler(_tagMESSAGE* m) {
    switch (m->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(m->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(m->pParam)); break;
    case MSG_NOTIFYPATHEND: OnNotifyPathEnd(static_cast<HOBJECT>(m->pParam)); break;
    default: break;
    }
    return CBaseObject::MessageHandler(m);
}

void CCameraPath::OnCreate(_tagCREATESTRUCT* pCreate) {
    m_pPathData = pCreate ? static_cast<const _tagCAMERAPATHDATA*>(pCreate->pContext) : nullptr;
    m_hNotify = nullptr;
    m_hFirstWaypoint = nullptr;
    m_hLastWaypoint = nullptr;
    m_iLastLoop = 0;
    m_fFirstWaypointTime = 0.0f;
}

void CCameraPath::OnReadProperties(IPropStreamIn* in) {
    if (!in) return;
    in->ReadPropActorRef("pFirstWaypoint", m_hFirstWaypoint);
    in->ReadPropBool("pLoopPath", m_bLoopPath);
    in->ReadPropFloat("pTotalPathTime", m_fTotalPathTime);
    in->ReadPropInt("pFirstWaypointKnot", m_iFirstWaypointKnot);
    in->ReadPropFloat("pTimeToFirstWaypoint", m_fFirstWaypointTime);
}

int CCameraPath::GetVertexCount() const {
    if (!m_pPathData) return 0;
    s32 n;
    std::memcpy(&n, &m_pPathData->nVertices, 4);
    return n > 0 ? n : 0;
}

const AIVert* CCameraPath::GetVertices() const {
    return m_pPathData ? reinterpret_cast<const AIVert*>(m_pPathData + 1) : nullptr;
}

MAv3 CCameraPath::GetPathPosition(int iKnotStart, int iKnotEnd, float t, float tTotal) const {
    return ::GetPathPosition(GetVertices(), GetVertexCount(), iKnotStart, iKnotEnd, t, tTotal);
}

void CCameraPath::OnQueryPosition(_tagQUERYPOS* q) {
    const int n = GetVertexCount();
    float t = q->fTime;
    // A path of no time has no laps and never leaves its first vertex.
    const bool bTimed = m_fTotalPathTime > 0.0f && std::isfinite(m_fTotalPathTime);
    // With a total time of 10, t = 25 is lap 2, and a looping path goes on with t = 5. The lap is
    // counted without looping too, so the notice also goes out when a one-way path reaches its
    // end.
    const int lap = bTimed ? LapOf(t / m_fTotalPathTime) : 0;
    if (bTimed && m_bLoopPath) t = std::fmod(t, m_fTotalPathTime);
    if (lap != m_iLastLoop) {
        if (m_hNotify) ::SendMessage(m_hNotify, MSG_PATHCOMPLETE, m_hThisObject, 0);
        m_iLastLoop = lap;
    }

    MAv3 position;
    if (!bTimed) {
        position = GetPathVertex(GetVertices(), n, 0);
    } else if (!m_hFirstWaypoint) {
        // The last knot is n / 3: seven vertices make two segments, knots 0 to 2. Past the total
        // time the camera rests on the last vertex.
        position = t > m_fTotalPathTime ? GetPathVertex(GetVertices(), n, n - 1) : GetPathPosition(0, n / 3, t, m_fTotalPathTime);
    } else if (t < m_fFirstWaypointTime) {
        position = GetPathPosition(0, m_iFirstWaypointKnot, t, m_fFirstWaypointTime);
    } else {
        // A chain that does not answer leaves the camera at the first waypoint's knot.
        _tagQUERYWAYPOINT w{-1, m_iFirstWaypointKnot, 0.0f, t - m_fFirstWaypointTime, 1};
        ::SendMessage(m_hFirstWaypoint, MSG_QUERYWAYPOINT, &w, 0);
        if (w.iKnotEnd == -1) w.iKnotEnd = n / 3 + 1;
        // Knot k is vertex 3k, as two control points lie between knots. The product is 64-bit
        // because the knot index comes from mission properties and could overflow an int.
        position = w.bPaused ? GetPathVertex(GetVertices(), n, 3LL * w.iKnotStart)
                             : GetPathPosition(w.iKnotStart, w.iKnotEnd, w.fTime, w.fLength);
    }
    q->vectPosition = position;
    q->hObject = m_hThisObject;
}

// ---- CCameraWaypoint ---------------------------------------------------------------------------

DWORD CCameraWaypoint::MessageHandler(_tagMESSAGE* m) {
    switch (m->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(m->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(m->pParam)); break;
    case MSG_QUERYWAYPOINT:
        if (m->pParam) OnQueryWaypoint(static_cast<_tagQUERYWAYPOINT*>(m->pParam));
        break;
    default: break;
    }
    return CBaseObject::MessageHandler(m);
}

void CCameraWaypoint::OnReadProperties(IPropStreamIn* in) {
    if (!in) return;
    in->ReadPropInt("pKnotIndex", m_iKnotIndex);
    in->ReadPropInt("pNextKnotIndex", m_iNextKnotIndex);
    in->ReadPropFloat("pPauseTime", m_fPauseTime);
    in->ReadPropFloat("pTimeToNextWaypoint", m_fTime);
    in->ReadPropActorRef("pNextWaypoint", m_hNextWaypoint);
}

int CCameraWaypoint::MaxChainWalk() {
    const int n = CMission::GetInstance() ? CMission::GetInstance()->GetInstanceCount() : 0;
    return n > 0 ? n : CMission::MAX_ACTORS;
}

void CCameraWaypoint::OnQueryWaypoint(_tagQUERYWAYPOINT* q) {
    // Held at this knot: the answer of the last waypoint, and of one the walk cannot pass.
    q->iKnotEnd = -1;
    q->iKnotStart = m_iKnotIndex;
    q->bPaused = 1;
    q->fLength = m_fTime;
    if (!m_hNextWaypoint) {
        q->fTime = 0.0f;
        return;
    }
    // With a pause of 2 and a travel time of 3, a query at 1 is held at the knot, one at 4 is 2
    // into the travel, and one at 6 goes on to the next waypoint with 1 left.
    const float span = m_fPauseTime + m_fTime;
    if (q->fTime < span) {
        q->iKnotEnd = m_iNextKnotIndex;
        if (q->fTime >= m_fPauseTime) {
            q->bPaused = 0;
            q->fTime -= m_fPauseTime;
        }
        ::SendMessage(m_hThisObject, MSG_WAYPOINTREACHED, nullptr, 0);
        return;
    }
    q->fTime -= span;
    // A chain that comes round to itself with spans of no time would never use the time up.
    if (s_iWalkDepth >= MaxChainWalk()) return;
    ++s_iWalkDepth;
    ::SendMessage(m_hNextWaypoint, MSG_QUERYWAYPOINT, q, 0);
    --s_iWalkDepth;
}
