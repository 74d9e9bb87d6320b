// The collision-model builder: an immediate-mode interface in the manner of a drawing library.
// A context is made current (mmInit); models are opened and closed (mmBegin/mmEnd) around solids
// that take the current matrix and material settings; then the finished models are written as a
// block (mmSizeOfModels, mmCopyModels). Errors are not returned: the first one since the last
// mmGetError stays in the context. Matrices follow the row-vector convention of the block's
// transforms: a point maps as point x matrix, so "current x M" applies M after the current matrix.
#pragma once

#include "physics/model/mmConvexity.h"

enum {
    MM_MODE_SOLIDS = 257,
    MM_CAP_SOLIDS = 3,
    MM_CAP_CONVEXITY = 4,
    MM_CAP_BOUNDING = 5,
    MM_MATERIAL_1 = 1,
    MM_MATERIAL_2 = 2,
    MM_MATERIAL_6 = 6,
    MM_MATERIAL_DENSITY = 9,
    MM_PROPERTY_MATERIAL = 7,
    MM_PROPERTY_ENABLED = 8,
    MM_LAYOUT_PC = 32,
    MM_LAYOUT_PS2 = 33,
    MM_LAYOUT_XBOX = 34,
};

enum : unsigned {
    MM_FLAG_SOLIDS = 2,
    MM_FLAG_CONVEXITY = 4,
    MM_FLAG_INSIDE = 8,
    MM_FLAG_HAS_BOUNDING = 16,
    MM_FLAG_BOUNDING = 32,
};

enum { MM_BATCH = 32, MM_STACK_DEPTH = 32, MM_GROWTH = 128 };

// A model as the builder holds it: its primitives are the builder's own array.
struct MMbuildModel {
    unsigned count;
    PHprimitive* primitives;
    float boundingRadius;
    char pad[4];
};

struct MMcontext {
    int pendingCount;
    PHprimitive pending[MM_BATCH];
    PHprimitive bounding;
    float pendingDensity[MM_BATCH];
    int modelCount;
    int modelCapacity;
    MMbuildModel* models;
    int convexityCount;
    int convexityCapacity;
    PHconvexity* convexities;
    MAm4 current;
    int depth;
    MAm4 saved[MM_STACK_DEPTH];
    MMbuildModel* currentModel;
    PHconvexity* currentConvexity;
    unsigned flags;
    float material1;
    float material6;
    float material2;
    unsigned materialIndex;
    unsigned enabled;
    float density;
    unsigned error;
};

// Where the builder's context and arrays come from (the C allocation calls by default); a null
// answer is an allocation failure (4102). Refused (4099) while a context is current.
void mmSetAllocator(void* (*allocate)(unsigned size), void (*release)(void* p));

unsigned mmInit();
void mmDestroy();
void mmReset();
void mmClearModels();
unsigned mmGetError();
void __mmSetError(MMcontext* context, unsigned code);
MMcontext* mmCurrentContext();
MMbuildModel* mmCurrentModel();
PHconvexity* mmCurrentConvexity();

void mmLoadIdentity();
void mmLoadMatrix(MAm4* m);
void mmMultMatrix(MAm4* m);
void mmTranslate(float x, float y, float z);
void mmScale(float x, float y, float z);
void mmRotate(float degrees, float x, float y, float z);
void mmPushMatrix();
void mmPopMatrix();

void mmBegin(unsigned mode);
void mmEnd();
void mmSolidBox(float x, float y, float z);
void mmSolidCylinder(float radius, float height);
void mmSolidSphere(float radius);
void mmBoundingBox(float x, float y, float z);
void mmBoundingCylinder(float radius, float height);
void mmBoundingSphere(float radius);
void __mmBegin(MMcontext* context, unsigned mode);
void __mmEnd(MMcontext* context);
void __mmSolidBox(MMcontext* context, float x, float y, float z);
void __mmSolidCylinder(MMcontext* context, float radius, float height);
void __mmSolidSphere(MMcontext* context, float radius);
void __mmBoundingSphere(MMcontext* context, float radius);
void mmMaterial(unsigned name, float value);
void mmPrimitiveProperty(unsigned name, unsigned value);
void mmEnable(unsigned capability);
void mmDisable(unsigned capability);
void mmFixCoordFrame(MAm4* frame, MAv3* moments, float* mass, float density);
void mmMakeCylinderTensor(MAv3* out, float mass, float radius, float height);

unsigned mmSizeOfModels();
void mmCopyModels(char* buffer, unsigned layout);
void mmCopyModels(char* buffer);

// The bound of one primitive about the model origin.
float __mmCalcBound(const PHprimitive* p);
// The builder's own sine and cosine (series with range reduction), shared with the convexity.
void mmSinCos(float x, float* s, float* c);
