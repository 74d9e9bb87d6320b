// Everything besides contacts that changes a body's motion: force and torque (state that each
// apply call replaces and the integrator applies every sub-step), the one-sub-step radial push of
// an explosion, and buoyancy with drag for a body floating in a fluid volume.
#pragma once

#include "physics/objects/obObject.h"

// The largest velocity change an explosion gives a body; longer changes are shortened to it.
constexpr float DY_EXPLOSION_MAX_DELTA_V = 10.0f;

void dyApplyForceCG(DYdynamics* d, MAv3* force);
void dyApplyTorqueCG(DYdynamics* d, MAv3* torque);
void dyApplyForceWorld(DYdynamics* d, MAv3* force, MAv3* point);
void dyApplyForceBody(DYdynamics* d, MAv3* force, MAv3* point);
void dyExplode(DYdynamics* d, OBobject* object, MAv3* centre, float radius, float strength);
void phApplyBouyancy(OBobject* body, PHbaseObj* volume);
