// TEMPORARY: see CrashSound.h.
#include "Sound/ee/CrashSound.h"

#include <initializer_list>

#include "System/PhysicsSetup.h"

CrashSoundRecord& CrashSoundsMade() {
    static CrashSoundRecord s;
    return s;
}

void make_crash_sound(OBobject* obj, COLLISIONINFO* ci, bool b) {
    CrashSoundRecord& r = CrashSoundsMade();
    ++r.nCalls;
    r.pLastBody = obj;
    r.bLastFlag = b;
    if (ci) {
        r.lastImpulse = ci->impulse;
        r.lastMaterial[0] = ci->material[0];
        r.lastMaterial[1] = ci->material[1];
    }
}

ExplosionSoundRecord& ExplosionSoundsMade() {
    static ExplosionSoundRecord s;
    return s;
}

void make_explosion_sound(MAv3* pPosition) {
    ExplosionSoundRecord& r = ExplosionSoundsMade();
    ++r.nCalls;
    r.pLastPosition = pPosition;
    if (pPosition) r.lastPoint = *pPosition;
}

ExplosionSoundRecord& BulletSoundsMade() {
    static ExplosionSoundRecord s;
    return s;
}

void make_bullet_sound(MAv3* pPosition) {
    ExplosionSoundRecord& r = BulletSoundsMade();
    ++r.nCalls;
    r.pLastPosition = pPosition;
    if (pPosition) r.lastPoint = *pPosition;
}

void sound_forget_position(const MAv3* pPosition) {
    for (ExplosionSoundRecord* r : {&ExplosionSoundsMade(), &BulletSoundsMade()})
        if (pPosition && r->pLastPosition == pPosition) r->pLastPosition = nullptr;
}

SuspensionSoundRecord& SuspensionSoundsMade() {
    static SuspensionSoundRecord s;
    return s;
}

bool make_suspension_sound(float force, MAv3&, MAv3&) {
    if (!(force > 1.0f)) return false;
    SuspensionSoundRecord& r = SuspensionSoundsMade();
    ++r.nMade;
    r.lastForce = force;
    return true;
}
