// Collision response: one contact, one closed-form impulse with restitution and Coulomb friction
// in a frame whose z axis is the contact normal. The game's pre-collision callback may decline the
// contact or change its materials; a singular collision matrix falls back to a normal-only impulse.
#pragma once

#include "physics/objects/obObject.h"

enum { DY_RESOLVED = 5, DY_NOT_RESOLVED = 6 };

struct DYcollisionInput {
    MAv3* rA; // contact point relative to A's centre of gravity
    OBobject* A;
    int materialA;
    MAv3* rB;
    OBobject* B; // dynamic, geometry or the terrain dummy
    int materialB;
};

struct _DYcollisionOutput {
    MAv3 deltaVelocityA;
    MAv3 deltaAngularMomentumA;
    MAv3 deltaVelocityB;
    MAv3 deltaAngularMomentumB;
    MAv3 impulse; // on A; B receives its negation
};

int dyCollision(DYcollisionInput* in, MAv3* normal, float depth, float friction, float elasticity, float eT, float spare,
                float microSpeed);
void dyCollisionFrameGet(PHframe* frame, MAv3* normal);
void dyCollisionFrameInfoGet(PHcollisionFrameInfo* info, MAv3* vA, MAv3* wA, MAv3* rA, MAv3* vB, MAv3* wB, MAv3* rB,
                             MAv3* normal, float microSpeed);
void _dyCollisionMassPropertiesGet(float* massA, MAm3* invInertiaA, float* massB, MAm3* invInertiaB, DYdynamics* a,
                                   DYdynamics* b, MAm3* spare);
void dyCollisionResolve(PHcollisionFrameInfo* info, PHbaseObj* a, PHbaseObj* b, float friction, float elasticity,
                        float spare, float eT, _DYcollisionOutput* out);
int dyAlgebraic(MAv3* J, MAv3* u, float friction, float elasticity, float eT, MAm3* K, MAm3* Kinverse);
int _dyPreCollisionCallBackHandle(OBobject* a, OBobject* b, PHcollisionFrameInfo* info);
void _dyPostCollisionCallBackHandle(OBobject* a, OBobject* b, PHcollisionFrameInfo* info, MAv3* impulse);

// K counts as singular when |det K| falls below this times the cube of its largest diagonal
// element (so the test does not depend on the bodies' mass scale).
constexpr float DY_SINGULAR_DETERMINANT = 1e-12f;
