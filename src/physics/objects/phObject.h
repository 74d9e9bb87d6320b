// The public object family: creation, kill, motion-type switches and accessors over the head that
// dynamic and geometry objects share. Dynamic-only accessors must be given dynamic objects.
#pragma once

#include "physics/interface/phEngine.h"

PHstatus phObjectCreate(PHengine* engine, PHcollisionModel* model, MAv3* position, MAq* orientation, OBobject** out);
void phObjectKill(PHbaseObj* object);

void phObjectApplyForceAtCOG(OBobject* o, MAv3* force);
void phObjectApplyTorqueAtCOG(OBobject* o, MAv3* torque);
void phObjectApplyImpulseAtCOG(OBobject* o, MAv3* linear, MAv3* angular);
void phObjectApplyImpulse(OBobject* o, MAv3* impulse, MAv3* point);

void phObjectPositionSet(PHbaseObj* o, MAv3* position);
void phObjectOrientationSet(PHbaseObj* o, MAq* orientation);
void phObjectVelocitySet(OBobject* o, MAv3* velocity);
void phObjectAngularMomentumSet(OBobject* o, MAv3* angularMomentum);
void phObjectMassSet(OBobject* o, float mass);
void phObjectMassTensorSet(OBobject* o, MAv3* inertia);
void phObjectGravitySet(OBobject* o, MAv3* gravity);
void phObjectSleepStatsSet(OBobject* o, PHsleepStats* stats);
// A copy of the sleep block for saving (valid until the next call), its supports made independent
// of the object; phObjectSleepStatsSet takes such a block back into any object of the engine.
PHsleepStats* phObjectSleepStats(OBobject* o);
void phObjectPreCollisionCallBackDataSet(PHbaseObj* o, int data);
void phObjectPostCollisionCallBackDataSet(PHbaseObj* o, int data);
int phObjectPreCollisionCallBackData(PHbaseObj* o);
int phObjectPostCollisionCallBackData(PHbaseObj* o);
void phObjectHashSet(OBobject* o, int hash);
uint32_t phObjectHashValue(PHbaseObj* o);
void phObjectMakeBallistic(OBobject* o);
void phObjectMakeStatic(OBobject* o);
void phObjectMakeSleeping(OBobject* o);
void phObjectWakeUp(PHbaseObj* o);
void phObjectMakeHackHeavyCar(OBobject* o);
int phObjectMotionType(OBobject* o);
void phObjectSetLineCheck(PHbaseObj* o, unsigned mask);
unsigned phObjectGetLineCheck(PHbaseObj* o);
void phObjectPrimitiveSetEnable(PHbaseObj* o, int i, int enable);
int phObjectPrimitiveGetEnable(PHbaseObj* o, int i);
float phObjectBoundingRadius(PHbaseObj* o);
int phObjectsIntersect(PHbaseObj* a, PHbaseObj* b);
MAm4* phObjectTransform(PHbaseObj* o);
MAv3* phObjectPosition(PHbaseObj* o);
MAv3* phObjectVelocity(OBobject* o);
MAv3* phObjectAngularMomentum(OBobject* o);
MAq* phObjectOrientation(OBobject* o);
MAv3* phObjectForce(OBobject* o);
MAv3* phObjectTorque(OBobject* o);
MAv3* phObjectGravity(OBobject* o);
MAm3* phObjectToWorldMatrix(OBobject* o);
MAm3* phObjectInverseMassMatrix(OBobject* o);
MAv3* phObjectAngularVelocity(OBobject* o);
MAq* phObjectOrientationChange(OBobject* o);
MAv3* phObjectMassTensor(OBobject* o);
float phObjectMass(OBobject* o);
void phObjectGetVelocity(OBobject* o, MAv3* out);
void phObjectGetAngularVelocity(OBobject* o, MAv3* out);
int phObjectPairArePenetrating(PHbaseObj* a, PHbaseObj* b);
float phObjectPairDistance(PHbaseObj* a, PHbaseObj* b);
int phObjectPrePromotionCallBackData(PHbaseObj* o);
int phObjectPostPromotionCallBackData(PHbaseObj* o);
int phGetShortestDistancesToPoint(OBobject* o, MAv3* point, PHclosestPoints** out);
