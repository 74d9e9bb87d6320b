// TEMPORARY stand-in for the impact sounds, until the sound subsystem's crash-sound manager
// lands: make_crash_sound plays nothing and keeps what it was asked (how many contacts, and the
// last one's body, impulse, materials and flag), which is all its callers can observe of it.
// The real one has a hold-off of a few frames; the stand-in answers every call so that tests see
// each contact that asked for a sound.
#pragma once

#include "system/Maths.h"

struct COLLISIONINFO;
struct OBobject;

// A positional impact sound for a body's contact; b: the car player's contact (or a splash),
// heard from the sound camera.
void make_crash_sound(OBobject* obj, COLLISIONINFO* ci, bool b);

struct CrashSoundRecord {
    unsigned nCalls = 0;
    OBobject* pLastBody = nullptr;
    MAv3 lastImpulse = MAv3(0.0f, 0.0f, 0.0f);
    int lastMaterial[2] = {0, 0};
    bool bLastFlag = false;
};

CrashSoundRecord& CrashSoundsMade();

// The explosion sound at a point (bank 20, sample 0, when audible). The real sound keeps the
// pointer as its position while it plays, so callers pass storage that outlives the call. The
// stand-in keeps how many were asked for and the last point.
void make_explosion_sound(MAv3* pPosition);

struct ExplosionSoundRecord {
    unsigned nCalls = 0;
    const MAv3* pLastPosition = nullptr;
    MAv3 lastPoint = MAv3(0.0f, 0.0f, 0.0f);
};

ExplosionSoundRecord& ExplosionSoundsMade();

// A bullet or impact sound at a point; the same pointer contract as the explosion sound.
void make_bullet_sound(MAv3* pPosition);
ExplosionSoundRecord& BulletSoundsMade();

// The owner of a position that positional sounds may still follow is going away: every sound
// following it stops doing so (keeps its last place) and never reads the storage again.
void sound_forget_position(const MAv3* pPosition);

// A suspension thump of the given force at a point: the real one picks one of three samples by
// force and makes nothing at or below 1.0, and says whether it made one. The stand-in answers
// the same and keeps how many were made and the last force.
bool make_suspension_sound(float force, MAv3& pos, MAv3& vel);

struct SuspensionSoundRecord {
    unsigned nMade = 0;
    float lastForce = 0.0f;
};

SuspensionSoundRecord& SuspensionSoundsMade();
