// The public vocabulary of the physics library: status values, the callback types through which
// the game answers terrain and material questions and rules on contacts, and the records passed
// to them. Everything else of the library is reached only through ph* functions on these handles.
#pragma once

#include "system/Maths.h"

typedef int PHstatus;
typedef unsigned char PHubyte;

enum {
    PH_failed = 1,
    PH_succeeded = 2,
};

// The pre-collision callback answers this to have a contact resolved; anything else declines it.
enum { PH_COLLISION_ACCEPT = 10 };

struct PHbaseObj;
struct OBobject;
struct OBlist;
struct PHgeoObject;
struct GeoObjList;
struct PHengine;
struct BPbroadPhase;
struct PHcollisionModel;
struct PHprimitive;
struct PHclosestPoints;
struct DYdynamics;
typedef OBobject PHobject;

struct PHterrainData {
    MAv3 normal;
    float height;
    int materialIndex;
    int pad[2];
};

struct PHmaterialData {
    float friction;
    float elasticity;
    float eT;
    float pad;
};

struct PHframe {
    MAm3 worldToFrame;
    MAm3 frameToWorld;
};

struct PHcollisionFrameObject {
    MAv3 velocity;
    MAv3 angularVelocity;
    MAv3 impactPoint;
    int materialIndex;
    int pad[3];
};

struct PHcollisionFrameInfo {
    PHframe frame;
    PHcollisionFrameObject object[2];
    MAv3 uInit;
    PHstatus movingApart;
    PHstatus microCollision;
    int pad[2];
};

struct PHsleepStats {
    int dummy[16];
};
static_assert(sizeof(PHsleepStats) == 64);

struct PHLineCollisionParameters {
    PHobject* exclude;
    MAv3 point;
    MAv3 direction;
    float length;
    PHubyte lineCheck;
};

struct PHLineCollisionResult {
    PHstatus result;
    float intercept;
    int material;
    MAv3 normal;
    PHobject* hitObj;
};

typedef void (*PHterrainCB)(MAv3* point, PHterrainData* out);
typedef void (*PHmaterialCB)(int material, PHmaterialData* out);
typedef int (*PHpreCollisionCB)(PHbaseObj* a, PHbaseObj* b, PHcollisionFrameInfo* info);
typedef void (*PHpostCollisionCB)(PHbaseObj* a, PHbaseObj* b, PHcollisionFrameInfo* info, MAv3* impulse);
