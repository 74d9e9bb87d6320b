/*
 * Turns a time along a run of cubic Bezier segments into a point. GetPathPosition picks the
 * segment and its local parameter, then evaluates Bezier4 once per axis; times and knots it can't
 * evaluate go to GetPathVertex, which clamps the index.
 */
#include "Actors/PathQuery.h"

#include <cmath>

float Bezier4(float t, float a, float b, float c, float d) {
    const float s = 1.0f - t;
    return a * s * s * s + 3.0f * b * t * s * s + 3.0f * c * t * t * s + d * t * t * t;
}

MAv3 GetPathVertex(const AIVert* pVerts, int nVertices, long long i) {
    if (!pVerts || nVertices <= 0) return MAv3(0.0f, 0.0f, 0.0f);
    if (i < 0) i = 0;
    if (i > nVertices - 1) i = nVertices - 1;
    const AIVert& v = pVerts[i];
    return MAv3(v.x, v.y, v.z);
}

MAv3 GetPathPosition(const AIVert* pVerts, int nVertices, int iKnotStart, int iKnotEnd, float t, float tTotal) {
    const long long n = static_cast<long long>(iKnotEnd) - iKnotStart;
    // No segments or no time to share out: the run never leaves its first knot.
    if (n <= 0 || !(tTotal > 0.0f) || !std::isfinite(tTotal) || !std::isfinite(t))
        return GetPathVertex(pVerts, nVertices, 3LL * iKnotStart);
    const float segTime = tTotal / static_cast<float>(n);
    const float fSeg = (t / tTotal) * static_cast<float>(n);
    // Far outside the run the segment number need not fit an integer; there either end answers.
    if (fSeg >= static_cast<float>(n) + 1.0f) return GetPathVertex(pVerts, nVertices, nVertices - 1);
    if (fSeg <= -static_cast<float>(n) - 1.0f) return GetPathVertex(pVerts, nVertices, 0);
    // With n = 2, tTotal = 4 and t = 3, segTime is 2 and fSeg 1.5, so seg is 1 and u is 0.5. A
    // slightly negative t keeps seg 0 and gives a negative u, extending the first curve backwards.
    const long long seg = static_cast<long long>(fSeg); // toward zero
    const float u = (t - static_cast<float>(seg) * segTime) / segTime;
    const long long b = 3LL * (static_cast<long long>(iKnotStart) + seg);
    if (b < 0) return GetPathVertex(pVerts, nVertices, 0);
    // Also catches an empty path before pVerts is indexed, and t == tTotal on the path's last run,
    // where seg equals n.
    if (b + 3 > nVertices - 1) return GetPathVertex(pVerts, nVertices, nVertices - 1);
    const AIVert* V = pVerts + b;
    return MAv3(Bezier4(u, V[0].x, V[1].x, V[2].x, V[3].x), Bezier4(u, V[0].y, V[1].y, V[2].y, V[3].y),
                Bezier4(u, V[0].z, V[1].z, V[2].z, V[3].z));
}
