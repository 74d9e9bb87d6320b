// TEMPORARY: see mmStandIn.h. Replaced whole by the collision-model library.
#include "physics/model/mmStandIn.h"

#include "physics/objects/obObject.h"

#include <cmath>
#include <cstring>

namespace {

// mmCollisionDetection writes its result here and hands out the address. The next call clears the
// record, so a caller must use or copy a contact before testing another pair.
PHclosestPoints g_contact;
PHclosestPoints g_distances[100];

int Type(const PHprimitive* p) { return static_cast<int>(p->flags & 0xFFu); }
bool Disabled(const PHprimitive* p) { return (p->flags & 0x80000000u) != 0; }

MAm4 PrimitiveWorld(PHbaseObj* o, PHprimitive* p) { return o->toWorld * p->transform; }

// Contact points are measured from this position. A dynamic object answers from its dynamics state
// and any other kind from the translation of toWorld. The cast needs the PHbaseObj to be the first
// member of OBobject.
MAv3 Position(PHbaseObj* o)
{
    if (o->kind == OB_KIND_DYNAMIC)
        return reinterpret_cast<OBobject*>(o)->dynamics.position;
    return MAv3(o->toWorld[3]);
}

// Touching spheres count as a miss. With radii 1 and 2 and centres 2.5 apart, the depth is 0.5.
bool SphereSphere(const MAm4& ta, float ra, const MAm4& tb, float rb, PHclosestPoints* c)
{
    const MAv3 ca(ta[3]), cb(tb[3]);
    const MAv3 d = ca - cb;
    const float dist = d.length();
    if (dist >= ra + rb)
        return false;
    // Coincident centres give no direction and would divide by zero, so straight up is used
    // instead.
    c->normal = dist > 0.0f ? d / dist : MAv3(0.0f, 1.0f, 0.0f);
    c->depth = ra + rb - dist;
    // Each point lies on its own sphere's surface, so pointB - pointA equals normal * depth.
    c->pointA = ca - c->normal * ra;
    c->pointB = cb + c->normal * rb;
    return true;
}

// Box (A) against sphere (B); the normal points from the sphere towards the box.
bool BoxSphere(const MAm4& tb, const MAv3& half, const MAm4& ts, float r, PHclosestPoints* c)
{
    const MAv3 centre(ts[3]);
    const MAv3 origin(tb[3]);
    MAv3 axes[3] = {MAv3(tb[0]), MAv3(tb[1]), MAv3(tb[2])};
    const MAv3 rel = centre - origin;
    MAv3 local;
    // Projecting onto the box axes puts the sphere centre in box coordinates. This needs unit,
    // perpendicular axes, so the box transform must not carry any scale.
    for (int i = 0; i < 3; ++i)
        local[i] = rel.dot(axes[i]);
    MAv3 clamped = local;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        // Clamping yields the point of the box closest to the centre. If no coordinate had to be
        // clamped, the centre is inside or exactly on a face.
        if (clamped[i] > half[i]) { clamped[i] = half[i]; inside = false; }
        if (clamped[i] < -half[i]) { clamped[i] = -half[i]; inside = false; }
    }
    MAv3 closest = origin + axes[0] * clamped[0] + axes[1] * clamped[1] + axes[2] * clamped[2];
    MAv3 outward;
    float depth;
    if (inside) {
        int best = 0;
        // With the centre inside, closest and centre coincide and give no direction, so the
        // nearest face is the way out. For half-extents of 1, local (0.8, 0, 0) and r = 0.5, the
        // gap is 0.2, the depth 0.7 and outward is +x.
        float gap = half[0] - std::fabs(local[0]);
        for (int i = 1; i < 3; ++i)
            if (half[i] - std::fabs(local[i]) < gap) { gap = half[i] - std::fabs(local[i]); best = i; }
        outward = axes[best] * (local[best] >= 0.0f ? 1.0f : -1.0f);
        depth = gap + r;
        closest = centre + outward * gap;
    } else {
        const MAv3 d = centre - closest;
        const float dist = d.length();
        if (dist >= r)
            return false;
        outward = dist > 0.0f ? d / dist : MAv3(0.0f, 1.0f, 0.0f);
        depth = r - dist;
    }
    // outward runs from box to sphere, but a contact normal runs from B to A and the box is A
    // here, hence the negation.
    c->normal = -outward;
    c->depth = depth;
    c->pointA = closest;
    c->pointB = centre - outward * r;
    return true;
}

// Box against box through their world-aligned bounds: good enough for resting and floating tests
// of axis-aligned boxes until the real pair test arrives.
bool BoxBoxBounds(const MAm4& ta, const MAv3& ha, const MAm4& tb, const MAv3& hb, PHclosestPoints* c)
{
    float minA[3], maxA[3], minB[3], maxB[3];
    for (int axis = 0; axis < 3; ++axis) {
        // Half-size of the rotated box along one world axis: the sum of what each box axis
        // contributes. A box with half-extents 1 turned 45 degrees about y reaches 0.707 + 0.707 =
        // 1.414 along x, so boxes can report contact while only their bounds overlap.
        const float ea = std::fabs(ta[0][axis]) * ha[0] + std::fabs(ta[1][axis]) * ha[1] + std::fabs(ta[2][axis]) * ha[2];
        const float eb = std::fabs(tb[0][axis]) * hb[0] + std::fabs(tb[1][axis]) * hb[1] + std::fabs(tb[2][axis]) * hb[2];
        minA[axis] = ta[3][axis] - ea;
        maxA[axis] = ta[3][axis] + ea;
        minB[axis] = tb[3][axis] - eb;
        maxB[axis] = tb[3][axis] + eb;
    }
    int best = -1;
    float depth = 0.0f, sign = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float up = maxB[axis] - minA[axis];   // A pushed towards +axis
        const float down = maxA[axis] - minB[axis]; // A pushed towards -axis
        // One axis without overlap is enough to separate the bounds; touching also counts as
        // separate.
        if (up <= 0.0f || down <= 0.0f)
            return false;
        // The shorter push on the axis with the least overlap wins. If A spans 0.9 to 2.9 and B
        // spans -1 to 1, up is 0.1 and down is 3.9, so A is pushed by 0.1 towards +axis. Between
        // equal axes the earlier one is kept.
        const float d = up < down ? up : down;
        if (best < 0 || d < depth) {
            best = axis;
            depth = d;
            sign = up < down ? 1.0f : -1.0f;
        }
    }
    MAv3 n(0.0f, 0.0f, 0.0f);
    n[best] = sign;
    MAv3 mid;
    for (int axis = 0; axis < 3; ++axis) {
        // The contact is centred on the middle of the region shared by both bounds.
        const float lo = minA[axis] > minB[axis] ? minA[axis] : minB[axis];
        const float hi = maxA[axis] < maxB[axis] ? maxA[axis] : maxB[axis];
        mid[axis] = 0.5f * (lo + hi);
    }
    // The loop fills only three components; the fourth is set so that no leftover value travels
    // into the contact points.
    mid[3] = 0.0f;
    c->normal = n;
    c->depth = depth;
    // Spreading the points by half the depth each way keeps pointB - pointA equal to normal *
    // depth, as in SphereSphere.
    c->pointA = mid - n * (0.5f * depth);
    c->pointB = mid + n * (0.5f * depth);
    return true;
}

} // namespace

void mmStandInMakeBox(PHprimitive* prim, const MAv3& halfExtents, int material)
{
    std::memset(static_cast<void*>(prim), 0, sizeof *prim);
    prim->dimensions = halfExtents;
    prim->transform.setId();
    // The mask keeps the material within bits 8-15, so a larger number cannot spill into the other
    // flags. Material 3 on a box gives 0x300.
    prim->flags = static_cast<uint32_t>(MM_BOX) | (static_cast<uint32_t>(material & 0xFF) << 8);
}

void mmStandInMakeSphere(PHprimitive* prim, float radius, int material)
{
    std::memset(static_cast<void*>(prim), 0, sizeof *prim);
    prim->dimensions = MAv3(radius, 0.0f, 0.0f);
    prim->transform.setId();
    prim->flags = static_cast<uint32_t>(MM_SPHERE) | (static_cast<uint32_t>(material & 0xFF) << 8);
}

// The model keeps the pointer and not a copy, so prim must outlive it.
void mmStandInMakeModel(PHcollisionModel* model, PHprimitive* prim)
{
    model->count = 1;
    model->primitives = prim;
    // For a box this is the distance from centre to corner: half-extents (1, 2, 2) give 3. The
    // primitive's own transform is not added, which is exact for the identity the builders set.
    model->boundingRadius = Type(prim) == MM_SPHERE ? prim->dimensions[0] : prim->dimensions.length();
}

// The return value is 1 for hit and miss alike. Whether there is a contact is told by count in the
// record behind out: 1 for a hit, 0 otherwise.
int mmCollisionDetection(PHbaseObj* a, PHbaseObj* b, PHclosestPoints** out)
{
    std::memset(static_cast<void*>(&g_contact), 0, sizeof g_contact);
    *out = &g_contact;
    if (a->model->count == 0 || b->model->count == 0)
        return 1;
    PHprimitive* pa = &a->model->primitives[0];
    PHprimitive* pb = &b->model->primitives[0];
    if (Disabled(pa) || Disabled(pb))
        return 1;
    const MAm4 ta = PrimitiveWorld(a, pa), tb = PrimitiveWorld(b, pb);
    // The contact is built in a local and copied out only after a hit, so a miss leaves the shared
    // record zeroed.
    PHclosestPoints c;
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    bool hit = false;
    const int typeA = Type(pa), typeB = Type(pb);
    if (typeA == MM_BOX && typeB == MM_BOX) {
        hit = BoxBoxBounds(ta, pa->dimensions, tb, pb->dimensions, &c);
    } else if (typeA == MM_SPHERE && typeB == MM_SPHERE) {
        hit = SphereSphere(ta, pa->dimensions[0], tb, pb->dimensions[0], &c);
    } else if (typeA == MM_BOX && typeB == MM_SPHERE) {
        hit = BoxSphere(ta, pa->dimensions, tb, pb->dimensions[0], &c);
    } else if (typeA == MM_SPHERE && typeB == MM_BOX) {
        // BoxSphere expects the box first. The arguments are exchanged here, and the points and
        // normal are turned back afterwards so that they again describe a and b in the caller's
        // order.
        hit = BoxSphere(tb, pb->dimensions, ta, pa->dimensions[0], &c);
        if (hit) {
            const MAv3 t = c.pointA;
            c.pointA = c.pointB;
            c.pointB = t;
            c.normal = -c.normal;
        }
    }
    if (!hit)
        return 1;
    c.count = 1;
    c.materialA = phCMPrimitiveGetMaterial(pa);
    c.materialB = phCMPrimitiveGetMaterial(pb);
    // The pair tests work in world space; the offsets are taken last, once pointA is sure to
    // belong to a.
    c.pointA = c.pointA - Position(a);
    c.pointB = c.pointB - Position(b);
    g_contact = c;
    return 1;
}

// The bounds start inverted, so the first primitive sets both ends. An empty model leaves min
// above max.
void mmBuildTightBounds(PHcollisionModel* model, MAv3* min, MAv3* max, MAm4* toWorld)
{
    *min = MAv3(1000000.0f, 1000000.0f, 1000000.0f);
    *max = MAv3(-1000000.0f, -1000000.0f, -1000000.0f);
    for (unsigned p = 0; p < model->count; ++p) {
        PHprimitive* prim = &model->primitives[p];
        const MAm4 t = *toWorld * prim->transform;
        const MAv3 d = prim->dimensions;
        MAv3 e;
        switch (Type(prim)) {
        // A cylinder stands along its local y, with its radius in x and its half-height in y, so
        // the radius also serves for z.
        case MM_CYLINDER: e = MAv3(d[0], d[1], d[0]); break;
        case MM_SPHERE: e = MAv3(d[0], d[0], d[0]); break;
        default: e = d; break;
        }
        for (int axis = 0; axis < 3; ++axis) {
            const float half = std::fabs(t[0][axis]) * e[0] + std::fabs(t[1][axis]) * e[1] + std::fabs(t[2][axis]) * e[2];
            const float c = t[3][axis];
            if (c - half < (*min)[axis]) (*min)[axis] = c - half;
            if (c + half > (*max)[axis]) (*max)[axis] = c + half;
        }
    }
}

float mmBoundingRadius(PHcollisionModel* model) { return model->boundingRadius; }

// Clips the line against the three pairs of box faces and returns where it enters, in multiples of
// direction, so a unit direction gives a distance. A miss returns length and leaves material and
// normal untouched.
float mmLineSegmentIntercept(OBobject* object, MAv3* point, MAv3* direction, float length, int* material, MAv3* normal)
{
    PHbaseObj* o = &object->head;
    if (o->model->count == 0)
        return length;
    PHprimitive* p = &o->model->primitives[0];
    if (Type(p) != MM_BOX)
        return length; // spheres are never hit by line queries
    const MAm4 t = PrimitiveWorld(o, p);
    const MAv3 axes[3] = {MAv3(t[0]), MAv3(t[1]), MAv3(t[2])};
    const MAv3 rel = *point - MAv3(t[3]);
    float enter = -1e30f, exit = 1e30f;
    int enterAxis = 0;
    float enterSign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float s = rel.dot(axes[i]);
        const float v = direction->dot(axes[i]);
        const float h = p->dimensions[i];
        // The line runs parallel to this pair of faces. It either lies between them for its whole
        // length or misses the box, and dividing by v is not possible.
        if (v == 0.0f) {
            if (s < -h || s > h)
                return length;
            continue;
        }
        // t0 belongs to the face at -h and t1 to the one at +h. With s = 5, v = -1 and h = 1 they
        // are 6 and 4, so they are swapped: the line enters at 4 through the + face and the normal
        // sign becomes +1.
        float t0 = (-h - s) / v, t1 = (h - s) / v;
        float sign = -1.0f;
        if (t0 > t1) {
            const float tmp = t0; t0 = t1; t1 = tmp;
            sign = 1.0f;
        }
        // The line is inside the box only while it is between all three pairs, hence the latest
        // entry and the earliest exit.
        if (t0 > enter) { enter = t0; enterAxis = i; enterSign = sign; }
        if (t1 < exit) exit = t1;
    }
    // Rejects lines that pass the box, stop short of it or have it wholly behind them. An entry
    // exactly at length still counts as a hit and fills material and normal.
    if (enter > exit || enter > length || exit < 0.0f)
        return length;
    *material = phCMPrimitiveGetMaterial(p);
    if (enter <= 0.0f) {
        // Starting inside: the outward normal of the nearest face.
        int best = 0;
        float gap = 1e30f;
        for (int i = 0; i < 3; ++i) {
            const float g = p->dimensions[i] - std::fabs(rel.dot(axes[i]));
            if (g < gap) { gap = g; best = i; }
        }
        *normal = axes[best] * (rel.dot(axes[best]) > 0.0f ? 1.0f : -1.0f);
        return 0.0f;
    }
    *normal = axes[enterAxis] * enterSign;
    return enter;
}

// Both result codes are non-zero, so compare with MM_CONTACT instead of testing for truth. out is
// written only on contact.
int mmObjectToTerrainCollisionDetection(OBobject* object, PHterrainCB terrain, PHclosestPoints* out)
{
    PHbaseObj* o = &object->head;
    if (o->model->count == 0)
        return MM_NO_CONTACT;
    PHprimitive* p = &o->model->primitives[0];
    const MAm4 w = PrimitiveWorld(o, p);
    PHterrainData best;
    std::memset(static_cast<void*>(&best), 0, sizeof best);
    // Starting at zero means that only points below the ground can win.
    float depth = 0.0f;
    MAv3 deepest(0.0f, 0.0f, 0.0f);
    const MAv3 c(w[3]);
    if (Type(p) == MM_BOX) {
        const MAv3 ex = MAv3(w[0]) * p->dimensions[0], ey = MAv3(w[1]) * p->dimensions[1],
                   ez = MAv3(w[2]) * p->dimensions[2];
        // The bits of i pick the signs: i = 5 gives the corner c - ex + ey - ez.
        for (int i = 0; i < 8; ++i) {
            MAv3 corner = c + ((i & 4) ? -ex : ex) + ((i & 2) ? -ey : ey) + ((i & 1) ? -ez : ez);
            PHterrainData t;
            terrain(&corner, &t);
            const float d = t.height - corner[1];
            if (d > depth) {
                depth = d;
                deepest = corner;
                best = t;
            }
        }
    } else if (Type(p) == MM_SPHERE) {
        const float r = p->dimensions[0];
        // Three points 120 degrees apart on the sphere's horizontal circle are dropped onto the
        // ground to define a plane.
        MAv3 s[3] = {c + MAv3(r, 0.0f, 0.0f), c + MAv3(-0.5f * r, 0.0f, -0.8660254f * r),
                     c + MAv3(-0.5f * r, 0.0f, 0.8660254f * r)};
        for (MAv3& q : s) {
            PHterrainData t;
            terrain(&q, &t);
            q[1] = t.height;
        }
        // The order of the samples makes this normal point upwards; exchanging two of them would
        // turn it over and spoil the depth.
        const MAv3 n = (s[1] - s[0]).cross(s[2] - s[0]).getNormal();
        // Radius minus the height of the centre over the plane: r = 1 with the centre 0.8 above it
        // gives 0.2.
        const float d = r - n.dot(c - s[0]);
        if (d > depth) {
            depth = d;
            deepest = c - n * r;
            // The ground is sampled again under the deepest point, because the three earlier
            // samples lie elsewhere and only their heights were kept.
            terrain(&deepest, &best);
        }
    } else {
        return MM_NO_CONTACT;
    }
    if (!(depth > 0.0f))
        return MM_NO_CONTACT;
    // pointA is relative to the object, while pointB stays in world space.
    out->pointA = deepest - object->dynamics.position;
    out->pointB = MAv3(deepest[0], best.height, deepest[2]);
    out->normal = best.normal;
    out->depth = depth;
    out->count = 1;
    out->materialA = phCMPrimitiveGetMaterial(p);
    out->materialB = best.materialIndex;
    return MM_CONTACT;
}

int mmGetShortestDistancesToPoint(OBobject*, MAv3*, PHclosestPoints** out)
{
    *out = g_distances;
    return 0;
}
