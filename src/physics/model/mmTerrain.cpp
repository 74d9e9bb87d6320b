/*
 * Finds the deepest point of an object below the ground by asking the terrain callback for the
 * height at sample points. Two records on the stack take turns: each sample is written into the
 * work record, and a deeper one is promoted to best by swapping the pointers. The depth reached so
 * far is carried in the work record from one primitive to the next. A model with a single
 * primitive is measured directly, while in a larger one the first primitive serves as a yes/no
 * gate for the rest.
 */
#include "physics/model/mmTerrain.h"

#include "physics/objects/obObject.h"

#include <cstring>

namespace {

// Exchanging pointers keeps the winning terrain data without copying it and frees the previous
// best as scratch space.
void Swap(_terrainCollisionData** best, _terrainCollisionData** work)
{
    _terrainCollisionData* t = *best;
    *best = *work;
    *work = t;
}

// The sample points of a box or cylinder; 0 for other kinds.
int Samples(PHprimitive* prim, MAm4* w, MAv3 points[16])
{
    switch (mmPrimitiveType(prim)) {
    case MM_BOX: _mmCalcBoxCorners(&prim->dimensions, w, points); return 8;
    case MM_CYLINDER: _mmCalcCylinderCorners(&prim->dimensions, w, points); return 16;
    default: return 0;
    }
}

} // namespace

void _mmCalcBoxCorners(MAv3* box, MAm4* w, MAv3 corners[8])
{
    const MAv3 ex = MAv3((*w)[0]) * (*box)[0], ey = MAv3((*w)[1]) * (*box)[1], ez = MAv3((*w)[2]) * (*box)[2];
    const MAv3 c((*w)[3]);
    // The bits of i choose the signs of the three half-axes, so i = 0 is the corner with all three
    // added.
    for (int i = 0; i < 8; ++i)
        corners[i] = c + ((i & 4) ? -ex : ex) + ((i & 2) ? -ey : ey) + ((i & 1) ? -ez : ez);
}

void _mmCalcCylinderCorners(MAv3* cylinder, MAm4* w, MAv3 points[16])
{
    const float r = (*cylinder)[0], h = (*cylinder)[1];
    const MAv3 c((*w)[3]);
    const MAv3 a = MAv3((*w)[1]) * h;
    // U is the higher rim and L the lower one, whichever way up the cylinder is.
    const bool up = (*w)[1][1] > 0.0f;
    const MAv3 U = up ? c + a : c - a, L = up ? c - a : c + a;
    const MAv3 ex = MAv3((*w)[0]) * r, ez = MAv3((*w)[2]) * r;
    // ex + ez is 1.414 r long, so the diagonals are brought back to length r to land on the rim.
    const MAv3 d1 = (ex + ez).getNormal() * r, d2 = (ez - ex).getNormal() * r;
    const MAv3 spokes[8] = {ex, -ex, ez, -ez, d1, -d1, d2, -d2};
    // Points of the lower rim come first in each group of eight, so a test that stops at the first
    // point underground tends to finish early.
    for (int k = 0; k < 4; ++k) {
        points[k] = L + spokes[k];
        points[4 + k] = U + spokes[k];
        points[8 + k] = L + spokes[4 + k];
        points[12 + k] = U + spokes[4 + k];
    }
}

// Stops at the first sample strictly below the ground and records no details. A sphere has no
// sample points here, so it yields no contact.
int _mmTerrainToPrimitiveCD(PHprimitive* prim, PHterrainCB terrain, MAm4* objectToWorld)
{
    MAm4 w = mmPrimitiveToWorld(*objectToWorld, prim);
    MAv3 points[16];
    const int n = Samples(prim, &w, points);
    for (int i = 0; i < n; ++i) {
        PHterrainData t;
        terrain(&points[i], &t);
        if (points[i][1] < t.height)
            return MM_CONTACT;
    }
    return MM_NO_CONTACT;
}

int _mmTerrainToSphereCD(MAv3* sphere, PHterrainCB terrain, MAm4* w, _terrainCollisionData** best,
                         _terrainCollisionData** work)
{
    // The depth carried over from earlier primitives is the mark to beat, so a shallower sphere
    // leaves best alone.
    float found = (*work)->depth;
    const float r = (*sphere)[0];
    const MAv3 c((*w)[3]);
    MAv3 p[3] = {c + MAv3(r, 0.0f, 0.0f), c + MAv3(-0.5f * r, 0.0f, -0.8660254f * r),
                 c + MAv3(-0.5f * r, 0.0f, 0.8660254f * r)};
    for (MAv3& q : p) {
        // The work record doubles as scratch for the three samples, and only their heights survive
        // in p.
        terrain(&q, &(*work)->terrain);
        q[1] = (*work)->terrain.height;
    }
    const MAv3 n = (p[1] - p[0]).cross(p[2] - p[0]).getNormal();
    const float depth = r - n.dot(c - p[0]);
    if (depth > found) {
        found = depth;
        (*work)->depth = found;
        (*work)->point = c - n * r;
        // work->terrain still holds the third sample, so the ground under the contact point must
        // be read before the record is promoted.
        terrain(&(*work)->point, &(*work)->terrain);
        Swap(best, work);
        (*work)->depth = found;
    }
    return found > 0.0f ? MM_CONTACT : MM_NO_CONTACT;
}

int _mmTerrainToPrimitiveCD(PHprimitive* prim, PHterrainCB terrain, MAm4* objectToWorld, _terrainCollisionData** best,
                            _terrainCollisionData** work)
{
    MAm4 w = mmPrimitiveToWorld(*objectToWorld, prim);
    int result;
    if (mmPrimitiveType(prim) == MM_SPHERE) {
        result = _mmTerrainToSphereCD(&prim->dimensions, terrain, &w, best, work);
    } else {
        MAv3 points[16];
        const int n = Samples(prim, &w, points);
        if (n == 0)
            return MM_NO_CONTACT;
        float found = (*work)->depth;
        for (int i = 0; i < n; ++i) {
            terrain(&points[i], &(*work)->terrain);
            // Measured straight down: ground at 2.0 and a point at 1.7 give a depth of 0.3.
            const float depth = (*work)->terrain.height - points[i][1];
            if (depth > found) {
                found = depth;
                (*work)->depth = found;
                (*work)->point = points[i];
                // The swap must come before the next sample, which would otherwise overwrite the
                // winner's terrain data. The new work record is then given the same depth, as it
                // holds an older one.
                Swap(best, work);
                (*work)->depth = found;
            }
        }
        result = found > 0.0f ? MM_CONTACT : MM_NO_CONTACT;
    }
    if (result == MM_CONTACT)
        (*best)->primitive = prim;
    return result;
}

int mmObjectToTerrainCollisionDetection(OBobject* object, PHterrainCB terrain, PHclosestPoints* out)
{
    _terrainCollisionData records[2];
    // Zero depths mean that only points below the ground count, and a null primitive marks a
    // record without a contact.
    std::memset(static_cast<void*>(records), 0, sizeof records);
    _terrainCollisionData* best = &records[0];
    _terrainCollisionData* work = &records[1];
    PHcollisionModel* model = object->head.model;
    MAm4* toWorld = &object->head.toWorld;
    const int n = phCMGetCount(model);
    int result = MM_NO_CONTACT;
    if (n == 1) {
        result = _mmTerrainToPrimitiveCD(phCMGetPrimitive(model, 0), terrain, toWorld, &best, &work);
    } else if (n > 1) {
        // If the first primitive has no sample underground, the others are not looked at, so it
        // has to enclose them for their contacts to be found. Its own samples never become the
        // reported contact.
        result = _mmTerrainToPrimitiveCD(phCMGetPrimitive(model, 0), terrain, toWorld);
        if (result != MM_CONTACT)
            return result;
        result = MM_NO_CONTACT;
        for (int i = 1; i < n; ++i)
            result = _mmTerrainToPrimitiveCD(phCMGetPrimitive(model, i), terrain, toWorld, &best, &work);
    }
    if (result != MM_CONTACT || best->primitive == nullptr)
        return MM_NO_CONTACT;
    out->pointA = best->point - object->dynamics.position;
    // The ground has no position of its own to be relative to, so this point is in world space.
    out->pointB = MAv3(best->point[0], best->terrain.height, best->point[2]);
    out->normal = best->terrain.normal;
    out->depth = best->depth;
    out->count = 1;
    out->materialA = phCMPrimitiveGetMaterial(best->primitive);
    out->materialB = best->terrain.materialIndex;
    return MM_CONTACT;
}
