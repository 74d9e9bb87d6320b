// The physics operations the object model uses on an actor's physics object, as one table of
// functions. The system object fills it with the physics library's phObject* calls; creation and
// the motion-type switches stay null until the game sets up its engine. While an entry is null,
// the object model keeps the pose in the actor's record alone.
#pragma once

#include "system/Maths.h"

struct OBobject;
struct PHsleepStats;
struct PHcollisionModel;

struct ObjectPhysics {
    MAv3* (*Position)(OBobject* o);                          // phObjectPosition
    void (*PositionSet)(OBobject* o, MAv3* p);               // phObjectPositionSet
    MAq* (*Orientation)(OBobject* o);                        // phObjectOrientation
    void (*OrientationSet)(OBobject* o, MAq* q);             // phObjectOrientationSet
    void (*Kill)(OBobject* o);                               // phObjectKill
    void (*PreCollisionCallBackDataSet)(OBobject* o, int data);
    void (*PostCollisionCallBackDataSet)(OBobject* o, int data);

    // Snapshot support.
    int (*MotionType)(OBobject* o);                          // phObjectMotionType
    int (*HashValue)(OBobject* o);                           // phObjectHashValue
    void (*HashSet)(OBobject* o, int hash);                  // phObjectHashSet
    MAv3* (*Velocity)(OBobject* o);                          // phObjectVelocity
    void (*VelocitySet)(OBobject* o, MAv3* v);
    MAv3* (*AngularMomentum)(OBobject* o);                   // phObjectAngularMomentum
    void (*AngularMomentumSet)(OBobject* o, MAv3* v);
    PHsleepStats* (*SleepStats)(OBobject* o);                // phObjectSleepStats
    void (*SleepStatsSet)(OBobject* o, PHsleepStats* s);
    int (*CollisionGroup)(OBobject* o);
    void (*CollisionGroupSet)(OBobject* o, int group);
    unsigned (*GetLineCheck)(OBobject* o);
    void (*SetLineCheck)(OBobject* o, unsigned mask);
    void (*MakeBallistic)(OBobject* o, PHsleepStats* s);     // motion type 101
    void (*MakeStatic)(OBobject* o, PHsleepStats* s);        // 110
    void (*MakeSleeping)(OBobject* o, PHsleepStats* s);      // 120
    void (*MakeHackHeavyCar)(OBobject* o, PHsleepStats* s);  // 150
    // A new object of the running engine from the model, at the origin with identity orientation.
    OBobject* (*Create)(PHcollisionModel* model);
    void (*MassSet)(OBobject* o, float mass);
    void (*MassTensorSet)(OBobject* o, MAv3* inertia);
    // The force and the torque the next steps apply (each replaces the last, until set again).
    void (*ApplyForceAtCOG)(OBobject* o, MAv3* force);      // phObjectApplyForceAtCOG
    void (*ApplyTorqueAtCOG)(OBobject* o, MAv3* torque);    // phObjectApplyTorqueAtCOG
};

ObjectPhysics& GetObjectPhysics();

enum : int {
    PH_MOTION_DYNAMIC = 101,
    PH_MOTION_STATIC = 110,
    PH_MOTION_SLEEPING = 120,
    PH_MOTION_IMMUNE = 140,
    PH_MOTION_HEAVYCAR = 150,
};
