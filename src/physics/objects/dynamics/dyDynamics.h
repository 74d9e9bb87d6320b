// The rigid-body state of one dynamic object and its integrator: exact linear motion under
// constant acceleration, a rotational stepper whose order (Euler, midpoint, Cash-Karp) rises with
// the spin rate, and the sleep bookkeeping. Force and torque are state, never cleared here.
// The sleep block's three supports are 32-bit byte offsets from the owning record to the support's
// record (every dynamic record lives in one pool array), so the block keeps its 64-byte layout
// on a 64-bit host; 0 means no support.
#pragma once

#include "physics/interface/phTypes.h"

#include <cstdint>

enum {
    DY_DYNAMIC = 101,
    DY_STATIC = 110,
    DY_SLEEPING = 120,
    DY_IMMUNE = 140,
    DY_HEAVY_CAR = 150,
};

struct DYsleepBlock {
    MAv3 first;  // first sleep direction
    MAv3 second; // second sleep direction
    int stage;   // 0, 1 or 2
    int holdOff; // always 0
    int32_t supports[3];
    int missCount;
    int reserved[2];
};
static_assert(sizeof(DYsleepBlock) == sizeof(PHsleepStats));

struct DYdynamics {
    MAv3 position;
    MAv3 velocity;
    MAq orientation;
    MAv3 angularMomentum;
    MAv3 force;
    MAv3 torque;
    MAv3 gravity;
    MAm3 rotation;   // body axes in world coordinates, one per column
    MAm3 invInertia; // world frame
    MAv3 angularVelocity;
    MAq orientationRate;
    MAv3 inertia; // principal moments, body frame
    float mass;
    DYsleepBlock sleep;
    int motionType;
};

void dyInitialise(DYdynamics* d, MAv3* position, MAq* orientation, MAv3* gravity);
int dyUpdateState(DYdynamics* d);
void dyDeriveInvMassMatrix(DYdynamics* d);
void dyDeriveOrientationChange(DYdynamics* d);
void dyEvolveDynamics(DYdynamics* d, float dt);
void _dyForwardDynamics(DYdynamics* d, float dt);
void dyStepRunge1(DYdynamics* d, float dt);
void dyStepRunge2(DYdynamics* d, float dt);
void dyStepRunge5(DYdynamics* d, float dt);
// Which stepper _dyForwardDynamics takes for this body and step: 1, 2 or 5.
int dyStepperOrder(const DYdynamics* d, float dt);
void dyGetPositionAfterTimeStep(DYdynamics* d, MAv3* out, float t);
MAq dyOrientationChange(MAv3* angularMomentum, MAq* orientation, MAv3* inertia);

void dyPutToSleep(DYdynamics* d);
void _dyCheckSuport(DYdynamics* d);
void _dyNewSleepCounterIncrement(DYdynamics* self, DYdynamics* other, MAv3* offset);
void _dyWakeUp(DYdynamics* d);
void _dySleepCounterReset(DYdynamics* d);
void _dyAddSupport(DYdynamics* self, DYdynamics* support);
DYdynamics* _dySupport(DYdynamics* d, int slot);

void dyRollingFriction(DYdynamics* d);
int dyImmuneToCollisions(const DYdynamics* d);
void dyPushOut(MAv3* normal, float depth, PHbaseObj* a, PHbaseObj* b);

// Quaternion helpers shared by the dynamics, the objects and the forces.
MAm3 dyRotationFromQuaternion(const MAq& q);
MAq dyNormalise(const MAq& q);
// The world form R diag(1/m) R^T of a tensor diagonal in the body frame (rotation r).
MAm3 dyInverseInertia(const MAm3& r, const MAv3& moments);
MAv3 dyRotate(const MAq& q, const MAv3& v); // q v q*
