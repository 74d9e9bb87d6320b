// Mass properties of solid primitives: the volume of a box, cylinder or sphere and its inertia
// tensor about the model's origin. The builder weighs its models with them, and a model already
// resolved is weighed by the same rules where a stored tensor cannot be trusted.
#pragma once

#include "physics/model/mmModels.h"

// A solid's dimensions as the builder is given them (a box's full sizes, a cylinder's radius and
// full height along y, a sphere's radius) stored as its primitive holds them.
void mmSetSolidDimensions(PHprimitive* p, int type, float a, float b, float c);

// The primitive's volume as a solid; 0 for a kind that is none of the three.
float mmPrimitiveVolume(const PHprimitive* p);

// Adds to t the inertia tensor, about the model's origin, of the primitive as a solid of mass m:
// its own principal moments turned by its axes, and the parallel-axis term of its centre.
void mmPrimitiveAddInertia(const PHprimitive* p, float m, float t[3][3]);

// The diagonal of the inertia tensor about the model's origin of the model's enabled solids
// sharing `mass` by their volumes. False, with *tensor untouched, when the mass is not a positive
// number or the solids have no volume, or the answer would not be three positive numbers.
bool mmModelMassTensor(PHcollisionModel* model, float mass, MAv3* tensor);
// The same over n primitives in a row (a model's own, or solids described before any is built).
bool mmPrimitivesMassTensor(const PHprimitive* primitives, int n, float mass, MAv3* tensor);
