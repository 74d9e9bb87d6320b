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

// The renderer's draw distances and world switch (defined with the renderer's globals). The walk
// reads the frame's camera, field of view and frusta from the renderer and adds its instances
// to the renderer's display list; a shadow instance it draws within the shadow draw distance
// adds its volume too, while drawStaticShadows_g is set (the level's drawing sets it from the
// render state's shadow switch every frame).
extern float drawDistance_g;
extern float shadowDrawDistance_g;
extern bool drawWorld_g;
extern bool drawStaticShadows_g;

struct LodInstance;
struct RendererModel;

struct LodModel {
    uint32_t model_m;  // stored: the converted geometry's offset; resolved: its first RendererModel
    uint32_t volume_m; // BoundingSphere*
    float threshold_m;
    uint32_t type_m; // 1: shadow-casting instance model

    BoundingSphere* volume() const;
    RendererModel* rendererModel() const; // null: nothing to draw
    // Adds a normal instance of the model for the instance (clipped or not, at its distance).
    void render(const LodInstance* instance, bool clip, float distance) const;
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
    void buildStaticShadow(const MAv4& lightDirection);
};
static_assert(sizeof(LodInstance) == 96);

struct ShadowModel;
class ModifiableModel;

// An instance of a shadow-casting model (type 1). Its shadow geometry is its own: the word after
// the volume holds the body offset of the instance's shadow model (0: it casts none), which
// resolution relocates and checks like every other record.
struct LodShadowInstance : LodInstance {
    uint32_t volumeModel_m; // ModifiableModel*: the shadow volume built for it (null until built)
    uint32_t shadowModel_m; // ShadowModel*
    uint32_t shadowPad[2];
    MAv4 shadowScale_m; // the volume's dequantisation (makeShadow)
    MAv4 translate_m;

    // No volume yet; the shadow model's offset becomes an address.
    void resolveShadow(uint32_t base);
    ModifiableModel* volume() const;
    const ShadowModel* shadowModel() const;
    // Builds the volume for the light once (unit scale, the instance's placement).
    void buildShadow(const MAv4& lightDirection);
    void renderShadow(float distance, bool clip) const;
    void releaseShadow();
};
static_assert(sizeof(LodShadowInstance) == 144);
// Where the stored shadow instance keeps its shadow model's offset (after the 96-byte instance
// and the volume word).
constexpr uint32_t kLodShadowModelWord = 100;

struct LodNode {
    uint32_t model_m; // LodInstance*, 0 for a node that only groups children
    unsigned numChildren_m;
    uint32_t child_m; // LodNode** (an array of guest addresses)

    LodInstance* instance() const;
    LodNode* child(unsigned i) const;
    void render() const;
    void renderChildren_m() const;
    void renderToEnvMap(int) const {}
    void buildStaticShadows(const MAv4& lightDirection);
    void releaseStaticShadows();
};
static_assert(sizeof(LodNode) == 12);

struct LodTree {
    LodNode root;
    void render() const;
    void renderToEnvMap(int frame) const { root.renderToEnvMap(frame); }
    // Depth first, a node's own instance before its children: each shadow instance builds its
    // volume for the light (the negated sun) once; release gives every volume back.
    void buildStaticShadows(const MAv4& lightDirection);
    void releaseStaticShadows();
};

// Resolution of the records inside a level body of `length` bytes at guest address `base`.
// Every offset is checked against the body first; false leaves the records in an undefined but
// harmless state and the level must not use them. With a texture set, each model's converted
// geometry is resolved against it (a block named by several models once) and the model takes
// its first renderer model; without one, or with a block of no models, nothing is drawn.
bool lodResolveModels(uint32_t base, uint32_t length, LodModel* models, unsigned nModels,
                      const struct SCompiledTsdHeader* textures = nullptr);
// models/nModels: the level's model array (body offset), already resolved; every instance must
// name one of its records, no tree record may lie on the array, and a shadow instance's shadow
// model must lie in the body, overlap no other and pass the shadow model's checks, which it
// keeps after everything is relocated. shadowInstances, when given, receives the number of
// shadow instances the tree places (each counted once): with none, building and releasing the
// static shadows has nothing to do. [laterBegin, laterEnd), when not empty, is a section the
// level relocates after the tree (its terrain grid): no tree record may lie in it either.
bool lodResolveTree(uint32_t base, uint32_t length, uint32_t rootOffset, uint32_t modelsOffset, unsigned nModels,
                    LodTree** tree, unsigned* shadowInstances = nullptr, uint32_t laterBegin = 0, uint32_t laterEnd = 0);

// The zone masks.
void setVisibleZones(unsigned mask);
unsigned getVisibleZones();
void setZoneBoundingSpheres(int n, MAv4* spheres, int* zoneBits);
unsigned findVisibleZones(unsigned mask);
unsigned encodeNormal(const MAv3& n);

extern unsigned allVisibleZones_g;
extern unsigned visibleZones_g;
extern float measureScale_g;
