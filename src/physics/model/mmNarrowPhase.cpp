/*
 * Finds the contact between two objects and answers line, bounds and distance queries against one
 * model. For a contact, each primitive is placed in a shared working record, a table picks the
 * test for the two shapes, and the deepest result is copied to a static record handed to the
 * caller. Placement must come before dispatch, because the dispatcher takes shapes and transforms
 * from the working record. As these records are static, calls must not overlap, and a caller that
 * needs a result for longer must copy it.
 */
#include "physics/model/mmNarrowPhase.h"

#include "physics/model/mmPairTests.h"
#include "physics/objects/obObject.h"

#include <cmath>
#include <cstring>

namespace {

MMpairScratch g_scratch;
PHclosestPoints g_contact;
// Kept apart from g_contact so that a distance query leaves the last contact intact.
PHclosestPoints g_distances[MM_POINT_DISTANCES];

typedef int (*PairTest)(PHprimitive*, PHprimitive*, MAm4*, MAm4*, PHclosestPoints*);

// Adapts the box test to the table's signature; it drops the arguments because that test takes its
// boxes from the working record.
int BoxBox(PHprimitive*, PHprimitive*, MAm4*, MAm4*, PHclosestPoints* out) { return GetBoxPenetration(out); }

struct Entry {
    PairTest test;
    bool swapped;
};

// Row is A's type, column B's, so the order must match MM_BOX, MM_CYLINDER, MM_SPHERE. A swapped
// entry reuses the mirrored pair's test: cylinder against box runs the box-cylinder test with the
// box first.
const Entry kDispatch[3][3] = {
    {{BoxBox, false}, {GetBoxCylinderPenetration, false}, {GetBoxSpherePenetration, false}},
    {{GetBoxCylinderPenetration, true}, {GetCylinderPenetration, false}, {GetCylinderSpherePenetration, false}},
    {{GetBoxSpherePenetration, true}, {GetCylinderSpherePenetration, true}, {GetSpherePenetration, false}},
};

// A dynamic object's position comes from its dynamics state, other kinds' from the translation of
// their matrix. The cast relies on kind being right.
MAv3 Position(PHbaseObj* o)
{
    if (o->kind == OB_KIND_DYNAMIC)
        return reinterpret_cast<OBobject*>(o)->dynamics.position;
    return MAv3(o->toWorld[3]);
}

// Fills one side of the working record and leaves the other alone, so A can stay placed while B's
// primitives change.
void Place(PHbaseObj* o, PHprimitive* p, bool first)
{
    MMpairScratch* s = &g_scratch;
    if (first) {
        s->worldA = mmPrimitiveToWorld(o->toWorld, p);
        s->dimsA = p->dimensions;
        s->typeA = mmPrimitiveType(p);
    } else {
        s->worldB = mmPrimitiveToWorld(o->toWorld, p);
        s->dimsB = p->dimensions;
        s->typeB = mmPrimitiveType(p);
    }
}

void SetMaterials(PHclosestPoints* c, PHprimitive* a, PHprimitive* b)
{
    c->materialA = phCMPrimitiveGetMaterial(a);
    c->materialB = phCMPrimitiveGetMaterial(b);
}

// Exchanges only what Place writes; object transforms, positions and the contact records stay put.
// A second call undoes the first.
void SwapScratch(MMpairScratch* s)
{
    const MAm4 w = s->worldA;
    s->worldA = s->worldB;
    s->worldB = w;
    const MAv3 d = s->dimsA;
    s->dimsA = s->dimsB;
    s->dimsB = d;
    const int t = s->typeA;
    s->typeA = s->typeB;
    s->typeB = t;
}

void ClearContact(PHclosestPoints* c)
{
    std::memset(static_cast<void*>(c), 0, sizeof *c);
}

} // namespace

MMpairScratch* gModelScratchpadAddress = &g_scratch;

void mmPrimitiveDetection(PHprimitive* a, PHprimitive* b, PHclosestPoints* out)
{
    MMpairScratch* s = &g_scratch;
    // An unknown type leaves out untouched, so callers clear it first and read a count of 0 as no
    // contact.
    if (s->typeA < 0 || s->typeA > 2 || s->typeB < 0 || s->typeB > 2)
        return;
    const Entry& e = kDispatch[s->typeA][s->typeB];
    if (!e.swapped) {
        e.test(a, b, &s->worldA, &s->worldB, out);
        return;
    }
    // The record is swapped along with the arguments so both agree on which shape is first. It is
    // swapped back because mmCollisionDetection places A once and reuses it for each primitive of
    // B.
    SwapScratch(s);
    e.test(b, a, &s->worldA, &s->worldB, out);
    SwapScratch(s);
    // Turns the result back to the caller's order. Materials are not exchanged, since SetMaterials
    // writes them afterwards from a and b.
    const MAv3 t = out->pointA;
    out->pointA = out->pointB;
    out->pointB = t;
    out->normal = -out->normal;
    out->normal[3] = 0.0f;
    float f = out->elasticityA;
    out->elasticityA = out->elasticityB;
    out->elasticityB = f;
    f = out->frictionA;
    out->frictionA = out->frictionB;
    out->frictionB = f;
    f = out->eTA;
    out->eTA = out->eTB;
    out->eTB = f;
}

// Returns 1 on every path; whether the objects touch is told by the count in *out.
int mmCollisionDetection(PHbaseObj* a, PHbaseObj* b, PHclosestPoints** out)
{
    MMpairScratch* s = &g_scratch;
    s->modelA = *a->model;
    s->modelB = *b->model;
    PHclosestPoints* best = &s->best;
    ClearContact(best);
    *out = &g_contact;
    const int na = phCMGetCount(a->model), nb = phCMGetCount(b->model);
    if (na == 0 || nb == 0 || (na == 1 && mmPrimitiveDisabled(phCMGetPrimitive(a->model, 0))) ||
        (nb == 1 && mmPrimitiveDisabled(phCMGetPrimitive(b->model, 0)))) {
        ClearContact(&g_contact);
        return 1;
    }
    s->toWorldA = a->toWorld;
    s->toWorldB = b->toWorld;
    s->positionA = Position(a);
    s->positionB = Position(b);
    PHprimitive* pa = phCMGetPrimitive(a->model, 0);
    PHprimitive* pb = phCMGetPrimitive(b->model, 0);
    Place(a, pa, true);
    Place(b, pb, false);
    // For a larger model this tests its bound, so a miss here ends the search without visiting the
    // other primitives.
    mmPrimitiveDetection(pa, pb, best);
    if (best->count == 0) {
        ClearContact(&g_contact);
        return 1;
    }
    if (na == 1 && nb == 1) {
        SetMaterials(best, pa, pb);
    } else {
        // Primitive 0 of a larger model was its bound; the contact comes from the real ones.
        bool tested = false;
        // A single primitive is its own real shape, while a larger model skips its bound: with na
        // 1 and nb 4 the pairs are 0-1, 0-2 and 0-3.
        for (int i = na == 1 ? 0 : 1; i < na; ++i) {
            PHprimitive* qa = phCMGetPrimitive(a->model, i);
            if (mmPrimitiveDisabled(qa))
                continue;
            Place(a, qa, true);
            for (int j = nb == 1 ? 0 : 1; j < nb; ++j) {
                PHprimitive* qb = phCMGetPrimitive(b->model, j);
                if (mmPrimitiveDisabled(qb))
                    continue;
                Place(b, qb, false);
                // best still holds the contact of the bounds, so the first real pair clears it and
                // writes there directly; later pairs go through candidate.
                if (!tested) {
                    tested = true;
                    ClearContact(best);
                    mmPrimitiveDetection(qa, qb, best);
                    if (best->count != 0)
                        SetMaterials(best, qa, qb);
                    continue;
                }
                PHclosestPoints* candidate = &s->candidate;
                ClearContact(candidate);
                mmPrimitiveDetection(qa, qb, candidate);
                // With equal depths the earlier pair stays. Materials are set after the copy,
                // which would otherwise overwrite them with the candidate's zeros.
                if (candidate->count != 0 && (best->count == 0 || candidate->depth > best->depth)) {
                    *best = *candidate;
                    SetMaterials(best, qa, qb);
                }
            }
        }
        // Every real primitive disabled: nothing touched but the bound, so nothing touches.
        if (!tested)
            best->count = 0;
    }
    g_contact = *best;
    if (g_contact.count == 0) {
        ClearContact(&g_contact);
        return 1;
    }
    // Only the position is subtracted, so the points remain along world axes.
    g_contact.pointA = g_contact.pointA - s->positionA;
    g_contact.pointB = g_contact.pointB - s->positionB;
    return 1;
}

// The line must already be in the primitive's own frame, and the normal comes back in that frame.
int mmClipLineToPrim(PHprimitive* p, MAv3* point, MAv3* direction, float* tEnter, float* tExit, MAv3* normal)
{
    switch (mmPrimitiveType(p)) {
    case MM_BOX: return ClipLineToBox(&p->dimensions, point, direction, tEnter, tExit, normal);
    case MM_CYLINDER: return ClipLineToCylinder(&p->dimensions, point, direction, tEnter, tExit, normal);
    case MM_SPHERE: return ClipLineToSphere(&p->dimensions, point, direction, tEnter, tExit, normal);
    default: return 0;
    }
}

MAv3 mmNormalOfClosestFace(PHprimitive* p, MAv3* localPoint)
{
    const MAv3& q = *localPoint;
    const MAv3& d = p->dimensions;
    switch (mmPrimitiveType(p)) {
    case MM_BOX: {
        float gap[3];
        // Takes the distance to the nearer face on each axis. A point beyond the face gets the
        // whole half-extent instead, so a negative gap cannot win. Half-extents (2, 1, 3) and
        // point (1.5, 0, -1) give gaps 0.5, 1 and 2, hence the normal (1, 0, 0).
        for (int k = 0; k < 3; ++k) {
            gap[k] = d[k] - std::fabs(q[k]);
            if (gap[k] < 0.0f)
                gap[k] = d[k];
        }
        int axis;
        // Equal gaps go to the later axis.
        if (gap[0] < gap[1])
            axis = gap[0] < gap[2] ? 0 : 2;
        else
            axis = gap[1] < gap[2] ? 1 : 2;
        MAv3 n(0.0f, 0.0f, 0.0f);
        n[axis] = q[axis] > 0.0f ? 1.0f : -1.0f;
        return n;
    }
    case MM_CYLINDER: {
        const float rho = std::sqrt(q[0] * q[0] + q[2] * q[2]);
        float radial = d[0] - rho;
        if (radial < 0.0f)
            radial = d[0];
        float axial = d[1] - std::fabs(q[1]);
        if (axial < 0.0f)
            axial = d[1];
        if (radial < axial)
            return q.getNormal();
        return MAv3(0.0f, q[1] > 0.0f ? 1.0f : -1.0f, 0.0f);
    }
    case MM_SPHERE: return q.getNormal();
    default: return MAv3(0.0f, 0.0f, 0.0f);
    }
}

// Returns where the line first enters the model, in units of direction, or length on a miss. A
// result below length means material and normal were set; on a miss they are left as they were.
float mmLineSegmentIntercept(OBobject* object, MAv3* point, MAv3* direction, float length, int* material, MAv3* normal)
{
    PHbaseObj* o = &object->head;
    const int n = phCMGetCount(o->model);
    float best = length;
    for (int i = 0; i < n; ++i) {
        PHprimitive* p = phCMGetPrimitive(o->model, i);
        const MAm4 t = mmPrimitiveToWorld(o->toWorld, p);
        const MAm3 r(t);
        const MAv3 rel = *point - MAv3(t[3]);
        MAv3 start = r.getInverse() * rel;
        MAv3 dir = r.multiplyRowV3(*direction);
        float enter = 0.0f, exit = 0.0f;
        MAv3 entryNormal(0.0f, 0.0f, 0.0f);
        const int hit = mmClipLineToPrim(p, &start, &dir, &enter, &exit, &entryNormal);
        // The clipped interval must overlap 0 to length. For length 10, 12 to 15 and -3 to -1
        // miss, while -1 to 4 touches with the start inside.
        const bool touches = hit != 0 && !(enter > length) && !(exit < 0.0f);
        // Primitive 0 is either the whole model or its bound; as a bound it can only reject, never
        // supply the hit.
        if (i == 0) {
            if (!touches)
                return length;
            if (n > 1)
                continue;
            *material = phCMPrimitiveGetMaterial(p);
            if (enter <= 0.0f) {
                *normal = r * mmNormalOfClosestFace(p, &start);
                return 0.0f;
            }
            *normal = r * entryNormal;
            return enter;
        }
        if (!touches)
            continue;
        // The start is inside, so there is no entry face; the closest face supplies the normal,
        // and no later primitive could be nearer than 0.
        if (enter < 0.0f) {
            *material = phCMPrimitiveGetMaterial(p);
            *normal = r * mmNormalOfClosestFace(p, &start);
            return 0.0f;
        }
        if (enter < best) {
            best = enter;
            *material = phCMPrimitiveGetMaterial(p);
            *normal = r * entryNormal;
        }
    }
    return best;
}

// Every primitive counts, the bound included. A model with none leaves min above max.
void mmBuildTightBounds(PHcollisionModel* model, MAv3* min, MAv3* max, MAm4* toWorld)
{
    *min = MAv3(1000000.0f, 1000000.0f, 1000000.0f);
    *max = MAv3(-1000000.0f, -1000000.0f, -1000000.0f);
    const int n = phCMGetCount(model);
    for (int i = 0; i < n; ++i) {
        PHprimitive* p = phCMGetPrimitive(model, i);
        const MAm4 t = mmPrimitiveToWorld(*toWorld, p);
        const MAv3& d = p->dimensions;
        MAv3 e;
        switch (mmPrimitiveType(p)) {
        // Round shapes are measured through their enclosing box, so a rotated one may get wider
        // bounds than its surface needs.
        case MM_CYLINDER: e = MAv3(d[0], d[1], d[0]); break;
        case MM_SPHERE: e = MAv3(d[0], d[0], d[0]); break;
        default: e = MAv3(d[0], d[1], d[2]); break;
        }
        for (int axis = 0; axis < 3; ++axis) {
            // Projects the three half-extents on one world axis. A box of (2, 1, 1) turned 90
            // degrees about z gets 1 along x and 2 along y.
            const float half = std::fabs(t[0][axis]) * e[0] + std::fabs(t[1][axis]) * e[1] + std::fabs(t[2][axis]) * e[2];
            const float c = t[3][axis];
            if (c - half < (*min)[axis])
                (*min)[axis] = c - half;
            if (c + half > (*max)[axis])
                (*max)[axis] = c + half;
        }
    }
}

float mmBoundingRadius(PHcollisionModel* model) { return model->boundingRadius; }

int mmGetShortestDistancesToPoint(OBobject* object, MAv3* point, PHclosestPoints** out)
{
    PHbaseObj* o = &object->head;
    int n = phCMGetCount(o->model);
    if (n > MM_POINT_DISTANCES)
        n = MM_POINT_DISTANCES; // the records that exist
    // Record i belongs to primitive i, so for a larger model record 0 describes its bound.
    for (int i = 0; i < n; ++i) {
        PHprimitive* p = phCMGetPrimitive(o->model, i);
        MAm4 t = mmPrimitiveToWorld(o->toWorld, p);
        GetShortestDistanceToBox(p, &t, point, &g_distances[i]);
    }
    *out = g_distances;
    return n;
}
