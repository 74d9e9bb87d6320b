// The engine's line query: static geometry through the broad phase's windowed lists, then the
// dynamic objects in list order, then a sampled walk over the terrain.
#include "physics/broadphase/bpBroadPhase.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmTerrain.h"

// Finds the nearest hit by passing one running distance, best, through three stages; a later stage
// replaces the result only with a strictly smaller distance. Distances count in multiples of
// direction, so it must have unit length for them to be world lengths.
PHstatus phLineCollision(PHengine* engine, OBobject* exclude, MAv3* point, MAv3* direction, float length,
                         float* intercept, int* material, MAv3* normal, unsigned char lineCheck, OBobject** hitObj,
                         int terrainSteps)
{
    if (hitObj != nullptr)
        *hitObj = nullptr;
    float best = length;
    const MAv3 end = *point + *direction * length;
    MAv3 boxMin, boxMax;
    for (int i = 0; i < 3; ++i) {
        // Sorted on each axis, as direction may be negative: from 5 along -1 for 3 units, the box
        // runs from 2 to 5.
        boxMin[i] = (*point)[i] < end[i] ? (*point)[i] : end[i];
        boxMax[i] = (*point)[i] < end[i] ? end[i] : (*point)[i];
    }
    boxMin[3] = boxMax[3] = 0.0f;

    // Not handed on to the caller: hitObj stays null for a hit on static geometry, as it does for
    // terrain.
    PHbaseObj* geometryHit = nullptr;
    PHstatus status = bpLineInterceptCheck(engine->broadPhase, point, direction, length, &boxMin, &boxMax, &best,
                                           material, normal, &geometryHit, exclude, lineCheck);

    unsigned mask = lineCheck;
    // Narrows the check for the dynamic objects only; the geometry query above has already used
    // the caller's lineCheck.
    if (exclude != nullptr && exclude->dynamics.motionType == DY_HEAVY_CAR)
        mask = OB_LINECHECK_STATIC;
    obForEach(engine->objects, [&](OBobject* o) {
        if (o == exclude || (o->head.lineCheck & mask) == 0)
            return;
        for (int i = 0; i < 3; ++i)
            if (o->head.boundsMax[i] < boxMin[i] || o->head.boundsMin[i] > boxMax[i])
                return;
        // Locals, so that a hit farther away than best does not overwrite the material and normal
        // already found.
        int m = 0;
        MAv3 n(0.0f, 0.0f, 0.0f);
        const float d = mmLineSegmentIntercept(o, point, direction, length, &m, &n);
        if (d < best) {
            status = PH_succeeded;
            best = d;
            *material = m;
            *normal = n;
            if (hitObj != nullptr)
                *hitObj = o;
        }
    });

    if (engine->terrain != nullptr) {
        PHterrainData t;
        engine->terrain(point, &t);
        // A start below the ground is a hit at distance 0, whatever the earlier stages found.
        if ((*point)[1] - t.height < 0.0f) {
            status = PH_succeeded;
            *normal = t.normal;
            *material = t.materialIndex;
            best = 0.0f;
            if (hitObj != nullptr)
                *hitObj = nullptr;
            *intercept = best;
            return status;
        }
        // Height of the last sample above the ground. It is never negative in the loop, because
        // the walk stops at the first sample below ground.
        float c = (*point)[1] - t.height;
        const float s = terrainSteps > 0 ? length / static_cast<float>(terrainSteps) : 0.0f;
        for (int k = 1; k <= terrainSteps; ++k) {
            MAv3 p = *point + *direction * (s * static_cast<float>(k));
            engine->terrain(&p, &t);
            const float depth = t.height - p[1];
            if (depth > 0.0f) {
                // Takes the ground as straight between the two samples. With s = 2, k = 3, c = 1
                // and depth = 3 the crossing lies at (2 + 1/4) * 2 = 4.5. The divisor is positive,
                // as depth is above zero.
                const float at = (static_cast<float>(k - 1) + c / (c + depth)) * s;
                // Asks again at the crossing, so the normal and material belong to that point.
                // With a lineCheck of 2 those of the sample below ground are kept.
                if (lineCheck != 2) {
                    MAv3 q = *point + *direction * at;
                    engine->terrain(&q, &t);
                }
                if (at < best) {
                    status = PH_succeeded;
                    best = at;
                    *normal = t.normal;
                    *material = t.materialIndex;
                    if (hitObj != nullptr)
                        *hitObj = nullptr;
                }
                // Leaves even if an earlier hit was nearer, as later crossings lie farther along.
                break;
            }
            c = p[1] - t.height;
        }
    }
    *intercept = best;
    return status;
}

PHstatus phLineCollision(PHengine* engine, PHLineCollisionParameters* params, PHLineCollisionResult* result,
                         int terrainSteps)
{
    result->hitObj = nullptr;
    result->result = phLineCollision(engine, params->exclude, &params->point, &params->direction, params->length,
                                     &result->intercept, &result->material, &result->normal, params->lineCheck,
                                     &result->hitObj, terrainSteps);
    // A miss gets fixed values, with the full length as intercept and -1 as material, so no field
    // keeps data from an earlier query.
    if (result->result != PH_succeeded) {
        result->intercept = params->length;
        result->material = -1;
        result->normal = MAv3(0.0f, 0.0f, 0.0f);
        result->hitObj = nullptr;
    }
    return result->result;
}
