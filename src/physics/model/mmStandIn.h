// TEMPORARY stand-in for the collision-model library (blocks, narrow phase, terrain contact),
// which lands separately and replaces this file pair whole. It keeps the real primitive layout
// but a host-pointer model entry, tests only the first primitive of each model, and knows
// sphere-sphere, box-sphere, box-box by world bounds, box/sphere-terrain and box line clipping: just what the engine needs.
#pragma once

#include "physics/interface/phTypes.h"

#include <cstdint>

enum { MM_BOX = 0, MM_CYLINDER = 1, MM_SPHERE = 2 };
enum { MM_CONTACT = 5, MM_NO_CONTACT = 6 };

struct alignas(16) PHprimitive {
    MAv3 dimensions; // box half-extents; sphere radius in x
    MAm4 transform;  // primitive to model space
    uint32_t flags;  // bits 0-7 type, 8-15 material, bit 31 disabled
    float material1;
    float material2;
    float material6;
};
static_assert(sizeof(PHprimitive) == 96);

// Stand-in model entry: host pointer to the primitives.
struct PHcollisionModel {
    unsigned count;
    PHprimitive* primitives;
    float boundingRadius;
};

struct PHclosestPoints {
    MAv3 pointA; // relative to A's position
    MAv3 pointB; // relative to B's position
    MAv3 normal; // from B towards A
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

// Builders for tests, tools and the benchmark.
void mmStandInMakeBox(PHprimitive* prim, const MAv3& halfExtents, int material);
void mmStandInMakeSphere(PHprimitive* prim, float radius, int material);
void mmStandInMakeModel(PHcollisionModel* model, PHprimitive* prim);

int mmCollisionDetection(PHbaseObj* a, PHbaseObj* b, PHclosestPoints** out);
float mmLineSegmentIntercept(OBobject* object, MAv3* point, MAv3* direction, float length, int* material, MAv3* normal);
void mmBuildTightBounds(PHcollisionModel* model, MAv3* min, MAv3* max, MAm4* toWorld);
float mmBoundingRadius(PHcollisionModel* model);
int mmObjectToTerrainCollisionDetection(OBobject* object, PHterrainCB terrain, PHclosestPoints* out);
int mmGetShortestDistancesToPoint(OBobject* object, MAv3* point, PHclosestPoints** out);

inline PHprimitive* phCMGetPrimitive(PHcollisionModel* model, int i) { return &model->primitives[i]; }
inline int phCMGetCount(PHcollisionModel* model) { return static_cast<int>(model->count); }
inline int phCMPrimitiveGetMaterial(PHprimitive* p) { return static_cast<int>((p->flags >> 8) & 0xFFu); }
