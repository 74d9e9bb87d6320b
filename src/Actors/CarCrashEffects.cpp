// What a player's car shows and feels of a crash: sparks, debris and its smoke, and the pad's
// shake in the impact's direction; and the debris a spinning car sheds a piece at a time. Debris
// is in the paint of the car's model.
#include "Actors/Car.h"

#include <algorithm>
#include <cmath>

#include "Frontend/UserOptions.h"
#include "Mission/Mission.h"
#include "Mission/PropSeams.h"
#include "System/PhysicsSetup.h"
#include "System/Rumble.h"
#include "Sfx/SfxServices.h"
#include "physics/objects/phObject.h"

namespace {
constexpr float kSparksImpulse = 1500.0f, kDebrisImpulse = 2500.0f;
}

const tCSfxDebrisCode* Car::DebrisCode() const { return &gSfxCarDebrisCode[SpinDebrisCode(ModelIndex(vid))]; }

void Car::SpinDebris()
{
    if (m_uiSpinDebrisCounter > 0) {
        --m_uiSpinDebrisCounter;
        return;
    }
    const MAv3 w = *phObjectAngularVelocity(body);
    if (!(w.dot(w) > 3.5f * 3.5f))
        return;
    // A random direction: each component from the game's random numbers, in the order x, y, z.
    MAv3 r(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
        r[i] = static_cast<float>(GameRand() & 0xfff) / 2048.0f - 1.0f;
    const float r2 = r.dot(r);
    r = r2 < 1e-10f ? MAv3(0.0f, 1.0f, 0.0f) : r / std::sqrt(r2);
    const MAv3 position = *phObjectPosition(&body->head);
    const MAv3 velocity = *phObjectVelocity(body) * 0.022f + r * 0.085f;
    if (gSfxDebris) gSfxDebris->Spin(&position, &velocity, DebrisCode());
    m_uiSpinDebrisCounter = 3;
}

void Car::CrashEffects(const COLLISIONINFO& ci, float j)
{
    if (j >= kSparksImpulse && m_SfxSparks) {
        // A unit direction (the size goes in the strength), turned up: sparks fly off the ground,
        // never into it.
        MAv3 direction = ci.impulse / j;
        direction[1] = std::fabs(direction[1]);
        m_SfxSparks->Booom(SfxVector(ci.worldImpactPoint), SfxVector(direction), j * 0.0001f);
    }
    if (j >= kDebrisImpulse && body) {
        const MAv3 velocity = *phObjectVelocity(body) * -0.101f;
        if (gSfxDebris)
            gSfxDebris->Smash(&ci.worldImpactPoint, &velocity, std::min((j - kDebrisImpulse) / 30000.0f, 1.0f), DebrisCode());
        if (gSfxDebrisSmoke) gSfxDebrisSmoke->Booom(SfxVector(ci.worldImpactPoint));
    }
    // Live play only: a replay does not shake the pad.
    if (IsRumbleActive() && CMission::GetInstance()->IsRecording()) {
        // The rumbler takes the direction in whole degrees; the angle can be -90 on the z = 0 line.
        const float angle = ImpactAngle(ci.objectImpactPoint.x(), ci.objectImpactPoint.z());
        Rumbler.GameEventRumble(CRumbler::RUMBLE_COLLISION, j, static_cast<unsigned>(static_cast<int>(angle)), 0.0f);
    }
}
