// What happens to a car when it hits something or ends up in a hopeless pose: the collision
// messages with their sparks, debris, splash, crash sound and rumble, the body damage that can
// fail the stunt, the impact handed to the part tree, the overturn and rest check, and the
// stunts' scripted ejections of the driver.
#include "Actors/Car.h"
#include "Actors/CarLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Actors/Driver.h"
#include "Actors/Panel.h"
#include "Actors/Part.h"
#include "Actors/VehiclePresets.h"
#include "Frontend/UserOptions.h"
#include "Game/LevelList.h"
#include "Game/PhysMaterialManager.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "System/PhysicsSetup.h"
#include "hw/census.h"
#include "System/System.h"
#include "System/InputStream.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "hw/trace.h"

float howMuchRighting = 6.0f;
float howMuchVelocityKilling = 0.3f;

namespace {

constexpr float kMinDamageImpulse = 1300.0f;
// HappyLandings' look down: how far, how high counts as way up, how low as landed.
constexpr float kLandingProbe = 20.0f, kWayUpHigh = 2.2f, kLanded = 1.0f;
constexpr int kHeavyCarMotion = 150;
constexpr int kWaterMaterial = 19;

// Falling into water: a splash at the car, and the contact's impulse becomes the pair's momentum
// (relative velocity x both masses), which is what the crash sound hears. Water that is not a
// moving body of its own (no object with the contact, or a static one) counts as still and
// massless: the impulse is then the car's own momentum.
void SplashDown(OBobject* body, const MAv3& velocity, COLLISIONINFO* ci)
{
    if (gSfxSplash) gSfxSplash->Booom(SfxVector(*phObjectPosition(&body->head)));
    PHbaseObj* other = ci->pOtherObject;
    const bool moving = other && other->kind == OB_KIND_DYNAMIC;
    const float otherMass = moving ? phObjectMass(reinterpret_cast<OBobject*>(other)) : 0.0f;
    const MAv3 otherVelocity = moving ? ci->otherVelocity : MAv3(0.0f, 0.0f, 0.0f);
    ci->impulse = (velocity - otherVelocity) * (phObjectMass(body) + otherMass);
    make_crash_sound(body, ci, true);
}

struct SavedFriction {
    bool halved = false;
    float mu33 = 0.0f, mu11 = 0.0f;
} g_friction;

} // namespace

float ImpactAngle(float x, float z)
{
    // atan(x / z) of a contact on the z = 0 line is +-90; at the centre there is no direction
    // (0 / 0), and it reads 0 like the rest of the x = 0 line.
    if (x == 0.0f && z == 0.0f)
        return 0.0f;
    const float a = z != 0.0f ? std::atan(x / z) * 57.2958f : (x > 0.0f ? 90.0f : -90.0f);
    if (x < 0.0f)
        return z > 0.0f ? -a : a + 90.0f;
    if (x > 0.0f)
        return z > 0.0f ? a + 270.0f : -a;
    return a;
}

void CarFrictionHalve()
{
    if (!_pCPhysMaterialManager || g_friction.halved)
        return;
    g_friction = {true, _pCPhysMaterialManager->mu(PHYS_MATERIAL_PLAYER_CAR), _pCPhysMaterialManager->mu(PHYS_MATERIAL_CAR)};
    _pCPhysMaterialManager->Setmu(PHYS_MATERIAL_PLAYER_CAR, g_friction.mu33 * 0.5f);
    _pCPhysMaterialManager->Setmu(PHYS_MATERIAL_CAR, g_friction.mu11 * 0.5f);
}

void CarFrictionRestore()
{
    if (!g_friction.halved)
        return;
    if (_pCPhysMaterialManager) {
        _pCPhysMaterialManager->Setmu(PHYS_MATERIAL_PLAYER_CAR, g_friction.mu33);
        _pCPhysMaterialManager->Setmu(PHYS_MATERIAL_CAR, g_friction.mu11);
    }
    g_friction.halved = false;
}

bool CarFrictionIsHalved() { return g_friction.halved; }

float Car::QueryDamage()
{
    damage = std::min(damage, 1.0f);
    return damage;
}

void Car::BeforeCollision(COLLISIONINFO* ci)
{
    if (!body || !ci)
        return;
    pastCarData[0].vel = *phObjectVelocity(body);
    pastCarData[0].angvel = *phObjectAngularVelocity(body);
    if (IsNonPlayer() || phObjectMotionType(body) == kHeavyCarMotion)
        return;
    PHbaseObj* other = ci->pOtherObject;
    if (other)
        phObjectWakeUp(other);
    if (ci->material[1] == kWaterMaterial) {
        // The census keeps water among the grounds the car reached (its wheels never meet it).
        hw::census::Note("ground", "WATER");
        if (pastCarData[0].vel.y() < -1.0f) {
            // The log tells a splash once, not for each step of the contact that makes it.
            static const Car* s_pLastSplash = nullptr;
            static unsigned s_uLastSplashFrame = 0;
            const unsigned frame = static_cast<unsigned>(CBase::GetGameFrame());
            if (s_pLastSplash != this || frame > s_uLastSplashFrame + 50 || frame < s_uLastSplashFrame)
                LogCarEvent(*this, "splashes into water");
            s_pLastSplash = this;
            s_uLastSplashFrame = frame;
            SplashDown(body, pastCarData[0].vel, ci);
        }
    }
    HOBJECT hOther = nullptr;
    if (other && g_pSystem)
        hOther = g_pSystem->m_Handles.CallbackDataToHandle(phObjectPreCollisionCallBackData(other));
    if (!hOther || hOther == m_hThisObject)
        return;
    auto* stream = reinterpret_cast<IInputStream*>(SendMessage(hOther, 187));
    if (!stream)
        return;
    const MAv3 relative = pastCarData[0].vel - ci->otherVelocity;
    if (relative.dot(relative) > 100.0f) {
        stream->OnCommand(2);
        if (other->kind == OB_KIND_DYNAMIC && phObjectMotionType(reinterpret_cast<OBobject*>(other)) == kHeavyCarMotion) {
            phObjectMakeBallistic(reinterpret_cast<OBobject*>(other));
            SendMessage(m_hThisObject, 258);
        }
    }
    CarFrictionHalve();
}

void Car::AfterCollision(COLLISIONINFO* ci)
{
    noCollisionCounter = 0;
    if (!ci)
        return;
    const bool player = !IsNonPlayer();
    if (player && !(body && phObjectMotionType(body) == kHeavyCarMotion))
        CarFrictionRestore();
    const float j = ci->impulse.length();
    if (player)
        CrashEffects(*ci, j);
    MAv3 point = ci->objectImpactPoint;
    MAv3 impulse = ci->impulse;
    Dent(point, impulse);
    make_crash_sound(body, ci, player);
}

void Car::Dent(MAv3& point, MAv3& impulse)
{
    if (g_pSystem && g_pSystem->GetStuntNum() == 53)
        impulse *= 0.5f;
    const float j = impulse.length();
    if (j > kMinDamageImpulse) {
        float t = pVehicle ? pVehicle->toughness : -1.0f;
        if (gs_LevelList.IsArena())
            t = ArenaDamageValues[ModelIndex(vid) % VEHICLE_COUNT].toughness;
        // A toughness of 0 would divide by zero: it counts as the most fragile, the largest step.
        const float scaled = t == -1.0f ? j : t != 0.0f ? j * 0.1f / t : 300000.0f;
        const bool wasIntact = damage < 1.0f;
        damage += scaled / 300000.0f;
        if (wasIntact && damage >= 1.0f && !RiderFallsEasily() && DamageOn() &&
            !(m_iCarFlags & CARFLAG_IGNOREDESTROYED))
            CMission::GetInstance()->StuntFailed(4);
    }
    if (!parts || j == 0.0f)
        return;
    MAm4 identity = MAm4::CreateIdentity();
    MAv3 reference = impulse;
    if (impulse.y() < 0.0f) {
        damagepending += j;
        MAv3 passed = impulse * (damagepending / j);
        const float before = passed.length();
        parts->Dent(*this, identity, point, passed, reference);
        damagepending = std::max(0.0f, damagepending - (before - passed.length()));
    } else {
        MAv3 passed = impulse;
        parts->Dent(*this, identity, point, passed, reference);
    }
}

void Car::CheckOverturned()
{
    if (!body || (m_iCarFlags & CARFLAG_IGNOREOVERTURNED) || !(IsOverTurned() || IsSleeping()))
        return;
    const int type = CarMissionType();
    if (type == kMissionTypeArenaGame || type == kMissionTypeArenaEditor || IsAutoRightOn()) {
        const MAm4& xf = *phObjectTransform(&body->head);
        const MAv3 f(xf[2]);
        if (std::fabs(f.y()) >= 0.999f)
            return;
        const MAv3 side = MAv3(0.0f, 1.0f, 0.0f).cross(f).getNormal();
        const MAv3 up = f.cross(side);
        MAm4 m = MAm4::CreateIdentity();
        m[0] = MAv4(side);
        m[1] = MAv4(up);
        m[2] = MAv4(f);
        MAq q = m.rotationIsOrthonormal(1e-4f) ? MAq(m) : MAq(MAm4::CreateIdentity());
        SetOrientation(q);
        phObjectOrientationSet(&body->head, &q);
        extremePosCounter = sleepCounter = 0;
        return;
    }
    CMission::GetInstance()->StuntFailed(IsSleeping() ? 4 : 7);
}

void Car::HappyLandings()
{
    if (!body || !g_pPhysicsEngine)
        return;
    PHLineCollisionParameters q{};
    q.exclude = body;
    q.point = *phObjectPosition(&body->head);
    q.direction = MAv3(0.0f, -1.0f, 0.0f);
    q.length = kLandingProbe;
    q.lineCheck = 1;
    PHLineCollisionResult hit{};
    // Nothing within reach counts as the full reach below: way up high.
    const float h = phLineCollision(g_pPhysicsEngine, &q, &hit, 8) == PH_succeeded ? hit.intercept : kLandingProbe;
    if (h > kWayUpHigh)
        m_bWayUpHigh = 1.0f;
    if (m_bWayUpHigh != 0.0f) {
        // Only a spin away from upright is met: one back towards it is left to carry on.
        const MAm4& xf = *phObjectTransform(&body->head);
        const MAv3 up(xf[1][0], xf[1][1], xf[1][2]);
        const MAv3 axis = up.cross(MAv3(0.0f, 1.0f, 0.0f));
        if (phObjectAngularMomentum(body)->dot(axis) < 0.0f)
            ApplyTwistAtCOG(axis * (phObjectMassTensor(body)->x() * 0.02f * howMuchRighting));
    }
    if (h < kLanded && m_bWayUpHigh != 0.0f) {
        m_bWayUpHigh = 0.0f;
        MAv3 v = GetVelocity();
        v[1] -= v[1] * howMuchVelocityKilling;
        SetVelocity(v);
        LogCarEvent(*this, "lands from way up high");
    }
}

// ---- The driver's scripted ejection ----

namespace {

struct SEjection {
    int stunt;
    e_DriverMotion exitMotion, nextMotion;
    float trigger;
    bool openDoor;
    MAv4 launch; // direction in the car's frame, then the speed factor
};
const SEjection kEjections[] = {
    {12, DRIVER_BALE_SNOWMOBILE_DRIVER_SNOWMOBILE, DRIVER_SNOWMOBILE_CURL_DRIVER_SNOWMOBILE, 0.7f, false, MAv4(1.0f, 0.7f, 0.0f, 0.75f)},
    {16, TRUCK_DRIVER_BALE_DRIVER_TRUCK, DRIVER_SNOWMOBILE_CURL_DRIVER_SNOWMOBILE, 0.5f, true, MAv4(1.0f, 0.7f, 0.0f, 0.7f)},
    {20, DRIVER_BALE_SPORTS_DRIVER_SPORTS, DRIVER_SPORTS_LAND_DRIVER_SPORTS, 0.5f, true, MAv4(1.0f, 0.7f, 0.0f, 0.7f)},
};
// The stunt whose car loses its roof and throws its driver straight up.
constexpr int kRoofStunt = 23;
constexpr int kCommandDriverGone = 9;

int CurrentStunt() { return g_pSystem ? g_pSystem->GetStuntNum() : 0; }

} // namespace

void Car::EjectDriver()
{
    if (!driverCosmetic || !m_pDriver)
        return;
    const int stunt = CurrentStunt();
    for (const SEjection& e : kEjections) {
        if (e.stunt != stunt)
            continue;
        m_pDriver->StartEjectDriverAnimation(e.exitMotion, e.nextMotion, e.trigger);
        m_bOpeningDoor = m_bOpeningDoor || e.openDoor;
        m_bEjection = true;
        hw::census::Note("eject", stunt);
        // The log shows a run's ejection: the figure itself is seen only in pictures.
        hw::trace::Report("Car: the driver bales out (stunt %d) at game frame %u\n", stunt, static_cast<unsigned>(CBase::GetGameFrame()));
        return;
    }
    if (stunt != kRoofStunt) {
        hw::trace::Report("Car: stunt %d scripts no ejection; the driver stays in\n", stunt);
        return;
    }
    m_pDriver->StartEjectDriverAnimation(DRIVER_SNOWMOBILE_CURL_DRIVER_SNOWMOBILE, DRIVER_SNOWMOBILE_CURL_DRIVER_SNOWMOBILE, 1.0f);
    hw::census::Note("eject", stunt);
    if (pInput)
        pInput->OnCommand(kCommandDriverGone);
    if (m_pRoof && !(m_pRoof->state & PART_DETACHED)) {
        MAm4 xf = m_pRoof->GetPanel2CarTransform();
        m_pRoof->Detach(*this, xf, 0);
        if (OBobject* roof = m_pRoof->body) {
            const MAv3 at(xf[3]);
            MAv3 v = pastCarData[0].vel + at.cross(pastCarData[0].angvel) + MAv3(0.0f, 20.0f, 0.0f);
            phObjectVelocitySet(roof, &v);
        }
    }
    driverCosmetic->IndividualDetach(*this, MAv4(0.0f, 1.0f, 0.0f, 3.0f), 0);
}

void Car::UpdateEjection()
{
    if (m_pDriver && m_bEjection && m_pDriver->IsEjectDriverAnimationFinished()) {
        if (pInput)
            pInput->OnCommand(kCommandDriverGone);
        // Stunts other than those listed launch as stunts 16 and 20 do.
        MAv4 launch(1.0f, 0.7f, 0.0f, 0.7f);
        const int stunt = CurrentStunt();
        for (const SEjection& e : kEjections)
            if (e.stunt == stunt)
                launch = e.launch;
        if (driverCosmetic)
            driverCosmetic->IndividualDetach(*this, launch, 0);
        hw::trace::Report("Car: the driver is thrown clear at game frame %u\n", static_cast<unsigned>(CBase::GetGameFrame()));
        m_bEjection = false;
    }
    if (m_bOpeningDoor && m_pDoor) {
        m_pDoor->fDoorAngle += 0.09f;
        if (m_pDoor->fDoorAngle >= 1.5f) {
            m_pDoor->fDoorAngle = 1.5f;
            m_bOpeningDoor = false;
        }
    }
}
