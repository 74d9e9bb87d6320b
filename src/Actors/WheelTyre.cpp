// The tyre: one wheel's ground contact turned into one force on the car body. The sideways grip is
// linear in the wheel's sideways speed and capped; the drive comes from the throttle alone; every
// wheel drags against the car's velocity; a tread deflection remembers the sideways slip.
#include "Actors/Wheel.h"

#include <algorithm>
#include <cmath>

#include "Actors/Car.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

// In index order these are the longest tread deflection, the decay rates for a rolling and a
// locked wheel, and the stiffness that turns deflection into force.
float RubberParameters[4] = {0.03f, 8.0f, 28.0f, 33.0f};

namespace {

constexpr float kSideCap = 692.138671875f;
constexpr float kStandardMass = 1260.0f;

MAv3 Row(const MAm4& m, int i) { return MAv3(m[i]); }

// Comparing squares leaves the square root and the division to vectors over the cap, so a zero
// vector comes back unchanged.
MAv3 CapLength(const MAv3& v, float cap)
{
    const float sq = v.dot(v);
    return sq > cap * cap ? v * (cap / std::sqrt(sq)) : v;
}

bool IsMotorcycle(const Car& car) { return ModelIndex(car.vid) == 13; }

} // namespace

void Wheel::ApplyTyreForces(Car& car, float suspensionForce, float traction, const MAv3& contactPoint,
                            const MAv3& velocity, const MAv3& angular, MAm4& M, float& groundSpeed)
{
    const bool motorcycle = IsMotorcycle(car), snowmobile = car.IsASnowmobile(), tuktuk = car.IsATukTuk();
    const bool locked = IsLocked(), front = IsFront(), driven = IsDriven();
    const TEVo* preset = car.cp.pOverrides;
    // Motorcycles and tuk-tuks take their down axis from the body's second row instead of the
    // wheel matrix's third.
    MAv3 down = -Row(M, 2);
    if ((tuktuk || motorcycle) && car.body)
        down = -Row(*phObjectTransform(&car.body->head), 1);
    if (driven)
        ++car.drivenWheelOnGroundCount;
    if (snowmobile) {
        traction = 1.0f;
        m_distanceFromCentreToBase = snowofse;
    }
    OBobject* ground = m_CollisionResult.hitObj;
    MAv3 V = velocity;
    if (ground) {
        // A point on a turning object moves at its velocity plus spin cross lever. Subtracting
        // that makes the slip relative to the surface, so a car carried along by a moving object
        // does not skid on it.
        const MAv3 lever = contactPoint - *phObjectPosition(&ground->head);
        V -= *phObjectVelocity(ground) + phObjectAngularVelocity(ground)->cross(lever);
    }
    car.m_fSpeedForSound = V.length();
    const MAv3 bodyAt = car.body ? *phObjectPosition(&car.body->head) : Row(M, 3);
    const MAv3 r = Row(M, 3) + down * 0.38f - bodyAt;
    // P includes the body's rotation at the contact and drives the grip; V leaves it out and
    // serves the drag and wheelSpeed below.
    const MAv3 P = V + angular.cross(r);
    const MAv3& R = m_ContactFrame[0];
    const MAv3& L = m_ContactFrame[1];
    const MAv3& N = m_ContactFrame[2];
    groundSpeed = P.dot(R);

    const bool tread = !car.IsNonPlayer() && !snowmobile && !tuktuk && !motorcycle;
    if (tread) {
        // A driven wheel under throttle holds no deflection, so the tread term near the end adds
        // nothing for it.
        if (std::fabs(car.cp.thrustPostBraking) > 0.002f && driven) {
            m_RubberDeformation = MAv3(0.0f, 0.0f, 0.0f);
        } else {
            float k;
            MAv3 S;
            if (!locked) {
                // At 0.32 per unit of speed, a ground speed of 1 gives k = 0.32 and keeps about
                // 73% of the deflection. From 6.25 upwards k reaches 2 and the deflection is
                // cleared outright.
                k = std::fabs(groundSpeed) * RubberParameters[1] * 0.04f;
                // A rolling wheel stores just the slip across its rolling direction; a locked one
                // stores the whole slip.
                S = P - R * P.dot(R);
            } else {
                k = P.length() * RubberParameters[2] * 0.04f;
                S = P;
            }
            // The slip is capped before the 0.04 step, so one call adds at most 0.0012 and
            // reaching the 0.03 cap from zero takes at least 25 calls.
            S = CapLength(S, RubberParameters[0]);
            m_RubberDeformation += S * 0.04f;
            if (k < 2.0f)
                m_RubberDeformation *= fastExp(-k);
            else
                m_RubberDeformation = MAv3(0.0f, 0.0f, 0.0f);
            m_RubberDeformation = CapLength(m_RubberDeformation, RubberParameters[0]);
            if (!locked)
                m_RubberDeformation -= R * m_RubberDeformation.dot(R);
            // The contact frame can turn between calls, so what was stored earlier is flattened
            // into the present ground plane again.
            m_RubberDeformation -= N * m_RubberDeformation.dot(N);
        }
    }

    MAv3 F(0.0f, 0.0f, 0.0f);
    // For a unit N the double cross product is P without its part along N, so a locked wheel grips
    // against its slide in whatever direction that goes.
    const MAv3 D = locked ? normalOr0(N.cross(P.cross(N))) : L;
    float side = car.frictionScale * P.dot(D);
    // Taken before the cap, so the skid amount keeps growing after the grip has levelled off.
    wheelSkidAmount = side / kStandardMass;
    if (!IsSteer() && wheelSkidAmount > car.cp.carSkidAmount)
        car.cp.carSkidAmount = wheelSkidAmount;
    // The cap comes before the front or rear factor, so the force can reach 692.14 times that
    // factor.
    side = std::clamp(side, -kSideCap, kSideCap) * (front ? car.frontFS : car.rearFS);
    const bool model28 = car.vid == 28;
    if (IsSteer() && locked) {
        side *= 0.75f;
        float extra = -2.0f * side * D.dot(L);
        const float d = P.dot(L);
        if (model28 && d * d > 0.0001f && extra / (d * kStandardMass) > 0.07f)
            extra = d * 88.2f;
        F += L * extra;
    }
    if (!front) {
        if (!locked && side * car.cp.wheelAngle < 0.0f)
            car.cp.autobrake = -1;
        // Each non-front wheel overwrites this, so the last one handled decides the value.
        car.cp.wheelSpeed = V.dot(R);
    }
    if (driven && !locked && !car.cp.gearchange && car.drivenWheelCount > 0) {
        // Two driven wheels each get the full thrust and four get half each, so the shares add up
        // to twice the thrust either way.
        float share = 2.0f / static_cast<float>(car.drivenWheelCount);
        // The ice arena boost takes the place of the preset's power and is not combined with it. A
        // preset power of 100 leaves the share unchanged.
        if (car.m_iHackFlags & HACK_ICEARENA)
            share *= 1.25f;
        else if (preset)
            share *= preset->power * 0.01f;
        share *= car.m_fHackPowerScale;
        F += R * (share * car.cp.thrustPostBraking);
    }
    if (!(motorcycle && front))
        F += V * (-3.69140625f * (car.IsNonPlayer() ? 1.0f : car.m_fDragScaler));

    if ((front && !locked && (motorcycle || tuktuk)) || (snowmobile && !front))
        side *= 2.0f;
    const float dD = P.dot(D);
    // Limits the rear grip to 0.38 of the standard mass per unit of slip: with slip 1 and side 600
    // the ratio is 0.476, so side becomes 478.8. The squared test keeps the division away from a
    // slip near zero.
    if (motorcycle && !front && dD * dD > 0.0001f && side / (dD * kStandardMass) > 0.38f)
        side = dD * 478.8f;
    if (model28 && dD * dD > 0.0001f && side / (dD * kStandardMass) > 0.07f)
        side = dD * 88.2f;
    F = (F - D * side) * traction;
    if (!snowmobile) {
        // Ground within 60 degrees of the down axis keeps the full force. Beyond that it drops at
        // once to about 0.75, then to 0.4375 at g = 0.25 and to nothing at zero or below.
        const float g = N.dot(down);
        if (g < 0.5f)
            F *= g >= 0.0f ? 1.0f - (1.0f - g) * (1.0f - g) : 0.0f;
    }
    if (motorcycle && !front)
        F *= wheel->transform[12] < 0.0f ? 0.6665f : 1.3335f; // a wheel on the centre line takes the larger share
    const float cog = preset ? preset->COGh * 0.001f : 0.257f;
    // Replaces the lever's part along down with cog, so the force acts at that height instead of
    // at the ground, which changes how strongly it tips the body.
    const MAv3 at = r - down * (r.dot(down) - cog);
    if (motorcycle && front) {
        // This part is applied and zeroed here, so it needs its own mass scaling; the scaling
        // further down then reaches just the suspension force.
        if (preset)
            F *= preset->mass / kStandardMass;
        car.ApplyForceAtPoint(F, at - Row(M, 0) * wheel->transform[12]);
        F = MAv3(0.0f, 0.0f, 0.0f);
    }
    F -= N * (suspensionForce * N.dot(down));
    // Added after the traction and slope scaling, hence its own traction factor. At the 0.03 cap
    // and traction 1 it is about 49.9.
    if (tread)
        F += m_RubberDeformation * (RubberParameters[3] * -50.4f * traction);
    if (preset)
        F *= preset->mass / kStandardMass;
    car.ApplyForceAtPoint(F, at);
    if (ground)
        PushGroundObject(contactPoint, F);
}

// Needs a hitObj, which the caller tests. The owner, if there is one, hears of the contact before
// the push and again after it with the new velocities; without an owner the object is still
// pushed.
void Wheel::PushGroundObject(const MAv3& contactPoint, const MAv3& force)
{
    OBobject* o = m_CollisionResult.hitObj;
    const int data = phObjectPreCollisionCallBackData(&o->head);
    HOBJECT owner = data && g_pSystem ? g_pSystem->m_Handles.CallbackDataToHandle(data) : nullptr;
    COLLISIONINFO info{};
    info.worldImpactPoint = contactPoint;
    info.objectImpactPoint = phObjectTransform(&o->head)->invertRotateTranslate() * contactPoint;
    info.axis = -m_ContactFrame[2];
    info.velocity = *phObjectVelocity(o);
    info.angularVelocity = *phObjectAngularVelocity(o);
    if (owner)
        SendMessage(owner, MSG_PRECOLLISION, &info);
    const float mass = phObjectMass(o);
    MAv3 J = force;
    // Keeps the object's change of speed to 1.5 per call: with mass 10, a force of 60 is cut to
    // 15. A mass of zero skips both the division and the limit.
    if (mass > 0.0f && J.length() / mass > 1.5f)
        J = J * (1.5f * mass / J.length());
    MAv3 impulse = -J;
    MAv3 offset = contactPoint - *phObjectPosition(&o->head);
    phObjectApplyImpulse(o, &impulse, &offset);
    if (owner) {
        info.impulse = impulse;
        info.velocity = *phObjectVelocity(o);
        info.angularVelocity = *phObjectAngularVelocity(o);
        SendMessage(owner, MSG_COLLISION, &info);
    }
}
