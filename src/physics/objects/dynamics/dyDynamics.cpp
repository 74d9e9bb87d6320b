/*
 * Integrates rigid bodies, puts them to sleep and pushes overlapping pairs apart. Angular momentum
 * and orientation are the rotational state; the rotation matrix, inverse inertia, angular velocity
 * and orientation rate are derived from them and must be refreshed after a change, which
 * dyUpdateState does in full. A step moves position and velocity in closed form, then hands the
 * orientation to one of three Runge-Kutta steppers chosen by spin and step length. Contact offsets
 * fed to the sleep counter decide when a body rests, and a sleeping body remembers which sleeping
 * bodies hold it up so that it can wake with them.
 */
#include "physics/objects/dynamics/dyDynamics.h"

#include "physics/objects/obObject.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// Temporary state of one Runge-Kutta stage: only what the orientation rate needs.
struct StageRate {
    MAm3 rotation;
    MAm3 invInertia;
    MAv3 omega;
    MAq rate;
};

MAq RateOf(const MAv3& w, const MAq& q)
{
    // 1/2 (w, 0) (x) q: xyz = 1/2 (q.w w + w x q.xyz), w = -1/2 (w . q.xyz)
    const MAv3 v(q[0], q[1], q[2]);
    const MAv3 c = w.cross(v);
    return MAq(0.5f * (q[3] * w[0] + c[0]), 0.5f * (q[3] * w[1] + c[1]), 0.5f * (q[3] * w[2] + c[2]),
               -0.5f * w.dot(v));
}

// Runs the same chain as dyUpdateState on temporary values, leaving the body untouched. q must
// already be of unit length.
StageRate Derive(const MAq& q, const MAv3& angularMomentum, const MAv3& inertia)
{
    StageRate s;
    s.rotation = dyRotationFromQuaternion(q);
    s.invInertia = dyInverseInertia(s.rotation, inertia);
    s.omega = s.invInertia * angularMomentum;
    s.rate = RateOf(s.omega, q);
    return s;
}

MAq Add(const MAq& a, const MAq& b, float k)
{
    return MAq(a[0] + b[0] * k, a[1] + b[1] * k, a[2] + b[2] * k, a[3] + b[3] * k);
}

// Supports are stored as byte offsets from the body itself, with 0 for an empty slot. They stay
// valid only while both bodies keep their distance in memory.
DYdynamics* Resolve(DYdynamics* self, int32_t offset)
{
    return offset == 0 ? nullptr : reinterpret_cast<DYdynamics*>(reinterpret_cast<char*>(self) + offset);
}

float HDot(const MAv3& a, const MAv3& b) { return a[0] * b[0] + a[2] * b[2]; }

} // namespace

MAm3 dyRotationFromQuaternion(const MAq& q)
{
    // Holds for unit quaternions only. Each row of three below is the world direction of one body
    // axis: for a quarter turn about y, q = (0, 0.7071, 0, 0.7071), the first is (0, 0, -1).
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return MAm3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w),
                2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w),
                2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y));
}

MAm3 dyInverseInertia(const MAm3& r, const MAv3& moments)
{
    // R diag(1/m) R^T, built as the sum of each body axis' outer product over its moment.
    MAm3 inv;
    for (int j = 0; j < 3; ++j) {
        MAv3 column(0.0f, 0.0f, 0.0f);
        // Each moment is a divisor, so none may be zero.
        for (int i = 0; i < 3; ++i)
            column = column + r[i] * (r[i][j] / moments[i]);
        inv[j] = column;
    }
    return inv;
}

MAq dyNormalise(const MAq& q)
{
    // A quaternion of zero length has no direction to keep and would divide by zero here.
    const float k = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return MAq(q[0] * k, q[1] * k, q[2] * k, q[3] * k);
}

MAv3 dyRotate(const MAq& q, const MAv3& v)
{
    return dyRotationFromQuaternion(q) * v;
}

void dyDeriveInvMassMatrix(DYdynamics* d)
{
    d->rotation = dyRotationFromQuaternion(d->orientation);
    d->invInertia = dyInverseInertia(d->rotation, d->inertia);
}

void dyDeriveOrientationChange(DYdynamics* d)
{
    d->angularVelocity = d->invInertia * d->angularMomentum;
    d->orientationRate = RateOf(d->angularVelocity, d->orientation);
}

int dyUpdateState(DYdynamics* d)
{
    // The order matters: the matrix formula needs a unit quaternion, and the orientation rate
    // needs the new inverse inertia.
    d->orientation = dyNormalise(d->orientation);
    dyDeriveInvMassMatrix(d);
    dyDeriveOrientationChange(d);
    return 0;
}

void dyInitialise(DYdynamics* d, MAv3* position, MAq* orientation, MAv3* gravity)
{
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->position = *position;
    d->gravity = *gravity;
    d->orientation = *orientation;
    const MAv3 zero(0.0f, 0.0f, 0.0f);
    d->velocity = d->angularMomentum = d->force = d->torque = zero;
    // Unit inertia and mass keep the divisions valid until real values are set. After changing
    // inertia, call dyUpdateState, since invInertia is computed from it.
    d->inertia = MAv3(1.0f, 1.0f, 1.0f);
    d->mass = 1.0f;
    d->motionType = DY_DYNAMIC;
    dyUpdateState(d);
    _dySleepCounterReset(d);
}

int dyStepperOrder(const DYdynamics* d, float dt)
{
    // The choice depends on spin times dt: below about 0.204 one stage is enough, below about 1.28
    // two are, and beyond that the fifth-order step runs. At dt = 0.02, angular speeds of 10, 50
    // and 100 give 1, 2 and 5.
    const float r = d->angularVelocity.MagnitudeSqr() / 2500.0f;
    // A body without spin would divide by zero below.
    if (r == 0.0f)
        return 1;
    const float limit = 1.6667e-5f / r;
    if (dt * dt < limit)
        return 1;
    if (dt * dt * dt < limit / std::sqrt(r))
        return 2;
    return 5;
}

void _dyForwardDynamics(DYdynamics* d, float dt)
{
    const MAv3 a = d->force / d->mass + d->gravity;
    // Position goes first because the formula needs the velocity from the start of the step. It is
    // exact for constant acceleration: from rest with a = -10 and dt = 0.1, the body moves -0.05
    // and ends at speed -1.
    d->position = d->position + (d->velocity + a * (0.5f * dt)) * dt;
    d->velocity = d->velocity + a * dt;
    switch (dyStepperOrder(d, dt)) {
    case 1: dyStepRunge1(d, dt); break;
    case 2: dyStepRunge2(d, dt); break;
    default: dyStepRunge5(d, dt); break;
    }
}

void dyEvolveDynamics(DYdynamics* d, float dt)
{
    if (d->motionType == DY_DYNAMIC || d->motionType == DY_HEAVY_CAR)
        _dyForwardDynamics(d, dt);
}

void dyStepRunge1(DYdynamics* d, float dt)
{
    // Uses the rate stored by the last update. The sum is no longer of unit length, which
    // dyUpdateState corrects.
    d->orientation = Add(d->orientation, d->orientationRate, dt);
    d->angularMomentum = d->angularMomentum + d->torque * dt;
    dyUpdateState(d);
}

void dyStepRunge2(DYdynamics* d, float dt)
{
    // Half a step gives an estimate of the state at the midpoint, and the rate found there carries
    // the orientation over the whole step.
    const MAq qHalf = dyNormalise(Add(d->orientation, d->orientationRate, 0.5f * dt));
    const MAv3 lHalf = d->angularMomentum + d->torque * (0.5f * dt);
    const StageRate mid = Derive(qHalf, lHalf, d->inertia);
    d->orientation = Add(d->orientation, mid.rate, dt);
    d->angularMomentum = d->angularMomentum + d->torque * dt;
    dyUpdateState(d);
}

void dyStepRunge5(DYdynamics* d, float dt)
{
    const MAq q = d->orientation;
    const MAv3 L = d->angularMomentum;
    const MAv3 tau = d->torque;
    auto stage = [&](const MAq& qs, float node) {
        // Torque is constant during the step, so the momentum at any stage is known exactly and
        // only the orientation needs the staged estimates.
        return Derive(dyNormalise(qs), L + tau * (node * dt), d->inertia).rate;
    };
    auto combine = [&](std::initializer_list<std::pair<const MAq*, float>> terms) {
        MAq sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (const auto& [k, w] : terms)
            sum = Add(sum, *k, w);
        return Add(q, sum, dt);
    };
    // The first stage is the stored rate, so the derived state must be up to date on entry.
    const MAq k1 = d->orientationRate;
    // These are the Cash-Karp coefficients. The weights in each row add up to that stage's node,
    // as in 3/40 + 9/40 = 3/10, so a change to one number breaks the order of accuracy.
    const MAq k2 = stage(combine({{&k1, 1.0f / 5.0f}}), 1.0f / 5.0f);
    const MAq k3 = stage(combine({{&k1, 3.0f / 40.0f}, {&k2, 9.0f / 40.0f}}), 3.0f / 10.0f);
    const MAq k4 = stage(combine({{&k1, 3.0f / 10.0f}, {&k2, -9.0f / 10.0f}, {&k3, 6.0f / 5.0f}}), 3.0f / 5.0f);
    const MAq k5 = stage(combine({{&k1, -11.0f / 54.0f}, {&k2, 5.0f / 2.0f}, {&k3, -70.0f / 27.0f},
                                  {&k4, 35.0f / 27.0f}}),
                         1.0f);
    const MAq k6 = stage(combine({{&k1, 1631.0f / 55296.0f}, {&k2, 175.0f / 512.0f}, {&k3, 575.0f / 13824.0f},
                                  {&k4, 44275.0f / 110592.0f}, {&k5, 253.0f / 4096.0f}}),
                         7.0f / 8.0f);
    // The final weights add up to 1. k2 and k5 have weight zero and serve only to build later
    // stages.
    d->orientation = combine({{&k1, 37.0f / 378.0f}, {&k3, 250.0f / 621.0f}, {&k4, 125.0f / 594.0f},
                              {&k6, 512.0f / 1771.0f}});
    d->angularMomentum = L + tau * dt;
    dyUpdateState(d);
}

void dyGetPositionAfterTimeStep(DYdynamics* d, MAv3* out, float t)
{
    // Same closed form as _dyForwardDynamics, but the body is left as it is.
    const MAv3 a = d->force / d->mass + d->gravity;
    *out = d->position + (d->velocity + a * (0.5f * t)) * t;
}

MAq dyOrientationChange(MAv3* angularMomentum, MAq* orientation, MAv3* inertia)
{
    return Derive(dyNormalise(*orientation), *angularMomentum, *inertia).rate;
}

void _dySleepCounterReset(DYdynamics* d)
{
    // A sleeping body keeps its supports, because _dyCheckSuport needs them to wake it.
    if (d->motionType == DY_SLEEPING)
        return;
    d->sleep.stage = 0;
    d->sleep.holdOff = 0;
    d->sleep.missCount = 0;
    d->sleep.supports[0] = d->sleep.supports[1] = d->sleep.supports[2] = 0;
}

void _dyWakeUp(DYdynamics* d)
{
    if (d->motionType != DY_SLEEPING)
        return;
    // The type must change first, or the reset would return at once and leave the old supports in
    // place.
    d->motionType = DY_DYNAMIC;
    _dySleepCounterReset(d);
}

DYdynamics* _dySupport(DYdynamics* d, int slot)
{
    return Resolve(d, d->sleep.supports[slot]);
}

void _dyAddSupport(DYdynamics* self, DYdynamics* support)
{
    // The 32-bit offset requires both bodies to lie within 2 GB of each other.
    const int32_t offset =
        static_cast<int32_t>(reinterpret_cast<char*>(support) - reinterpret_cast<char*>(self));
    for (int i = 0; i < 3; ++i)
        if (self->sleep.supports[i] == offset)
            return;
    // With all three slots taken, a further support is silently ignored.
    for (int i = 0; i < 3; ++i)
        if (self->sleep.supports[i] == 0) {
            self->sleep.supports[i] = offset;
            return;
        }
}

void dyPutToSleep(DYdynamics* d)
{
    // A body that is still too fast is slowed by half and must gather its contacts anew: a speed
    // of 0.8 drops to 0.4, and the next attempt can succeed.
    if (d->velocity.length() > 0.5f || d->angularVelocity.length() > 1.0f) {
        d->velocity = d->velocity * 0.5f;
        d->angularMomentum = d->angularMomentum * 0.5f;
        dyDeriveOrientationChange(d);
        _dySleepCounterReset(d);
        return;
    }
    d->velocity = MAv3(0.0f, 0.0f, 0.0f);
    d->angularMomentum = MAv3(0.0f, 0.0f, 0.0f);
    dyDeriveOrientationChange(d);
    d->motionType = DY_SLEEPING;
}

void _dyNewSleepCounterIncrement(DYdynamics* self, DYdynamics* other, MAv3* offset)
{
    if (self->motionType == DY_HEAVY_CAR)
        return;
    // Only contacts with something at rest count; a null other is accepted too.
    if (other != nullptr && other->motionType != DY_STATIC && other->motionType != DY_SLEEPING &&
        other->motionType != DY_IMMUNE)
        return;
    const MAv3 r = *offset;
    // An offset less than 0.1 long horizontally gives no usable direction.
    if (r[0] * r[0] + r[2] * r[2] < 0.01f)
        return;
    DYsleepBlock& s = self->sleep;
    bool qualifies = false;
    if (s.stage == 0) {
        s.first = r;
        s.stage = 1;
        qualifies = true;
    } else if (s.stage == 1) {
        // The second offset must point at least about 90 degrees away from the first. Both are
        // then replaced by their horizontal perpendiculars, each turned towards the other offset.
        if (HDot(s.first, r) < 0.01f) {
            MAv3 p1(s.first[2], 0.0f, -s.first[0]);
            if (HDot(p1, r) < 0.0f)
                p1 = -p1;
            MAv3 p2(r[2], 0.0f, -r[0]);
            if (HDot(p2, s.first) < 0.0f)
                p2 = -p2;
            s.first = p1;
            s.second = p2;
            s.stage = 2;
            qualifies = true;
        }
    } else if (HDot(s.first, r) < 0.01f && HDot(s.second, r) < 0.01f) {
        dyPutToSleep(self);
        qualifies = true;
    }
    if (!qualifies) {
        const int before = s.missCount++;
        // The 52nd miss since the last reset discards the collected directions, so a poor first
        // choice cannot block sleep for good.
        if (before >= 51 && self->motionType != DY_SLEEPING)
            _dySleepCounterReset(self);
        return;
    }
    // Only a sleeping neighbour is recorded, as it may wake later and must then take this body
    // with it.
    if (other != nullptr && other->motionType == DY_SLEEPING)
        _dyAddSupport(self, other);
}

void _dyCheckSuport(DYdynamics* d)
{
    for (int i = 0; i < 3; ++i) {
        DYdynamics* support = _dySupport(d, i);
        // One support awake is enough. The reset then clears all slots, so the remaining passes
        // find nothing.
        if (support != nullptr && support->motionType != DY_SLEEPING && d->motionType == DY_SLEEPING) {
            d->motionType = DY_DYNAMIC;
            _dySleepCounterReset(d);
        }
    }
}

void dyRollingFriction(DYdynamics* d)
{
    // Takes one percent of the spin per call, so the effect depends on how often it is called.
    d->angularMomentum = d->angularMomentum * 0.99f;
    dyDeriveOrientationChange(d);
}

int dyImmuneToCollisions(const DYdynamics* d)
{
    return d->motionType == DY_STATIC || d->motionType == DY_SLEEPING || d->motionType == DY_IMMUNE;
}

namespace {

float PushMass(PHbaseObj* o)
{
    if (o->kind == OB_KIND_DYNAMIC) {
        const DYdynamics& d = reinterpret_cast<OBobject*>(o)->dynamics;
        if (d.motionType == DY_DYNAMIC)
            return d.mass;
    }
    // Anything but a DY_DYNAMIC body counts as practically immovable, DY_HEAVY_CAR included.
    return 1e16f;
}

// A body lifted by h pays for it from its vertical speed (g taken as 10); one that cannot ends
// at rest vertically and loses a little spin.
void PayForLift(DYdynamics* d, float h)
{
    const float vy = d->velocity[1];
    // From v^2 - 2gh: with h = 0.01, a vertical speed of 1 becomes 0.894, while 0.3 is too little
    // and becomes 0.
    const float v2 = vy * vy - 2.0f * 10.0f * h;
    if (v2 > 0.0f) {
        d->velocity[1] = std::copysign(std::sqrt(v2), vy);
    } else {
        d->velocity[1] = 0.0f;
        dyRollingFriction(d);
    }
}

} // namespace

void dyPushOut(MAv3* normal, float depth, PHbaseObj* a, PHbaseObj* b)
{
    MAv3 d = *normal * depth;
    const float len = d.length();
    // One call separates the pair by at most 0.01, so a deep overlap is worked off over several
    // calls.
    if (len > 0.01f)
        d = d * (0.01f / len);
    const float ma = PushMass(a), mb = PushMass(b);
    const float s = ma + mb;
    float fa = 0.0f, fb = 0.0f;
    // Two immovable bodies add up to exactly 2e16 and both shares stay zero. Otherwise each body
    // moves by the other's share of the mass: with masses 1 and 3, a takes 0.75 of the push and b
    // 0.25.
    if (s < 2e16f) {
        fa = ma / s;
        fb = mb / s;
    }
    // Against an immovable partner the heavy side's share is far below this threshold, so its
    // position stays put and it is not treated as an OBobject.
    if (fb > 1e-5f) {
        DYdynamics* da = &reinterpret_cast<OBobject*>(a)->dynamics;
        da->position = da->position + d * fb;
        if (d[1] > 0.0f)
            PayForLift(da, d[1] * fb);
    }
    if (fa > 1e-5f) {
        DYdynamics* db = &reinterpret_cast<OBobject*>(b)->dynamics;
        db->position = db->position - d * fa;
        // b moves against the normal, so it is lifted when d points down.
        if (d[1] < 0.0f)
            PayForLift(db, -d[1] * fa);
    }
}
