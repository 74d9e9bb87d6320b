// The narrow phase: walks the primitives of two objects' models, places each in the world, hands
// each pair to the test for its two shapes and keeps the deepest contact. A model of two or more
// primitives starts with its bounding primitive, which only serves as a quick rejection. The
// contact record handed out is the library's own and is valid until the next call.
#pragma once

#include "physics/model/mmModels.h"

struct PHclosestPoints {
    MAv3 pointA; // relative to A's position (the pair tests produce world points)
    MAv3 pointB; // relative to B's position
    MAv3 normal; // unit, from B towards A
    float depth;
    int count;
    float elasticityA;
    float elasticityB;
    int materialA;
    int materialB;
    float frictionA;
    float frictionB;
    float eTA;
    float eTB;
};

// The pair dispatch's working record (the console keeps it in the scratchpad).
struct MMpairScratch {
    MAm4 worldA;
    MAv3 dimsA;
    MAm4 worldB;
    MAv3 dimsB;
    MAm4 toWorldA;
    MAm4 toWorldB;
    MAv3 positionA;
    MAv3 positionB;
    PHcollisionModel modelA;
    PHcollisionModel modelB;
    int typeA;
    int typeB;
    PHclosestPoints best;
    PHclosestPoints candidate;
};
extern MMpairScratch* gModelScratchpadAddress;

enum { MM_POINT_DISTANCES = 100 };

int mmCollisionDetection(PHbaseObj* a, PHbaseObj* b, PHclosestPoints** out);
void mmPrimitiveDetection(PHprimitive* a, PHprimitive* b, PHclosestPoints* out);
float mmLineSegmentIntercept(OBobject* object, MAv3* point, MAv3* direction, float length, int* material, MAv3* normal);
int mmClipLineToPrim(PHprimitive* p, MAv3* point, MAv3* direction, float* tEnter, float* tExit, MAv3* normal);
MAv3 mmNormalOfClosestFace(PHprimitive* p, MAv3* localPoint);
void mmBuildTightBounds(PHcollisionModel* model, MAv3* min, MAv3* max, MAm4* toWorld);
float mmBoundingRadius(PHcollisionModel* model);
// Fills at most 100 records and returns how many.
int mmGetShortestDistancesToPoint(OBobject* object, MAv3* point, PHclosestPoints** out);

// World transform of a primitive of an object: the primitive's own, then the object's.
inline MAm4 mmPrimitiveToWorld(const MAm4& toWorld, const PHprimitive* p) { return toWorld * p->transform; }
