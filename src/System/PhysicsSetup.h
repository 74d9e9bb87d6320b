// The game's physics engine: one at a time, made for each level from the game heap, with the
// game's collision groups, one geometry object per static object of the level, and four callbacks
// that answer the engine from the level's terrain grid and the physics-material table and turn
// every contact into messages 130 (may it happen?) and 129 (it happened, with this impulse).
#pragma once

#include "physics/interface/phTypes.h"
#include "system/ClassInfo.h"

extern PHengine* g_pPhysicsEngine;
extern void* g_pPhysicsMemory;
extern MAv3 g_vecGravity;
extern float g_fPhysicsMinTimeStep;
extern int g_iMaxMissionVolumes;

enum : DWORD {
    MSG_COLLISION = 129,    // a resolved contact, with its impulse
    MSG_PRECOLLISION = 130, // may this contact be resolved? 0 refuses it
};

enum { PHYS_MATERIAL_PLAYER_CAR = 33, PHYS_MATERIAL_CAR = 11 };
enum { PH_COLLISION_REFUSED = 9 };

// The pParam of messages 129 and 130, one per receiving object.
struct COLLISIONINFO {
    MAv3 worldImpactPoint;
    MAv3 objectImpactPoint;
    MAv3 impulse;
    MAv3 axis;
    MAv3 velocity;
    MAv3 angularVelocity;
    int material[2]; // the receiver's, then the other object's
    PHbaseObj* pOtherObject;
    MAv3 otherVelocity;
    MAv3 otherAngularVelocity;
};

// The table the material callback reads: the physics-material manager hands it over when the
// game's initialisation has loaded "Media\\cmat.dat". Until then (and in tests that set none)
// every material gets a neutral entry.
struct PHYSMATERIAL {
    float e;
    float mu;
    float eT;
    float traction;
};
void SetPhysicsMaterialTable(const PHYSMATERIAL* pEntries, int nEntries);

void terrainCallback(MAv3* point, PHterrainData* out);
void materialCallback(int material, PHmaterialData* out);
int preCollisionCallback(PHbaseObj* a, PHbaseObj* b, PHcollisionFrameInfo* info);
void postCollisionCallback(PHbaseObj* a, PHbaseObj* b, PHcollisionFrameInfo* info, MAv3* impulse);
void phErrorMsg(int code);
