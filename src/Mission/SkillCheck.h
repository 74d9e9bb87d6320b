// What the skill-check nodes share: the player's car as they query it, the per-frame test whether
// the car is inside a trigger volume, the signed change of heading between two frames, and the one
// order in which every skill node reports its result.
#pragma once

#include "Mission/MissionNode.h"
#include "system/Maths.h"

struct PHbaseObj;

enum : DWORD {
    MSG_QUERYSPEED = 185,        // whole miles per hour
    MSG_QUERYINPUT = 187,        // the car's IInputStream, or 0
    MSG_QUERYWHEELSPIN = 188,    // an int
    MSG_QUERYACTIONBUTTON = 189, // pressure, 0 when released
    MSG_SETPOWERSCALE = 32769,   // the float at pParam scales the engine (1.0 normal)
};

// The collision test the polling nodes make each frame. It is phObjectsIntersect; the node test
// bench points it at a script of its own, since its car has no place in a physics world.
extern int (*g_pfnSkillObjectsIntersect)(PHbaseObj* a, PHbaseObj* b);

// The mission's player car, or 0.
HOBJECT SkillPlayer();
// The car's answers. A car that does not answer (no car, no input stream) counts as 0.
float SkillSpeed(HOBJECT hCar);
float SkillDamage(HOBJECT hCar);
int SkillWheelSpin(HOBJECT hCar);
bool SkillActionPressed(HOBJECT hCar);
// Whether the car's pad shows triangle or circle (the handbrake) pressed.
bool SkillHandbrakePulled(HOBJECT hCar);
// Whether the car's and the volume's collision shapes touch this frame. A missing volume, car or
// physics object on either side means "not inside", never a call with a null object.
bool SkillCarInside(HOBJECT hVolume, HOBJECT hCar);
// The car's heading: its local X axis in the world, from its physics body. False (and H unchanged)
// when the car has no body.
bool SkillCarHeading(HOBJECT hCar, MAv3& vectHeading);

// The signed change of heading from A to B, in (-pi, pi]: the arcsine of the vertical part of
// B x A, carried past a right angle when the two face apart.
float SkillHeadingChange(const MAv3& vectFrom, const MAv3& vectTo);

// success, specific 64, self-disable; or failure, specific 65, self-disable. The caller then sets
// its finished status.
void SkillSucceed(CMissionNode& node);
void SkillFail(CMissionNode& node);
// Seconds since a game frame, the frame difference taken as unsigned 32-bit.
float SkillSecondsSince(u32 uFrame);
// Degrees as mission files give them, in radians.
inline float SkillRadians(float fDegrees) { return fDegrees * 0.017453292f; }
