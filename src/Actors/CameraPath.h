// CCameraPath and CCameraWaypoint: the designed lines that mission cameras travel. A path answers
// the position query (message 48) at a time, either spreading its total time evenly over its
// Bezier segments or handing the time down a chain of waypoints (message 49), each of which holds
// the camera at its knot for a pause and then carries it to the next knot. The path block lives in
// the mission image and is checked when the mission loads (CameraPathCheckBlock).
#pragma once

#include "Actors/PathQuery.h"
#include "Mission/BaseObject.h"

class IPropStreamIn;

// The camera path block: {i32 vertex count n = 3K + 1, 12 bytes not read}, then n vertices.
struct _tagCAMERAPATHDATA {
    s32 nVertices;
    u8 reserved[12];
};
static_assert(sizeof(_tagCAMERAPATHDATA) == 16);

// Whether a camera path's creation data of uSize bytes holds a whole path: at least the 16-byte
// head, a vertex count of 3K + 1 and every vertex inside the data. *ppszWhy says what is wrong.
// The mission's check, the path fuzz target and the path itself all rely on this.
BOOL CameraPathCheckBlock(const u8* pData, u64 uSize, const char** ppszWhy);

class CCameraPath : public CBaseObject {
    DECLARE_CREATECLASS(CCameraPath)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    void OnQueryPosition(_tagQUERYPOS* pQuery) override;

    virtual void OnDestroy() {}
    virtual void OnInitialUpdate() {}
    virtual void OnNotifyPathEnd(HOBJECT hNotify) { m_hNotify = hNotify; }
    virtual void OnCreate(_tagCREATESTRUCT* pCreate);
    virtual void OnReadProperties(IPropStreamIn* pStream);

    MAv3 GetPathPosition(int iKnotStart, int iKnotEnd, float t, float tTotal) const;
    int GetVertexCount() const;
    const AIVert* GetVertices() const;

    unsigned m_bLoopPath = 0;
    HOBJECT m_hNotify = nullptr;
    HOBJECT m_hFirstWaypoint = nullptr;
    HOBJECT m_hLastWaypoint = nullptr;
    int m_iLastLoop = 0;
    int m_iFirstWaypointKnot = 0;
    float m_fFirstWaypointTime = 0.0f;
    float m_fTotalPathTime = 0.0f;
    const _tagCAMERAPATHDATA* m_pPathData = nullptr;
};

class CCameraWaypoint : public CBaseObject {
    DECLARE_CREATECLASS(CCameraWaypoint)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    virtual void OnDestroy() {}
    virtual void OnInitialUpdate() {}
    virtual void OnQueryWaypoint(_tagQUERYWAYPOINT* pQuery);
    virtual void OnCreate(_tagCREATESTRUCT*) { m_hNextWaypoint = nullptr; }
    virtual void OnReadProperties(IPropStreamIn* pStream);

    // How many waypoints one query may walk: the mission's actor instances (a chain longer than
    // that has come round to a waypoint it already passed).
    static int MaxChainWalk();

    HOBJECT m_hNextWaypoint = nullptr;
    int m_iKnotIndex = 0;
    int m_iNextKnotIndex = 0;
    float m_fTime = 0.0f;
    float m_fPauseTime = 0.0f;
};
