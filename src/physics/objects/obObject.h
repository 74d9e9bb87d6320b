// Dynamic physics objects and their list. Every object, dynamic or geometry, starts with the same
// head, so the broad and narrow phases handle either. The list's used sequence is kept sorted by a
// hash of each object's creation position, so processing order depends on where objects are,
// never on which pool slots they took.
#pragma once

#include "physics/interface/phTypes.h"
#include "physics/objects/dynamics/dyDynamics.h"
#include "physics/utilities/utAllocationStack.h"

struct _BPobject;

enum { OB_KIND_DYNAMIC = 0, OB_KIND_GEOMETRY = 1, OB_KIND_DEAD = -1 };
enum { OB_LINECHECK_DEFAULT = 47, OB_LINECHECK_STATIC = 0x20 };

struct PHbaseObj {
    int kind;
    uint32_t hash;
    _BPobject* bpObject;
    PHcollisionModel* model;
    MAm4 toWorld; // body axes in columns 0-2, position in column 3
    MAv3 boundsMin;
    MAv3 boundsMax;
    unsigned group;
    int preCollisionData;
    int postCollisionData;
    PHengine* engine;
    unsigned lineCheck;
};

struct OBobject {
    PHbaseObj head;
    DYdynamics dynamics;
    OBlist* list;
    int terrainTested;
};

struct OBlist {
    UTmemoryBlock* memory;
    OBobject* objects;
    UTallocationStack* stack;
    unsigned capacity;
    MAv3 explosionCentre;
    float explosionRadius;
    float explosionStrength;
};

unsigned obSizeOfObjectList(unsigned capacity);
void obCreateObjectList(UTmemoryBlock* block, OBlist** out, unsigned capacity, unsigned unused);
int obCreateObject(PHengine* engine, OBlist* list, PHcollisionModel* model, MAv3* position, MAq* orientation,
                   MAv3* gravity, OBobject** out);
void obDestroyObject(OBobject* object);
void obObjectListKill(OBlist* list);
void obFlushDynamicObjects(OBlist* list);
void obSortObjectList(OBlist* list);
void obTerrainDummyObjectInitialise(OBobject* dummy, PHengine* engine, OBlist* list, MAv3* gravity);
int obObjectIsSmallerThan(const PHbaseObj* a, const PHbaseObj* b);
uint32_t obHash(const char* data, int length);

void obUpdateTransMatrix(OBobject* object);
void obBoundsUpdate(OBobject* object);
void obBoundsBuild(OBobject* object);
void _obBoundsInitialise(OBobject* object);
int obPairBoundsOverlap(PHbaseObj* a, PHbaseObj* b);
// The to-world rotation of a quaternion, used as given (not normalised).
void obMatrixFromQuaternion(MAm4* m, const MAq& q);

void obChangeObjToBallistic(OBobject* object);
void obChangeObjToStatic(OBobject* object);
void obUpdateState(OBobject* object);

void obSetExplosion(OBlist* list, MAv3* centre, float radius, float strength);
void obEvolveAll(OBlist* list, float dt);

int obObjToObjCollision(PHbaseObj* a, PHbaseObj* b, PHmaterialCB material, unsigned char respond);
int obObjectToTerrainCollision(OBobject* object, OBobject* terrainDummy, PHterrainCB terrain, PHmaterialCB material);
int obResolveCollision(PHbaseObj* a, PHbaseObj* b, PHclosestPoints* contact);
int obPairArePenetrating(PHbaseObj* a, PHbaseObj* b);
float obPairDistance(PHbaseObj* a, PHbaseObj* b);

void obApplyForceCG(OBobject* object, MAv3* force);
void obApplyTorqueCG(OBobject* object, MAv3* torque);
void obApplyForceBody(OBobject* object, MAv3* force, MAv3* point);
void obApplyForceWorld(OBobject* object, MAv3* force, MAv3* point);
void obApplyImpulseAtCOG(OBobject* object, MAv3* linear, MAv3* angular);
void obApplyImpulse(OBobject* object, MAv3* impulse, MAv3* point);

// Iterators of an object list: one per pass that can be under way at once (a pass, a line query
// from one of its callbacks, ...).
enum { OB_LIST_ITERATORS = 4 };

// The list's used objects in processing order; visit returns nothing. The walk runs on one of the
// list's iterators, so a visit that kills or creates objects neither skips nor repeats the others.
template <class F> void obForEach(OBlist* list, F&& visit)
{
    UTallocationStack* s = list->stack;
    if (utStackIsEmpty(s->iteratorPool)) {
        // Every iterator busy (passes nested deeper than planned): a plain walk of the slots.
        for (char** slot = s->slots; slot < s->used.position; ++slot)
            visit(reinterpret_cast<OBobject*>(*slot));
        return;
    }
    UTasIterator* it = nullptr;
    utASiteratorGet(s, &it);
    char** slot = nullptr;
    while (utASiteratorItemNextGet(it, &slot) == UT_succeeded)
        visit(reinterpret_cast<OBobject*>(*slot));
    utASiteratorFree(it);
}
