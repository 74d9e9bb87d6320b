// The pairs of different kinds (box-cylinder, box-sphere, cylinder-sphere), sphere-sphere, and the
// line clippers.
#include "physics/model/mmPairTests.h"

#include <cmath>
#include <cstring>

namespace {

// Zero counts as positive, so a half-axis lying square to a test direction still picks a definite
// corner instead of dropping out of the sum.
float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// A point in a primitive's own frame: the transpose of its rotation applied to the offset.
MAv3 Local(const MAm4& world, const MAv3& point)
{
    const MAv3 rel = point - MAv3(world[3]);
    return MAv3(MAv3(world[0]).dot(rel), MAv3(world[1]).dot(rel), MAv3(world[2]).dot(rel));
}

// Takes a direction from the primitive's frame to world without translation. It undoes
// LocalDirection as long as the three rows are orthonormal.
MAv3 Rotate(const MAm4& world, const MAv3& v)
{
    return MAv3(world[0]) * v[0] + MAv3(world[1]) * v[1] + MAv3(world[2]) * v[2];
}

MAv3 LocalDirection(const MAm4& world, const MAv3& v)
{
    return MAv3(MAv3(world[0]).dot(v), MAv3(world[1]).dot(v), MAv3(world[2]).dot(v));
}

// The normal must be unit length and point from the sphere towards the other solid. The sphere's
// deepest point is then its centre moved by r along the normal, and it serves as the contact point
// on both sides.
int SphereContact(PHclosestPoints* out, const MAv3& centre, float r, const MAv3& normal, float depth)
{
    out->count = 1;
    out->depth = depth;
    out->normal = normal;
    out->normal[3] = 0.0f;
    out->pointA = centre + normal * r;
    out->pointB = out->pointA;
    return 1;
}

} // namespace

int GetSpherePenetration(PHprimitive* a, PHprimitive* b, MAm4* worldA, MAm4* worldB, PHclosestPoints* out)
{
    const float ra = a->dimensions[0], rb = b->dimensions[0];
    const MAv3 ca((*worldA)[3]), cb((*worldB)[3]);
    const MAv3 d = ca - cb;
    const float lengthSq = d.dot(d);
    const float length = std::sqrt(lengthSq);
    // Radii 1 and 1 with centres 1.5 apart give a depth of 0.5. Spheres that just touch have depth
    // 0 and count as apart; depth is written even then, but the normal and points are not.
    out->depth = ra + rb - length;
    if (out->depth <= 0.0f) {
        out->count = 0;
        return 0;
    }
    // Coincident centres have no direction between them: push along +y.
    out->normal = lengthSq < 1e-12f ? MAv3(0.0f, 1.0f, 0.0f) : d / length;
    out->count = 1;
    out->pointA = ca - out->normal * ra;
    out->pointB = cb + out->normal * rb;
    return 1;
}

int GetBoxSpherePenetration(PHprimitive* a, PHprimitive* b, MAm4* worldA, MAm4* worldB, PHclosestPoints* out)
{
    const MAv3& h = a->dimensions;
    const float r = b->dimensions[0];
    const MAv3 centre((*worldB)[3]);
    const MAv3 c = Local(*worldA, centre);
    float s[3], av[3], e[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = c[k] >= 0.0f ? 1.0f : -1.0f;
        av[k] = std::fabs(c[k]);
        // A value of zero or less means the centre lies within the box's slab on that axis. How
        // many axes lie outside decides whether the nearest feature is a face, an edge or a
        // corner.
        e[k] = av[k] - h[k];
    }
    int face = -1, edge = -1; // an edge along axis `edge`; neither means a corner
    if (e[1] <= 0.0f && e[2] <= 0.0f)
        face = 0;
    else if (e[1] <= 0.0f) {
        if (e[0] <= 0.0f)
            face = 2;
        else
            edge = 1;
    } else if (e[2] <= 0.0f) {
        if (e[0] <= 0.0f)
            face = 1;
        else
            edge = 2;
    } else if (e[0] <= 0.0f) {
        edge = 0;
    }
    out->count = 0;
    if (face >= 0) {
        // With half sizes of 1, r = 1 and a local centre of (1.5, 0.2, 0.3), only x is outside, so
        // face 0 is chosen and the depth is 1 + 1 - 1.5 = 0.5.
        const float depth = h[face] + r - av[face];
        if (depth <= 0.0f)
            return 0;
        return SphereContact(out, centre, r, MAv3((*worldA)[face]) * -s[face], depth);
    }
    MAv3 p;
    for (int k = 0; k < 3; ++k)
        p[k] = s[k] * h[k];
    // The nearest point on an edge shares the centre's coordinate along it. For half sizes of 1
    // and a centre at (1.3, 1.4, 0.2) it is (1, 1, 0.2), at distance 0.5, so a sphere of radius 1
    // is 0.5 deep.
    if (edge >= 0)
        p[edge] = c[edge];
    const MAv3 v = p - c;
    const float length = v.length();
    if (length < 1e-5f)
        return 0;
    const float depth = r - length;
    if (depth <= 0.0f)
        return 0;
    return SphereContact(out, centre, r, Rotate(*worldA, v / length), depth);
}

int GetCylinderSpherePenetration(PHprimitive* a, PHprimitive* b, MAm4* worldA, MAm4* worldB, PHclosestPoints* out)
{
    const float R = a->dimensions[0], H = a->dimensions[1];
    const float r = b->dimensions[0];
    const MAv3 centre((*worldB)[3]);
    const MAv3 c = Local(*worldA, centre);
    const float s = c[1] >= 0.0f ? 1.0f : -1.0f;
    const float rhoSq = c[0] * c[0] + c[2] * c[2];
    const float capDepth = H + r - std::fabs(c[1]);
    const MAv3 capNormal = MAv3((*worldA)[1]) * -s;
    out->count = 0;
    if (std::fabs(c[1]) <= H) {
        // Close to the axis there is no usable radial direction to divide out, so the cap normal
        // is taken. The cap depth is at least r while the centre is between the caps, so it needs
        // no sign test here.
        if (rhoSq <= 1e-5f)
            return SphereContact(out, centre, r, capNormal, capDepth);
        const float rho = std::sqrt(rhoSq);
        const float sideDepth = R + r - rho;
        if (sideDepth <= 0.0f)
            return 0;
        // The shallower way out wins, and a tie goes to the side.
        if (capDepth < sideDepth)
            return SphereContact(out, centre, r, capNormal, capDepth);
        return SphereContact(out, centre, r, Rotate(*worldA, MAv3(-c[0] / rho, 0.0f, -c[2] / rho)), sideDepth);
    }
    if (std::sqrt(rhoSq) < R && capDepth > 0.0f)
        return SphereContact(out, centre, r, capNormal, capDepth);
    return 0;
}

namespace {

// Holds the pair in both frames: the face-axis check works in world space, the others in the
// cylinder's frame, where its axis is y and its centre the origin. Each check returns 0 when its
// axis separates the solids and 1 otherwise, including when the axis is degenerate and tells
// nothing.
struct BoxCylinder {
    BoxInfo box;
    CylinderInfo cyl;
    MAm4 cylWorld;
    MAv3 b;       // box centre in the cylinder frame
    MAv3 e[3];    // box axes in the cylinder frame
    MAv3 v[3];    // box half-axis vectors in the cylinder frame
};

// a: the box's face axes, in world.
int BoxAxisCheck(const BoxCylinder& s, int i, BoxPenetration* out)
{
    const MAv3 between = s.cyl.centre - s.box.centre;
    // Turned to point from box to cylinder, so that its negative, stored as the normal, points
    // from the cylinder to the box as the other checks' normals do.
    MAv3 u = s.box.axes[i];
    if (u.dot(between) < 0.0f)
        u = -u;
    const float delta = std::fabs(between.dot(u));
    const float along = s.cyl.halfAxis.dot(u);
    // Starts at the centre of the cap facing the box; subtracting the radial part below moves it
    // to the rim point that reaches deepest.
    MAv3 p = s.cyl.centre - s.cyl.halfAxis * Sign(along);
    const float k = std::fabs(along);
    float rw = 0.0f;
    const float cosine = u.dot(s.cyl.axis);
    // When the cylinder stands along u its cap is flat against the face, and the radial vector
    // would be a zero vector to normalise. The radius then adds no reach.
    if (1.0f - std::fabs(cosine) > 1e-5f) {
        const MAv3 w = (u - s.cyl.axis * cosine).getNormal() * s.cyl.radius;
        p -= w;
        rw = std::fabs(w.dot(u));
    }
    // Reach of both solids minus the distance of the centres. A face at 1, a cylinder standing
    // along u with half height 2 and centres 2.5 apart overlap by 1 + 2 - 2.5 = 0.5.
    const float overlap = s.box.half[i] + k + rw - delta;
    if (overlap < 0.0f)
        return 0;
    if (overlap < out->depth) {
        out->depth = overlap;
        out->found = 1;
        out->normal = -u;
        out->pointA = p;
        out->pointB = p;
        out->cylinderFrame = 0;
    }
    return 1;
}

// b: the radial direction towards the box.
int RadialCheck(const BoxCylinder& s, BoxPenetration* out)
{
    const MAv3 q(s.b[0], 0.0f, s.b[2]);
    // A box centred on the axis gives no radial direction, so this check neither separates nor
    // records.
    if (std::fabs(q[0]) < 1e-5f && std::fabs(q[2]) < 1e-5f)
        return 1;
    const float qLength = q.length();
    const MAv3 w = q / qLength;
    float overlap = s.cyl.radius - qLength;
    MAv3 corner = s.b;
    for (int i = 0; i < 3; ++i) {
        const float d = s.v[i].dot(w);
        overlap += std::fabs(d);
        // Stepping against each projection ends at the corner nearest the cylinder along w.
        corner -= s.v[i] * Sign(d);
    }
    if (overlap < 0.0f)
        return 0;
    const float rSq = corner[0] * corner[0] + corner[2] * corner[2];
    // The projected overlap only decides separation; the recorded depth comes from the corner
    // itself and only if it lies inside the radius. At radius 2, a corner at x 1.2, z 0.9 is 1.5
    // from the axis, so 0.5 deep with normal (0.8, 0, 0.6).
    if (rSq < s.cyl.radius * s.cyl.radius && rSq > 1e-12f) {
        const float depth = s.cyl.radius - std::sqrt(rSq);
        if (depth < out->depth) {
            out->depth = depth;
            out->found = 1;
            out->pointA = corner;
            out->pointB = corner;
            out->normal = MAv3(corner[0], 0.0f, corner[2]).getNormal();
            out->cylinderFrame = 1;
        }
    }
    return 1;
}

// c: the cylinder's axis.
int AxisCheck(const BoxCylinder& s, BoxPenetration* out)
{
    const float sigma = s.b[1] >= 0.0f ? 1.0f : -1.0f;
    // Sums first, then the distance: ties with the box's own face check stay exact ties.
    float overlap = s.cyl.halfHeight;
    MAv3 corner = s.b;
    for (int i = 0; i < 3; ++i) {
        overlap += std::fabs(s.v[i][1]);
        corner -= s.v[i] * (sigma * Sign(s.v[i][1]));
    }
    overlap -= std::fabs(s.b[1]);
    if (overlap < 0.0f)
        return 0;
    // The strict comparison leaves an exact tie with the earlier checks, so a box face keeps its
    // contact.
    if (overlap < out->depth) {
        out->depth = overlap;
        out->found = 1;
        out->pointA = corner;
        out->pointB = corner;
        out->normal = MAv3(0.0f, sigma, 0.0f);
        out->cylinderFrame = 1;
    }
    return 1;
}

// d: across a box edge, in the plane of the edge and the cylinder's axis.
int RimEdgeCheck(const BoxCylinder& s, int i, BoxPenetration* out)
{
    const MAv3 y(0.0f, 1.0f, 0.0f);
    // An edge parallel to the cylinder's axis spans no plane with it, so there is no direction to
    // test.
    const MAv3 c1 = y.cross(s.e[i]);
    if (c1.dot(c1) < 1e-10f)
        return 1;
    MAv3 n = c1.cross(s.e[i]).getNormal();
    if (n.dot(s.b) < 0.0f)
        n = -n;
    // The horizontal direction within that plane, scaled to the radius. With the half height it
    // gives the rim point furthest along n, the one that goes deepest into the box.
    const MAv3 t = y.cross(c1).getNormal() * s.cyl.radius;
    const float tn = t.dot(n), yn = n[1];
    const MAv3 p = t * Sign(tn) + y * (s.cyl.halfHeight * Sign(yn));
    float overlap = std::fabs(tn) + std::fabs(s.cyl.halfHeight * yn);
    // Edge i is perpendicular to n and has no reach along it, so only the other two half-axes
    // count.
    for (int j = 0; j < 3; ++j)
        if (j != i)
            overlap += std::fabs(s.v[j].dot(n));
    overlap -= std::fabs(n.dot(s.b));
    if (overlap < 0.0f)
        return 0;
    if (overlap > 0.0f && overlap < out->depth) {
        out->depth = overlap;
        out->found = 1;
        out->pointA = p;
        out->pointB = p;
        out->normal = n;
        out->cylinderFrame = 1;
    }
    return 1;
}

// e: a box edge against the cylinder's side.
int SideEdgeCheck(const BoxCylinder& s, int i, BoxPenetration* out)
{
    const MAv3& e = s.e[i];
    if (std::fabs(e[(i + 1) % 3]) < 1e-5f && std::fabs(e[(i + 2) % 3]) < 1e-5f)
        return 1;
    const MAv3 y(0.0f, 1.0f, 0.0f);
    const MAv3 c = y.cross(e);
    if (c.dot(c) < 1e-10f)
        return 1;
    // Perpendicular to both the edge and the cylinder's axis, so it is horizontal and the cylinder
    // reaches exactly its radius along it.
    MAv3 n = c.getNormal();
    if (n.dot(s.b) < 0.0f)
        n = -n;
    float overlap = s.cyl.radius - std::fabs(n.dot(s.b));
    MAv3 mid = s.b;
    for (int j = 0; j < 3; ++j)
        if (j != i) {
            const float d = s.v[j].dot(n);
            overlap += std::fabs(d);
            mid -= s.v[j] * Sign(d);
        }
    if (overlap < 0.0f)
        return 0;
    if (overlap > 0.0f && overlap < out->depth) {
        out->depth = overlap;
        out->found = 1;
        out->normal = n;
        // Records two segments rather than one point: the box edge nearest the cylinder, and the
        // line down the cylinder's side that faces it. The caller finds the contact points between
        // them.
        out->edgeA[0] = mid - s.v[i];
        out->edgeA[1] = mid + s.v[i];
        const MAv3 side = n * s.cyl.radius;
        out->edgeB[0] = side + y * s.cyl.halfHeight;
        out->edgeB[1] = side - y * s.cyl.halfHeight;
        out->pointA = mid;
        out->pointB = side;
    }
    return 1;
}

} // namespace

int GetBoxCylinderPenetration(PHprimitive* a, PHprimitive* b, MAm4* worldA, MAm4* worldB, PHclosestPoints* out)
{
    BoxCylinder s;
    mmBoxInfoFrom(&s.box, *worldA, a->dimensions);
    for (int i = 0; i < 3; ++i)
        s.box.scaled[i] = s.box.axes[i] * s.box.half[i];
    mmCylinderInfoFrom(&s.cyl, *worldB, b->dimensions);
    s.cylWorld = *worldB;
    s.b = Local(*worldB, s.box.centre);
    for (int i = 0; i < 3; ++i) {
        s.e[i] = LocalDirection(*worldB, s.box.axes[i]);
        s.v[i] = s.e[i] * s.box.half[i];
    }
    out->count = 0;
    BoxPenetration best;
    std::memset(static_cast<void*>(&best), 0, sizeof best);
    // A start value larger than expected overlaps, so the first usable axis replaces it; found
    // tells whether that happened.
    best.depth = 1000000.0f;
    for (int i = 0; i < 3; ++i)
        if (!BoxAxisCheck(s, i, &best))
            return 0;
    if (!RadialCheck(s, &best) || !AxisCheck(s, &best))
        return 0;
    for (int i = 0; i < 3; ++i)
        if (!RimEdgeCheck(s, i, &best))
            return 0;
    BoxPenetration edges;
    std::memset(static_cast<void*>(&edges), 0, sizeof edges);
    // Seeding with the best depth so far means a side-edge contact is recorded only when it is
    // shallower. The separate record keeps the earlier result intact until found shows that an
    // edge has won.
    edges.depth = best.found ? best.depth : 1000000.0f;
    for (int i = 0; i < 3; ++i)
        if (!SideEdgeCheck(s, i, &edges))
            return 0;
    if (edges.found) {
        best.normal = edges.normal;
        best.edge = 1;
        best.found = 1;
        GetClosestPointsBetweenEdges(&best, &edges);
        // The previous winner may have been a box face in world space, so the frame flag has to
        // follow the edge data.
        best.cylinderFrame = 1;
    }
    if (!best.found)
        return 0;
    out->count = 1;
    out->depth = best.depth;
    // Only an edge contact has two distinct points; the other checks use one point for both
    // solids.
    const MAv3 second = best.edge ? best.pointB : best.pointA;
    if (best.cylinderFrame) {
        out->normal = Rotate(*worldB, best.normal);
        out->pointA = MAv3((*worldB)[3]) + Rotate(*worldB, best.pointA);
        out->pointB = MAv3((*worldB)[3]) + Rotate(*worldB, second);
    } else {
        out->normal = best.normal;
        out->pointA = best.pointA;
        out->pointB = second;
    }
    out->normal[3] = 0.0f;
    return 1;
}

// Clips an infinite line, so the parameters may be negative. Each axis gives an interval of t and
// their intersection is kept; on a miss the outputs are left untouched.
int ClipLineToBox(MAv3* half, MAv3* origin, MAv3* direction, float* tEnter, float* tExit, MAv3* normal)
{
    bool slab = false;
    float enter = 0.0f, exit = 0.0f;
    MAv3 n(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const float o = (*origin)[i], d = (*direction)[i], h = (*half)[i];
        // Running parallel to a slab, the line is either outside it for good or not limited by it;
        // dividing by d would be meaningless.
        if (std::fabs(d) < 1e-5f) {
            if (std::fabs(o) > h)
                return 0;
            continue;
        }
        float nearT = (h - o) / d, farT = (-h - o) / d;
        if (nearT > farT) {
            const float t = nearT;
            nearT = farT;
            farT = t;
        }
        MAv3 axisNormal(0.0f, 0.0f, 0.0f);
        // The entry face looks against the direction of travel. From x = -3 along +x into a half
        // size of 1, the line enters at t = 2 through the face with normal -x and leaves at t = 4.
        axisNormal[i] = d < 0.0f ? 1.0f : -1.0f;
        if (!slab) {
            slab = true;
            enter = nearT;
            exit = farT;
            n = axisNormal;
            continue;
        }
        if (exit < nearT || farT < enter)
            return 0;
        // The line is inside only after its latest entry, so that slab supplies the normal; equal
        // entries keep the earlier axis.
        if (nearT > enter) {
            enter = nearT;
            n = axisNormal;
        }
        if (farT < exit)
            exit = farT;
    }
    *tEnter = enter;
    *tExit = exit;
    *normal = n;
    return 1;
}

int ClipLineToCylinder(MAv3* dims, MAv3* origin, MAv3* direction, float* tEnter, float* tExit, MAv3* normal)
{
    const float R = (*dims)[0], H = (*dims)[1];
    const MAv3& o = *origin;
    const MAv3& d = *direction;
    bool slab = false;
    float enter = 0.0f, exit = 0.0f;
    MAv3 n(0.0f, 0.0f, 0.0f);
    if (std::fabs(d[1]) < 1e-5f) {
        if (std::fabs(o[1]) > H)
            return 0;
    } else {
        float t1 = (H - o[1]) / d[1], t2 = (-H - o[1]) / d[1];
        if (t1 > t2) {
            const float t = t1;
            t1 = t2;
            t2 = t;
        }
        slab = true;
        enter = t1;
        exit = t2;
        n = MAv3(0.0f, d[1] < 0.0f ? 1.0f : -1.0f, 0.0f);
    }
    // Coefficients of the quadratic in t for the distance from the axis reaching R; a negative c
    // means the origin is within the radius.
    const float a = d[0] * d[0] + d[2] * d[2];
    const float b = 2.0f * (o[0] * d[0] + o[2] * d[2]);
    const float c = o[0] * o[0] + o[2] * o[2] - R * R;
    if (std::fabs(a) < 1e-5f) {
        if (c > 0.0f || !slab)
            return 0; // outside the radius, or no bound at all
    } else {
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f)
            return 0;
        const float root = std::sqrt(disc);
        // Choosing the sign so that b and the root add in magnitude avoids cancellation; the other
        // solution follows from c / q. With R = 1, origin x = -3 and direction +x: b = -6, c = 8,
        // q = 4, giving 4 and 2, swapped into order below.
        const float q = b < 0.0f ? -0.5f * (b - root) : -0.5f * (b + root);
        float nearT = q / a, farT = q != 0.0f ? c / q : nearT;
        if (nearT > farT) {
            const float t = nearT;
            nearT = farT;
            farT = t;
        }
        // The entry point lies at distance R from the axis, so dividing by R makes the normal unit
        // length.
        const MAv3 radial((o[0] + d[0] * nearT) / R, 0.0f, (o[2] + d[2] * nearT) / R);
        if (!slab) {
            enter = nearT;
            exit = farT;
            n = radial;
        } else {
            if (exit < nearT || farT < enter)
                return 0;
            // A side entry later than the cap entry means the line came in through the side;
            // otherwise the cap normal stands.
            if (nearT > enter) {
                enter = nearT;
                n = radial;
            }
            if (farT < exit)
                exit = farT;
        }
    }
    *tEnter = enter;
    *tExit = exit;
    *normal = n;
    return 1;
}

int ClipLineToSphere(MAv3*, MAv3*, MAv3*, float*, float*, MAv3*) { return 0; }
