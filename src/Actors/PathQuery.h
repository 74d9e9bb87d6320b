// The position-by-time queries of path actors (AI routes and camera paths): a path is a chain of
// cubic Bezier segments over 3K + 1 vertices, knot k at vertex 3k. Both path classes answer their
// position queries through GetPathPosition here, so the guards against reading past the vertices
// live in one place.
#pragma once

#include "Mission/CmdTarget.h"
#include "system/Maths.h"

// One stored vertex of a route or camera path: x, y, z and an unused w.
struct AIVert {
    float x, y, z, w;
};
static_assert(sizeof(AIVert) == 16);

// Message 49: which run of segments a waypoint chain is on at fTime, and how far along it.
struct _tagQUERYWAYPOINT {
    int iKnotEnd;
    int iKnotStart;
    float fLength;
    float fTime;
    BOOL bPaused;
};

enum : DWORD { MSG_QUERYWAYPOINT = 49, MSG_NOTIFYPATHEND = 50, MSG_WAYPOINTREACHED = 257 };

float Bezier4(float t, float a, float b, float c, float d);

// The point at time t of the run of (iKnotEnd - iKnotStart) segments from knot iKnotStart that
// together take tTotal seconds, each segment the same time. A first control point at or past the
// last vertex, or a segment whose four points do not all exist, answers the last vertex; one
// before the first vertex answers vertex 0; a run of no time or no segments answers its first
// knot (clamped into the vertices). pVerts may be 0 only when nVertices is 0 (the origin).
MAv3 GetPathPosition(const AIVert* pVerts, int nVertices, int iKnotStart, int iKnotEnd, float t, float tTotal);

// Vertex i clamped into [0, nVertices - 1]; the origin without vertices.
MAv3 GetPathVertex(const AIVert* pVerts, int nVertices, long long i);
