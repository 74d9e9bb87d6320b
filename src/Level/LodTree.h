// The level's scenery: a tree of placed models. Each node carries one instance of a model at a
// coarse level of detail and its children finer pieces of the same area; each frame the walk
// drops subtrees outside the view, draws a node that looks small enough and hands a node that
// looks too big over to its children. Instances belong to zones (bits of a 32-bit mask) that the
// mission switches on and off.
//
// Design choice: the records are used in place inside the level body, with 32-bit guest
// addresses in their pointer fields; resolution checks every offset against the body before it
// adds the base, and refuses a tree that shares or loops back to a node.
#pragma once

#include "Level/BoundingSphere.h"
#include "system/Maths.h"
#include "system/Types.h"

#include <cstdint>

// The renderer's draw distance and world switch (defined with the renderer's globals).
extern float drawDistance_g;
extern bool drawWorld_g;

struct LodModel {
    uint32_t model_m;  // the model's converted geometry (guest address once resolved)
    uint32_t volume_m; // BoundingSphere*
    float threshold_m;
    uint32_t type_m; // 1: shadow-casting instance model

    BoundingSphere* volume() const;
};
static_assert(sizeof(LodModel) == 16);

struct LodInstance {
    MAm4 instanceToWorld_m;
    MAv4 scale_m;
    uint32_t model_m; // LodModel*
    unsigned zoneBitmap;
    unsigned pad[2];

    LodModel* model() const;
    void initialise(const MAm4* placement, const MAv4& scale, LodModel* model);
    void render();
};
static_assert(sizeof(LodInstance) == 96);

struct LodShadowInstance : LodInstance {
    uint32_t volumeModel_m; // the shadow volume built for it (null until built)
    uint32_t shadowPad[3];
    MAv4 shadowScale_m;
    MAv4 translate_m;
};
static_assert(sizeof(LodShadowInstance) == 144);

struct LodNode {
    uint32_t model_m; // LodInstance*, 0 for a node that only groups children
    unsigned numChildren_m;
    uint32_t child_m; // LodNode** (an array of guest addresses)

    LodInstance* instance() const;
    LodNode* child(unsigned i) const;
    void render() const;
    void renderChildren_m() const;
    void renderToEnvMap(int) const {}
};
static_assert(sizeof(LodNode) == 12);

struct LodTree {
    LodNode root;
    void render() const;
    void renderToEnvMap(int frame) const { root.renderToEnvMap(frame); }
};

// Resolution of the records inside a level body of `length` bytes at guest address `base`.
// Every offset is checked against the body first; false leaves the records in an undefined but
// harmless state and the level must not use them.
bool lodResolveModels(uint32_t base, uint32_t length, LodModel* models, unsigned nModels);
// models/nModels: the level's model array (body offset), already resolved; every instance must
// name one of its records.
bool lodResolveTree(uint32_t base, uint32_t length, uint32_t rootOffset, uint32_t modelsOffset, unsigned nModels,
                    LodTree** tree);

// The zone masks.
void setVisibleZones(unsigned mask);
unsigned getVisibleZones();
void setZoneBoundingSpheres(int n, MAv4* spheres, int* zoneBits);
unsigned findVisibleZones(unsigned mask);
unsigned encodeNormal(const MAv3& n);

extern unsigned allVisibleZones_g;
extern unsigned visibleZones_g;
extern float measureScale_g;

// TEMPORARY seam until the renderer's camera and instance lists are merged: the values the walk
// reads of the current frame, and where an instance to draw goes (its clip flag and view
// distance computed as the renderer's fast clip test does).
struct LodFrameView {
    MAv4 camera;
    float tanHalfFieldOfView;
    Frustrum culling;
    Frustrum clipping; // plane 0 is the near plane
};
void lodSetFrameView(const LodFrameView& view);
const LodFrameView& lodFrameView();
typedef void (*LODADDINSTANCE)(const LodInstance* instance, const LodModel* model, bool clip, float distance);
LODADDINSTANCE lodSetAddInstance(LODADDINSTANCE fn);
