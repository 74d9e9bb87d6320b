// Geometry objects: the static part of the world, from their own pool in the engine. They are
// never integrated or pushed; a reused record keeps the collision group of its last user, so
// callers set the group right after creation.
#pragma once

#include "physics/objects/obObject.h"

struct PHgeoObject {
    PHbaseObj head;
    GeoObjList* pool;
};

struct GeoObjList {
    UTmemoryBlock* memory;
    PHgeoObject* objects;
    UTallocationStack* stack;
    unsigned capacity;
};

unsigned phGeoSizeOfObjectList(unsigned capacity);
int phGeoCreateObjectList(UTmemoryBlock* block, GeoObjList* list, unsigned capacity);
PHstatus phGeoObjectCreate(PHengine* engine, PHcollisionModel* model, MAv3* position, MAq* orientation, PHgeoObject** out);
void phGeoObjectKill(PHgeoObject* object);
void phGeoObjectPreCollisionCallBackDataSet(PHgeoObject* object, int data);
void phGeoObjectPostCollisionCallBackDataSet(PHgeoObject* object, int data);
int phGeoObjectPreCollisionCallBackData(PHgeoObject* object);
int phGeoObjectPostCollisionCallBackData(PHgeoObject* object);
void geoObjectPositionSet(PHgeoObject* object, MAv3* position);
