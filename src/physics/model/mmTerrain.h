// Object-to-terrain contact by sampling: the library knows the ground only through the game's
// callback for one point. A box is sampled at its 8 corners, a cylinder at 16 points on its two
// rims, a sphere through a plane fitted under it from three samples; the deepest point wins.
#pragma once

#include "physics/model/mmNarrowPhase.h"

struct _terrainCollisionData {
    float depth;
    PHterrainData terrain;
    PHprimitive* primitive;
    MAv3 point;
};

int mmObjectToTerrainCollisionDetection(OBobject* object, PHterrainCB terrain, PHclosestPoints* out);
int _mmTerrainToPrimitiveCD(PHprimitive* prim, PHterrainCB terrain, MAm4* objectToWorld);
int _mmTerrainToPrimitiveCD(PHprimitive* prim, PHterrainCB terrain, MAm4* objectToWorld, _terrainCollisionData** best,
                            _terrainCollisionData** work);
int _mmTerrainToSphereCD(MAv3* sphere, PHterrainCB terrain, MAm4* primitiveToWorld, _terrainCollisionData** best,
                         _terrainCollisionData** work);
void _mmCalcBoxCorners(MAv3* box, MAm4* primitiveToWorld, MAv3 corners[8]);
void _mmCalcCylinderCorners(MAv3* cylinder, MAm4* primitiveToWorld, MAv3 points[16]);
