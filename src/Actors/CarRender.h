// The car's drawing seam: what the car and its parts ask of the renderer (a visibility test of
// a bounding sphere, queuing a model at a matrix with a morph and damage amount, rebuilding and
// queuing a shadow volume). The game
// sends these to the real renderer; tests install a recording double to check every instance.
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

struct RendererModel;
struct ShadowModel;
struct ShadowInstanceData;
class ModifiableModel;

struct CarRenderInstance {
    RendererModel* model;
    MAm4 instanceToWorld;
    float closestZ;
    bool clip;
    bool morph;         // drawn morphed by damage
    float damage;       // morph value and damage amount when morph is set
    int substance;      // -1: the model's own
};

struct CarRenderSeam {
    // 0 when the sphere is outside the view; otherwise its closest depth and whether it crosses
    // the screen's edges.
    bool (*IsSphereVisible)(const MAv3& centre, float radius, float* pClosestZ, bool* pClip);
    void (*Queue)(const CarRenderInstance& instance);
    // The renderer's projection scale: the field of view of the frame, in radians.
    float (*ProjectionScale)();
    // Rebuilds the volume from the shadow model for the instance and the light (pointing from
    // the light), writing its dequantisation scale and translation.
    void (*MakeShadow)(ModifiableModel* volume, const ShadowModel* model, const ShadowInstanceData& instance,
                       const MAv4& light, MAv4* scale, MAv4* translate);
    // Queues the volume for this frame; the vectors are read when the frame is drawn.
    void (*QueueShadow)(ModifiableModel* volume, const MAv4* scale, const MAv4* translate);
};

// The seam in force (the real renderer's by default); a test may replace it and must restore it.
CarRenderSeam& CarRender();
CarRenderSeam CarRenderDefault();
