/*
 * Manages the pool of fixed geometry objects. Creation fills a pooled record in dependency order:
 * transform, then bounds, then entry into the broad phase. Later moves rewrite only the
 * translation and notify the broad phase. Killing just returns the record, so the broad phase must
 * be left beforehand, as phObjectKill does.
 */
#include "physics/objects/phGeoObject.h"

#include "physics/broadphase/bpBroadPhase.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmTerrain.h"

#include <cmath>
#include <cstdio>
#include "hw/trace.h"

unsigned phGeoSizeOfObjectList(unsigned capacity)
{
    // Covers the two allocations made by phGeoCreateObjectList, records and stack; keep both
    // functions in step.
    return utMemAlign(utMemAlign(static_cast<unsigned>(capacity * sizeof(PHgeoObject))) +
                      utMemAlign(utASsizeOf(capacity, 1)));
}

int phGeoCreateObjectList(UTmemoryBlock* block, GeoObjList* list, unsigned capacity)
{
    char* const before = utMemCurrent(block);
    char* p = nullptr;
    utMemAllocate(block, static_cast<unsigned>(capacity * sizeof(PHgeoObject)), &p);
    list->objects = reinterpret_cast<PHgeoObject*>(p);
    utAScreate(block, capacity, 1, &list->stack);
    for (unsigned i = 0; i < capacity; ++i) {
        list->objects[i].head.hash = i;
        utASunusedItemAdd(list->stack, reinterpret_cast<char*>(&list->objects[i]));
    }
    list->capacity = capacity;
    list->memory = block;
    hw::trace::Report("GeoObjList memory used = %d\n", static_cast<int>(utMemCurrent(block) - before));
    return 0;
}

// Returns PH_failed without writing *out when the pool is used up.
PHstatus phGeoObjectCreate(PHengine* engine, PHcollisionModel* model, MAv3* position, MAq* orientation,
                           PHgeoObject** out)
{
    char** slot = nullptr;
    if (utASunusedItemGet(engine->geometry.stack, &slot) != UT_succeeded)
        return PH_failed;
    PHgeoObject* g = reinterpret_cast<PHgeoObject*>(utASitemContents(slot));
    g->head.model = model;
    g->pool = &engine->geometry;
    const MAq& q = *orientation;
    // obMatrixFromQuaternion uses its input as given, so the length is divided out here: (0, 0, 0,
    // 2) becomes (0, 0, 0, 1). The quaternion must not be zero, or this divides by zero.
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    obMatrixFromQuaternion(&g->head.toWorld, MAq(q[0] / len, q[1] / len, q[2] / len, q[3] / len));
    g->head.toWorld[3] = MAv4((*position)[0], (*position)[1], (*position)[2], 1.0f);
    g->head.engine = engine;
    g->head.preCollisionData = 0;
    g->head.postCollisionData = 0;
    *out = g;
    mmBuildTightBounds(model, &g->head.boundsMin, &g->head.boundsMax, &g->head.toWorld);
    g->head.kind = OB_KIND_GEOMETRY;
    // Entered only once kind, matrix and bounds are in place.
    bpConsiderObject(engine->broadPhase, &g->head);
    g->head.lineCheck = OB_LINECHECK_DEFAULT;
    g->head.hash = obHash(reinterpret_cast<const char*>(position), 12);
    return PH_succeeded;
}

void phGeoObjectKill(PHgeoObject* object)
{
    utASusedItemFree(object->pool->stack, reinterpret_cast<char*>(object));
}

void phGeoObjectPreCollisionCallBackDataSet(PHgeoObject* o, int data) { o->head.preCollisionData = data; }
void phGeoObjectPostCollisionCallBackDataSet(PHgeoObject* o, int data) { o->head.postCollisionData = data; }
int phGeoObjectPreCollisionCallBackData(PHgeoObject* o) { return o->head.preCollisionData; }
int phGeoObjectPostCollisionCallBackData(PHgeoObject* o) { return o->head.postCollisionData; }

// The hash is not recomputed, so it still reflects the creation position after a move.
void geoObjectPositionSet(PHgeoObject* object, MAv3* position)
{
    object->head.toWorld[3] = MAv4((*position)[0], (*position)[1], (*position)[2], 1.0f);
    bpUpdateBPObject(&object->head);
}
