// Box-box and cylinder-cylinder separating-axis tests, the closest points of two edges, and the
// distance from a point to a box.
#include "physics/model/mmPairTests.h"

#include <cmath>
#include <cstring>

namespace {

float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

void Fill(PHclosestPoints* out, const BoxPenetration& p)
{
    out->normal = p.normal;
    out->normal[3] = 0.0f;
    out->count = 1;
    out->pointA = p.pointA;
    out->pointB = p.edge ? p.pointB : p.pointA;
    out->depth = p.depth;
}

void Reset(BoxPenetration* p)
{
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->depth = 1000000.0f;
}

} // namespace

void mmBoxInfoFrom(BoxInfo* out, const MAm4& world, const MAv3& half)
{
    for (int i = 0; i < 3; ++i)
        out->axes[i] = MAv3(world[i]);
    out->centre = MAv3(world[3]);
    out->half = MAv3(half[0], half[1], half[2]);
}

void mmCylinderInfoFrom(CylinderInfo* out, const MAm4& world, const MAv3& dims)
{
    out->axis = MAv3(world[1]);
    out->centre = MAv3(world[3]);
    out->radius = dims[0];
    out->halfHeight = dims[1];
    out->halfAxis = out->axis * dims[1];
}

namespace {

// The two separating-axis tests of a box pair, shared by the exported checks and CompareBoxes.
// Most axes of a pile's pairs neither separate the boxes nor beat the deepest axis so far, so
// each test first finds the depth alone and builds the contact's vertex or edge midpoints only
// for an axis that is kept: the same sums in the same order as building them on every axis.
[[gnu::always_inline]] inline int FaceAxis(const BoxInfo* p, const BoxInfo* q, int i, BoxPenetration* out, int sign)
{
    const MAv3 d = q->centre - p->centre;
    MAv3 n = p->axes[i];
    const float nd = n.dot(d);
    if (nd < 0.0f)
        n = -n;
    float depth = p->half[i] - std::fabs(nd);
    float s[3];
    for (int j = 0; j < 3; ++j) {
        s[j] = q->scaled[j].dot(n);
        depth += std::fabs(s[j]);
    }
    if (depth < 0.0f)
        return 0;
    if (depth < out->depth) {
        MAv3 vertex = q->centre;
        for (int j = 0; j < 3; ++j)
            vertex -= q->scaled[j] * Sign(s[j]);
        out->depth = depth;
        out->found = 1;
        out->pointA = vertex;
        out->normal = sign > 0 ? -n : n;
    }
    return 1;
}

// The edge axes' quick pass. Along the unnormalised axis l the same sums give D, the depth times
// |l| up to rounding, without the square root and the three divisions that make the unit axis
// (a fifth of a box pair's time). Each depth is a sum of at most five dot products of lengths
// no longer than T, the sum of the centre difference's and every scaled axis' coordinates'
// sizes, so the unit-axis depth the test computes lies within 11 units of rounding (u = 2^-24)
// times T of the exact depth, and D / |l| within 8 u T: an axis whose D clears the deepest so far
// by 64 u T, squared against |l|^2 with a relative allowance of 16 u for the rounding of that
// comparison, has a computed depth at least the deepest so far, so it neither separates the
// boxes nor is kept, and the test skips it. Returns -1 where the bound is not to be relied on
// (lengths that overflow when squared or underflow into subnormals).
float EdgeSlack(const BoxInfo* a, const BoxInfo* b)
{
    const MAv3 d = b->centre - a->centre;
    float t = std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]);
    for (int k = 0; k < 3; ++k)
        t += std::fabs(a->scaled[k][0]) + std::fabs(a->scaled[k][1]) + std::fabs(a->scaled[k][2]) +
             std::fabs(b->scaled[k][0]) + std::fabs(b->scaled[k][1]) + std::fabs(b->scaled[k][2]);
    if (!(t > 1e-20f && t < 1e15f))
        return -1.0f;
    return t * 3.8147e-6f; // 64 u
}

[[gnu::always_inline]] inline int EdgeAxis(const BoxInfo* a, const BoxInfo* b, int i, int j, BoxPenetration* out,
                                           float slack)
{
    const MAv3 l = a->axes[i].cross(b->axes[j]);
    const float lengthSq = l.dot(l);
    if (lengthSq < 1e-10f)
        return 1; // parallel edges: no axis
    const MAv3 d = b->centre - a->centre;
    if (slack >= 0.0f) {
        float D = -std::fabs(l.dot(d));
        for (int k = 0; k < 3; ++k) {
            if (k != i)
                D += std::fabs(a->scaled[k].dot(l));
            if (k != j)
                D += std::fabs(b->scaled[k].dot(l));
        }
        const float bar = out->depth * 1.000001f + slack;
        if (D >= 0.0f && D * D >= bar * bar * lengthSq)
            return 1;
    }
    MAv3 n = l / std::sqrt(lengthSq);
    // Turning n round negates every product of the dot product and so its sum, exactly: its
    // size is the same either way.
    const float nd = n.dot(d);
    if (nd < 0.0f)
        n = -n;
    float depth = -std::fabs(nd);
    float sa[3] = {}, sb[3] = {};
    for (int k = 0; k < 3; ++k) {
        if (k != i) {
            sa[k] = a->scaled[k].dot(n);
            depth += std::fabs(sa[k]);
        }
        if (k != j) {
            sb[k] = b->scaled[k].dot(n);
            depth += std::fabs(sb[k]);
        }
    }
    if (depth < 0.0f)
        return 0;
    if (depth > 0.0f && depth < out->depth) {
        MAv3 midA = a->centre, midB = b->centre;
        for (int k = 0; k < 3; ++k) {
            if (k != i)
                midA += a->scaled[k] * Sign(sa[k]);
            if (k != j)
                midB -= b->scaled[k] * Sign(sb[k]);
        }
        out->depth = depth;
        out->found = 1;
        out->normal = n;
        out->edgeA[0] = midA - a->scaled[i];
        out->edgeA[1] = midA + a->scaled[i];
        out->edgeB[0] = midB - b->scaled[j];
        out->edgeB[1] = midB + b->scaled[j];
        out->pointA = midA;
        out->pointB = midB;
    }
    return 1;
}

} // namespace

int PointFaceCheck(BoxInfo* p, BoxInfo* q, int i, BoxPenetration* out, int sign)
{
    return FaceAxis(p, q, i, out, sign);
}

// One axis on its own, always worked out in full: the reference the quick pass is held to.
int EdgeEdgeCheck(BoxInfo* a, BoxInfo* b, int i, int j, BoxPenetration* out) { return EdgeAxis(a, b, i, j, out, -1.0f); }

int GetClosestPointsBetweenEdges(BoxPenetration* out, BoxPenetration* edges)
{
    const MAv3 u = edges->edgeA[1] - edges->edgeA[0];
    const MAv3 v = edges->edgeB[1] - edges->edgeB[0];
    const MAv3 w = edges->edgeA[0] - edges->edgeB[0];
    const float uu = u.dot(u), vv = v.dot(v), uv = u.dot(v);
    int inside = 0;
    if (uu >= 1e-10f && vv >= 1e-10f) {
        const float den = uu * vv - uv * uv;
        if (std::fabs(den) >= 1e-5f) {
            const float s = (w.dot(v) * uv - w.dot(u) * vv) / den;
            const float t = (w.dot(v) + uv * s) / vv;
            if (s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f) {
                out->pointA = edges->edgeA[0] + u * s;
                out->pointB = edges->edgeB[0] + v * t;
                inside = 1;
            }
        }
    }
    if (!inside) {
        out->pointA = edges->pointA;
        out->pointB = edges->pointB;
    }
    out->depth = (out->pointA - out->pointB).length();
    return inside;
}

int CompareBoxes(BoxInfo* a, BoxInfo* b, BoxPenetration* out)
{
    Reset(out);
    for (int i = 0; i < 3; ++i)
        if (!FaceAxis(a, b, i, out, +1))
            return 0;
    for (int i = 0; i < 3; ++i)
        if (!FaceAxis(b, a, i, out, -1))
            return 0;
    BoxPenetration edges;
    Reset(&edges);
    if (out->found)
        edges.depth = out->depth;
    // Each axis named by constants: inlined whole, each test loses its loops and their branches.
    const float slack = EdgeSlack(a, b);
    if (!EdgeAxis(a, b, 0, 0, &edges, slack) || !EdgeAxis(a, b, 0, 1, &edges, slack) ||
        !EdgeAxis(a, b, 0, 2, &edges, slack) || !EdgeAxis(a, b, 1, 0, &edges, slack) ||
        !EdgeAxis(a, b, 1, 1, &edges, slack) || !EdgeAxis(a, b, 1, 2, &edges, slack) ||
        !EdgeAxis(a, b, 2, 0, &edges, slack) || !EdgeAxis(a, b, 2, 1, &edges, slack) ||
        !EdgeAxis(a, b, 2, 2, &edges, slack))
        return 0;
    if (edges.found) {
        out->edge = 1;
        out->normal = -edges.normal;
        out->found = 1;
        GetClosestPointsBetweenEdges(out, &edges);
    }
    return out->found;
}

int mmBoxBoxPenetration(const MAm4& worldA, const MAv3& halfA, const MAm4& worldB, const MAv3& halfB, PHclosestPoints* out)
{
    BoxInfo a, b;
    mmBoxInfoFrom(&a, worldA, halfA);
    mmBoxInfoFrom(&b, worldB, halfB);
    for (int i = 0; i < 3; ++i) {
        a.scaled[i] = a.axes[i] * a.half[i];
        b.scaled[i] = b.axes[i] * b.half[i];
    }
    BoxPenetration p;
    if (!CompareBoxes(&a, &b, &p)) {
        out->count = 0;
        return 0;
    }
    Fill(out, p);
    return 1;
}

int GetBoxPenetration(PHclosestPoints* out)
{
    const MMpairScratch* s = gModelScratchpadAddress;
    return mmBoxBoxPenetration(s->worldA, s->dimsA, s->worldB, s->dimsB, out);
}

int EdgeEdgeCheck(CylinderInfo* a, CylinderInfo* b, BoxPenetration* out)
{
    const MAv3 d = b->centre - a->centre;
    const MAv3 l = a->halfAxis.cross(b->halfAxis);
    const float lengthSq = l.dot(l);
    if (lengthSq < 1e-10f) {
        // Parallel axes: apart exactly when the axis lines are at least rA + rB apart.
        const MAv3 across = d - a->axis * d.dot(a->axis);
        return across.length() >= a->radius + b->radius ? 0 : 1;
    }
    MAv3 n = l / std::sqrt(lengthSq);
    if (n.dot(d) < 0.0f)
        n = -n;
    const float depth = a->radius + b->radius - std::fabs(d.dot(n));
    if (depth < 0.0f)
        return 0;
    if (depth < out->depth) {
        out->depth = depth;
        out->edge = 1;
        out->found = 1;
        out->normal = n;
        const MAv3 ca = a->centre + n * a->radius, cb = b->centre - n * b->radius;
        out->edgeA[0] = ca - a->halfAxis;
        out->edgeA[1] = ca + a->halfAxis;
        out->edgeB[0] = cb - b->halfAxis;
        out->edgeB[1] = cb + b->halfAxis;
        out->pointA = ca;
        out->pointB = cb;
    }
    return 1;
}

namespace {

// The rim direction of q for a direction n (P towards Q): the unit part of n across q's axis, or,
// when n runs along q's axis, the unit part of d across it; zero when neither exists.
MAv3 RimDirection(const CylinderInfo* q, const MAv3& n, const MAv3& d, float dLimit)
{
    const float along = n.dot(q->axis);
    if (1.0f - std::fabs(along) > 1e-5f)
        return (n - q->axis * along).getNormal();
    const MAv3 across = d - q->axis * d.dot(q->axis);
    if (across.dot(across) < dLimit)
        return MAv3(0.0f, 0.0f, 0.0f);
    return across.getNormal();
}

} // namespace

int PointFaceCheck1(CylinderInfo* p, CylinderInfo* q, BoxPenetration* out, int sign)
{
    const MAv3 d = q->centre - p->centre;
    MAv3 n = p->axis;
    if (n.dot(d) < 0.0f)
        n = -n;
    const MAv3 rim = RimDirection(q, n, d, 1e-5f) * q->radius;
    const float h = q->halfAxis.dot(n);
    const float depth = p->halfHeight - std::fabs(n.dot(d)) + std::fabs(h) + std::fabs(n.dot(rim));
    if (depth < 0.0f)
        return 0;
    if (depth < out->depth) {
        out->depth = depth;
        out->normal = sign > 0 ? -n : n;
        out->found = 1;
        out->edge = 0;
        out->pointA = q->centre - q->halfAxis * Sign(h) - rim;
    }
    return 1;
}

int PointFaceCheck2(CylinderInfo* p, CylinderInfo* q, BoxPenetration* out, int sign)
{
    const MAv3 d = q->centre - p->centre;
    const MAv3 across = d - p->axis * d.dot(p->axis);
    if (across.dot(across) < 1e-10f)
        return 1; // no radial direction
    const MAv3 n = across.getNormal();
    const MAv3 qAcross = d - q->axis * d.dot(q->axis);
    const MAv3 rim = qAcross.dot(qAcross) < 1e-10f ? MAv3(0.0f, 0.0f, 0.0f) : qAcross.getNormal() * q->radius;
    const float h = q->halfAxis.dot(n);
    const float depth = p->radius - std::fabs(n.dot(d)) + std::fabs(h) + std::fabs(n.dot(rim));
    if (depth < 0.0f)
        return 0;
    const MAv3 point = q->centre - q->halfAxis * Sign(h) - rim;
    const MAv3 rel = point - p->centre;
    const MAv3 radial = rel - p->axis * rel.dot(p->axis);
    if (radial.length() > p->radius)
        return 1;
    // The overlap along n is recorded, so deeper always means more interpenetrated.
    if (depth < out->depth) {
        out->depth = depth;
        out->normal = sign > 0 ? -n : n;
        out->found = 1;
        out->edge = 0;
        out->pointA = point;
    }
    return 1;
}

int CompareCylinders(CylinderInfo* a, CylinderInfo* b, BoxPenetration* out)
{
    Reset(out);
    if (!EdgeEdgeCheck(a, b, out) || !PointFaceCheck1(a, b, out, +1) || !PointFaceCheck1(b, a, out, -1) ||
        !PointFaceCheck2(a, b, out, +1) || !PointFaceCheck2(b, a, out, -1))
        return 0;
    if (out->edge) {
        out->normal = -out->normal;
        BoxPenetration edges = *out;
        return GetClosestPointsBetweenEdges(out, &edges);
    }
    return out->found;
}

int GetCylinderPenetration(PHprimitive* pa, PHprimitive* pb, MAm4* worldA, MAm4* worldB, PHclosestPoints* out)
{
    CylinderInfo a, b;
    mmCylinderInfoFrom(&a, *worldA, pa->dimensions);
    mmCylinderInfoFrom(&b, *worldB, pb->dimensions);
    BoxPenetration p;
    if (!CompareCylinders(&a, &b, &p)) {
        out->count = 0;
        return 0;
    }
    Fill(out, p);
    return 1;
}

void GetShortestDistanceToBox(PHprimitive* box, MAm4* world, MAv3* point, PHclosestPoints* out)
{
    const MAv3 axes[3] = {MAv3((*world)[0]), MAv3((*world)[1]), MAv3((*world)[2])};
    const MAv3 rel = *point - MAv3((*world)[3]);
    const MAv3& h = box->dimensions;
    float p[3];
    bool inside[3];
    int outsideCount = 0;
    for (int k = 0; k < 3; ++k) {
        p[k] = axes[k].dot(rel);
        inside[k] = std::fabs(p[k]) <= h[k];
        if (!inside[k])
            ++outsideCount;
    }
    if (outsideCount == 0) {
        // Inside: the nearest face, the one whose plane is closest.
        int k = 0;
        for (int j = 1; j < 3; ++j)
            if (std::fabs(p[j]) - h[j] > std::fabs(p[k]) - h[k])
                k = j;
        out->normal = axes[k] * Sign(p[k]);
        out->depth = std::fabs(p[k]) - h[k];
        return;
    }
    if (outsideCount == 1) {
        for (int k = 0; k < 3; ++k)
            if (!inside[k]) {
                out->normal = axes[k] * Sign(p[k]);
                out->depth = std::fabs(p[k]) - h[k];
            }
        return;
    }
    // Nearest edge (inside on one axis) or corner (on none): the box point with every outside
    // coordinate clamped to its face.
    MAv3 local;
    for (int k = 0; k < 3; ++k)
        local[k] = inside[k] ? p[k] : h[k] * Sign(p[k]);
    const MAv3 nearest = MAv3((*world)[3]) + axes[0] * local[0] + axes[1] * local[1] + axes[2] * local[2];
    const MAv3 d = *point - nearest;
    out->depth = d.length();
    out->normal = out->depth > 0.0f ? d / out->depth : MAv3(0.0f, 1.0f, 0.0f);
}
