// The physics engine: one block from the caller holds the engine record and every pool, planned
// by phEngineSizeOfEx; nothing is allocated afterwards. phEngineRun advances the world in fixed
// sub-steps: broad phase, pair collisions, terrain collisions, integration.
#pragma once

#include "physics/interface/phTypes.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phGeoObject.h"

enum { PH_GROUPS = 16 };

struct PHengine {
    MAv3 gravity;
    OBobject terrainDummy;
    float time;
    float step;
    UTmemoryBlock* memory;
    OBlist* objects;
    PHpreCollisionCB preCollision;
    PHpostCollisionCB postCollision;
    BPbroadPhase* broadPhase;
    PHterrainCB terrain;
    PHmaterialCB material;
    GeoObjList geometry;
    int groups[PH_GROUPS][PH_GROUPS];
};

// maxPairs: the capacity of the broad phase's overlap list, 0 for the game's 2000; the size and
// the creation must be given the same value.
unsigned phEngineSizeOfEx(unsigned maxObjects, unsigned maxGeo, unsigned maxPairs, unsigned, unsigned, int);
void phEngineCreateEx(char* block, unsigned size, int maxObjects, unsigned maxGeo, MAv3* gravity, float step,
                      PHengine** out, int maxPairs, int, int, int last);
unsigned phEngineSizeOf(unsigned maxObjects, unsigned, unsigned, unsigned, int);
void phEngineCreate(char* block, unsigned size, int maxObjects, MAv3* gravity, float step, PHengine** out, int, int,
                    int, int last);
void phEngineKill(PHengine* engine);
UTmemoryBlock* phEngineMemory(PHengine* engine);
void phEngineRun(PHengine* engine, float dt);
// Sub-steps phEngineRun takes for dt (0 means it does nothing).
int phEngineSubSteps(PHengine* engine, float dt);
float phEngineTime(PHengine* engine);
MAv3* phEngineGravity(PHengine* engine);
BPbroadPhase* phEngineGetBroadPhase(PHengine* engine);
void phInitialiseBroadPhase(PHengine* engine, void (*progress)(void));
void phFlushDynamicObjects(PHengine* engine);
void phSetExplosion(PHengine* engine, MAv3* centre, float radius, float strength);
unsigned phEngineSaveSizeOf(PHengine* engine);
void phEngineSave(PHengine* engine, char* buffer, unsigned size);
void phSetReplayRecord(void);
void phSetReplayCheck(void);
void phSwitchOffReplayLog(void);
void phSwitchOnReplayLog(void);
int phAddItemToLog(char* item, int size);

void phEngineTerrainCallBackSet(PHengine* engine, PHterrainCB cb);
PHterrainCB phEngineTerrainCallBack(PHengine* engine);
void phEngineMaterialCallBackSet(PHengine* engine, PHmaterialCB cb);
PHmaterialCB phEngineMaterialCallBack(PHengine* engine);
void phEnginePreCollisionCallBackSet(PHengine* engine, PHpreCollisionCB cb);
PHpreCollisionCB phEnginePreCollisionCallBack(PHengine* engine);
void phEnginePostCollisionCallBackSet(PHengine* engine, PHpostCollisionCB cb);
PHpostCollisionCB phEnginePostCollisionCallBack(PHengine* engine);
void phTerrainPreCollisionCallBackDataSet(PHengine* engine, int data);
int phTerrainPreCollisionCallBackData(PHengine* engine);
void phTerrainPostCollisionCallBackDataSet(PHengine* engine, int data);
int phTerrainPostCollisionCallBackData(PHengine* engine);

// Groups of 16 and above do not exist: such requests are ignored (and reported).
void phCollisionGroupsSet(PHengine* engine, unsigned a, unsigned b, unsigned char value);
int phCollisionGroupValue(PHengine* engine, unsigned a, unsigned b);
void phObjectCollisionGroupSet(PHbaseObj* object, unsigned group);
unsigned phObjectCollisionGroupGet(PHbaseObj* object);

void _phObjectToTerrainCollisionsHandle(OBlist* list, OBobject* terrainDummy, PHterrainCB terrain, PHmaterialCB material);
void _phPromotedPairsHandleCollisions(PHengine* engine, BPbroadPhase* bp, OBobject* terrainDummy, PHterrainCB terrain);

PHstatus phLineCollision(PHengine* engine, OBobject* exclude, MAv3* point, MAv3* direction, float length,
                         float* intercept, int* material, MAv3* normal, unsigned char lineCheck, OBobject** hitObj,
                         int terrainSteps);
PHstatus phLineCollision(PHengine* engine, PHLineCollisionParameters* params, PHLineCollisionResult* result,
                         int terrainSteps);

// The library's progress hook: set only while phInitialiseBroadPhase runs.
void CallOhMyGod(void);
void (*phProgressHook(void))(void);
