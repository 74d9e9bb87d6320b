// Convexity records: a polyhedral approximation of a model's boxes and cylinders (vertices,
// triangles wound outwards, shared edges with both faces) and the support point a GJK-style
// distance search asks of it. Built by the collision-model builder when capability 4 is on; they
// stay in the builder's context and are never written into blocks.
#pragma once

#include "physics/model/mmModels.h"

struct PHedge;
struct PHface;

struct PHvertex {
    MAv3 position; // model space
    float reserved[12];
};
static_assert(sizeof(PHvertex) == 64);

struct PHface {
    PHvertex* a;
    PHvertex* b;
    PHvertex* c;
    PHedge* edges[3]; // A-B, B-C, C-A
    MAv3 normal;      // outward, unit
    float offset;     // -normal . A
};

struct PHedge {
    PHvertex* vertices[2];
    PHface* faces[2];
    MAv3 direction;
    float length;
};

struct PHconvexity {
    PHvertex* vertices;
    int vertexCount;
    PHface* faces;
    int faceCount;
    PHedge* edges;
    int edgeCapacity;
    int edgeCount;
    float boundingRadius;
};

enum { MM_CYLINDER_SEGMENTS = 24 };

void mmInitializeConvexity(PHconvexity* record);
PHedge* ConvexityAddEdge(PHconvexity* record, PHface* face, PHvertex* a, PHvertex* b);
// A record without vertices answers a null position.
void convexityGJKsupportPointGet(MAv3** out, PHconvexity* record, MAv3* direction);

// The builder's part: counts, then fills a record from primitives first..count-1. Returns 0
// when the arrays cannot be allocated (the record is then left empty).
int mmBuildConvexity(PHconvexity* record, PHprimitive* primitives, int first, int count,
                     void* (*allocate)(unsigned), void (*release)(void*));
void mmReleaseConvexity(PHconvexity* record, void (*release)(void*));
