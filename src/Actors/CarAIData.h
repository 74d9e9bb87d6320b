// CarAIData: the read-only view of a car route held in the mission image, the creation data of
// an AI path actor: {i32 version, i32 vertex count 3K + 1, i32 waypoint count, pad}, the vertices
// (knot k at vertex 3k, segment k over vertices 3k .. 3k + 3), then one {knot, due time} per
// waypoint of the path's chain. The view owns nothing; the path actor that made it owns it.
#pragma once

#include "Actors/PathQuery.h"
#include "System/Heap/HeapNew.h"
#include "system/ClassInfo.h"

struct CarAIInfo {
    s32 iVersion;
    s32 nVertices;
    s32 nWaypoints;
    s32 pad;
};
static_assert(sizeof(CarAIInfo) == 16);

struct AIWayData {
    s32 iKnot; // the knot (segment boundary) at which the waypoint lies
    float time; // seconds from the start of the route at which the car is due there
};
static_assert(sizeof(AIWayData) == 8);

// Whether uSize bytes of creation data hold a whole route: the head, a vertex count of 3K + 1,
// a waypoint count of 0 or more, every vertex and waypoint inside the data, and waypoint knots
// within 0 .. K that never run backwards (the driver reads one segment length per knot). *ppszWhy
// says what is wrong. The path, its fuzz target and kvcheck all come through here.
BOOL CarAICheckBlock(const u8* pData, u64 uSize, const char** ppszWhy);

class CarAIData {
public:
    KV_HEAP_NEW

    // The view over a block CarAICheckBlock accepted, owned by the path actor hParent.
    CarAIData(const CarAIInfo* pInfo, HOBJECT hParent);
    virtual ~CarAIData() = default;

    int GetVersion() const { return m_pAIInfo->iVersion; }
    int GetVertexCount() const { return m_pAIInfo->nVertices; }
    int GetWaypointCount() const { return m_pAIInfo->nWaypoints; }
    // The number of Bezier segments, K = (nVertices - 1) / 3.
    int GetSegmentCount() const { return (m_pAIInfo->nVertices - 1) / 3; }
    // Unchecked: callers keep i below the counts.
    const AIVert* GetVertex(int i) const { return m_pVertices + i; }
    const AIWayData* GetWaypoint(int i) const { return m_pWaypoints + i; }
    // The first waypoint of the path's chain (message 49 to the path); 0 without one.
    HOBJECT GetWaypointHandle() const;
    HOBJECT GetParent() const { return m_hParent; }

    HOBJECT m_hParent;
    const CarAIInfo* m_pAIInfo;
    const AIVert* m_pVertices;
    const AIWayData* m_pWaypoints;
};
