// The wheel's frame step: lock, ground probe or guess, contact frame, spin, and on odd frames the
// suspension and tyre forces.
#include "Actors/Wheel.h"

#include <algorithm>
#include <cmath>

#include "Actors/Car.h"
#include "Game/PhysMaterialManager.h"
#include "Mission/Base.h"
#include "System/PhysicsSetup.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmModels.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "hw/census.h"

float g_fDistanceToSearchBeyondSuspensionRange = 0.4f;
float snowLength = 0.4f, snowWidth = 0.25f, snowofse = 0.06f, snowBeltFactor = 2.5f;
int nSegs = 8;

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kSteerToRadians = 0.00153398f; // 4096 steering units to the turn
constexpr float kAirborneDriveRate = 35.76f;
constexpr int kDynamicMotion = 101;

MAv3 Row(const MAm4& m, int i) { return MAv3(m[i]); }

// The census's names of the ground materials (MaterialTypes); a later one by its number.
const char* const kGroundNames[] = {"DEFAULT_MAT", "CONCRETE", "SAND", "GRASS", "ICE", "MUD", "TARMAC", "WOOD", "GRAVEL",
                                    "ROCK", "SNOW", "CAR", "TYRE", "CORRUGATED_METAL", "CARPET", "CHAINLINK_FENCE",
                                    "METAL", "PLASTIC", "BRICK", "WATER", "GLASS", "CARDBOARD", "CHINA",
                                    "HOLLOWCONCRETE", "SOLIDEARTH", "HOLLOWWOOD", "HOLLOWMETAL", "HOLLOWPLASTIC",
                                    "HOLLOWCARDBOARD", "RAILTRACK", "DIRTTRACK", "STEPS", "DUSTYCONCRETE",
                                    "DOREZEZUV_UR_ADAD"};
// This checks the count only. A material added at the end needs a name here, and the names must be
// kept in the enum's order by hand or the census reports the wrong ground.
static_assert(sizeof kGroundNames / sizeof kGroundNames[0] == DOREZEZUV_UR_ADAD + 1);

// The census keeps the ground a wheel stands on: "ground NAME" for the level's terrain and static
// objects, the grounds whose material drives the wheel's effects, "ground-object NAME" for a moving
// physics object's surface (a prop, another car).
void NoteGround(const PHLineCollisionResult& hit)
{
    const char* kind = hit.hitObj ? "ground-object" : "ground";
    if (hit.material >= 0 && hit.material <= DOREZEZUV_UR_ADAD)
        hw::census::Keep(kind, kGroundNames[hit.material]);
    else
        hw::census::Keep(kind, hit.material);
}

bool IsMotorcycle(const Car& car) { return ModelIndex(car.vid) == 13; }

// Tuk-tuks and the motorcycle lean their wheels with the body, so they probe along the body's down.
MAv3 DownFor(const Car& car, const MAm4& M)
{
    // Up is row 1 in the body's matrix but row 2 in the wheel's. Without a body these vehicles
    // fall back on the wheel's own down.
    if ((car.IsATukTuk() || IsMotorcycle(car)) && car.body)
        return -Row(*phObjectTransform(&car.body->head), 1);
    return -Row(M, 2);
}

// With floor, negatives also land between 0 and 1: -0.25 gives 0.75, so the bump pattern carries
// on unbroken across the origin.
float Frac(float x) { return x - std::floor(x); }

} // namespace

MAv3 normalOr0(MAv3 v)
{
    float sq = v.dot(v);
    if (sq <= 0.25f) {
        // A length of 0.5 or less is scaled up before it is squared again: 1e-10 becomes 1e6,
        // whose square keeps its precision. A zero vector comes back as zero instead of dividing
        // by zero.
        if (sq > 1e-30f) {
            v *= 1e16f;
        } else if (v.x() > 0.0f && v.y() > 0.0f && v.z() > 0.0f) {
            v /= std::min({v.x(), v.y(), v.z()});
        } else {
            return MAv3(0.0f, 0.0f, 0.0f);
        }
        sq = v.dot(v);
    }
    return v / std::sqrt(sq);
}

float Wheel::CylinderHeight() const
{
    PHcollisionModel* m = wheel->collision.get();
    return m ? phCMPrimitiveGetCylinderHeight(phCMGetPrimitive(m, 0)) : 0.0f;
}

MAm4 Wheel::WorldMatrix(const MAm4& bodyXF)
{
    MAm4 m = bodyXF;
    if (parent)
        m = m * parent->GetParentXF();
    return m * VehicleMatrix(wheel->transform);
}

float Wheel::MaterialTraction(int material) const
{
    return _pCPhysMaterialManager ? _pCPhysMaterialManager->traction(material) : 1.0f;
}

Wheel::Reach Wheel::ReachFor(Car& car, const MAm4& M) const
{
    // The ray ends where the tyre's base sits at full droop, so length minus intercept is the
    // compression. With max 0.2, min -0.1 and a base distance of 0.3, travel is 0.3 and length
    // 0.6; the ray starts 0.1 above the mount and ends 0.5 below it. Ground met at 0.45 means a
    // compression of 0.15. The extra 0.3 of length lies above the fully compressed position, so
    // ground that high is still found.
    Reach r;
    r.down = DownFor(car, M);
    r.travel = part->max - part->min;
    r.length = r.travel + 0.3f;
    r.start = Row(M, 3) + r.down * (m_distanceFromCentreToBase + part->max - r.length);
    return r;
}

// Finds the ground and settles m_CollisionResult into one of two forms: a hit within reach, or a
// miss with material -1, a full-length intercept and an upright normal. The guess on the next even
// frame works from this stored result.
void Wheel::DoSuspensionProbe(Car& car, MAm4& M, float& compression, MAv3& contactPoint, float& traction)
{
    const Reach r = ReachFor(car, M);
    float extra = 0.0f;
    if (car.IsNonPlayer() || car.IsASnowmobile()) {
        nSegs = 1;
        m_fSteeringInDaAir = 0.0f;
    } else {
        nSegs = 3;
        extra = g_fDistanceToSearchBeyondSuspensionRange;
        const bool kicked = car.m_iKickMeState >= 1 && car.m_iKickMeState <= 5;
        m_fSteeringInDaAir = (car.m_iHackFlags & HACK_LEVEL7) && kicked ? 0.0f : g_fSteeringInDaAir;
    }
    PHLineCollisionParameters q{};
    // Without this the ray could meet the car's own body.
    q.exclude = car.body;
    q.point = r.start;
    q.direction = r.down;
    q.length = r.length + extra;
    q.lineCheck = 1;

    const float radius = Radius(), width = CylinderHeight();
    const bool monster = car.HasMonsterWheels();
    const bool snowRear = car.IsASnowmobile() && !IsFront();
    if (monster || snowRear) {
        m_CollisionResult = PHLineCollisionResult{};
        m_CollisionResult.result = PH_failed;
        m_CollisionResult.intercept = 2.0f * q.length;
        m_CollisionResult.material = -1;
        m_CollisionResult.normal = MAv3(0.0f, 1.0f, 0.0f);
        contactPoint = r.start + r.down * q.length;
        auto tryRay = [&](const MAv3& from, float raise) {
            PHLineCollisionParameters ray = q;
            ray.point = from;
            PHLineCollisionResult hit{};
            if (!g_pPhysicsEngine || phLineCollision(g_pPhysicsEngine, &ray, &hit, nSegs) != PH_succeeded)
                return;
            hit.intercept += raise;
            if (hit.intercept < m_CollisionResult.intercept) {
                m_CollisionResult = hit;
                contactPoint = from + r.down * hit.intercept;
            }
        };
        if (monster) {
            // Fourteen rays, seven along each side of the tyre. The raise is how far the rim has
            // curved up at that ray: 0 in the middle, half a radius at i = 2, a whole one at i =
            // 3. Ground towards the ends must be that much higher to win.
            for (int i = -3; i <= 3; ++i)
                for (int j = -1; j <= 1; j += 2)
                    tryRay(r.start + Row(M, 1) * (static_cast<float>(i) * radius * 0.6f) +
                               Row(M, 0) * (static_cast<float>(j) * width * 0.9f),
                           radius * (1.0f - std::cos(static_cast<float>(i) * (kTwoPi / 12.0f))));
        } else {
            // Twelve rays trail back from the axle, at the default spacing up to 1.2 behind it and
            // 0.25 to either side. The shortest hit becomes the contact.
            for (int s = 0; s <= 3; ++s)
                for (int j = -1; j <= 1; ++j)
                    tryRay(r.start - Row(M, 1) * (static_cast<float>(s) * snowLength) +
                               Row(M, 0) * (static_cast<float>(j) * snowWidth),
                           0.0f);
        }
    } else {
        if (g_pPhysicsEngine) {
            phLineCollision(g_pPhysicsEngine, &q, &m_CollisionResult, nSegs);
        } else {
            m_CollisionResult = PHLineCollisionResult{PH_failed, q.length, -1, MAv3(0.0f, 0.0f, 0.0f), nullptr};
        }
        contactPoint = r.start + r.down * m_CollisionResult.intercept;
    }

    float bump = 0.0f;
    const bool hit = m_CollisionResult.result == PH_succeeded;
    if (hit && m_CollisionResult.intercept < q.length - 0.1f && m_CollisionResult.material != -1 &&
        _pCPhysMaterialManager && _pCPhysMaterialManager->bumpiness(m_CollisionResult.material) > 0.0f) {
        // The ripple repeats every 7.5 units of x and z. It moves the intercept, not the surface:
        // contactPoint is already taken, and touchGroundPos takes the bump off again so that marks
        // lie on the ground.
        const float u = Frac(r.start.x() * 0.133333f) - 0.5f, v = Frac(r.start.z() * 0.133333f) - 0.5f;
        bump = _pCPhysMaterialManager->bumpiness(m_CollisionResult.material) * std::cos(6.28f * 2.2998046875f * (u + v));
        m_CollisionResult.intercept += bump;
    }
    traction = 0.0f;
    // With a reach of 0.6, ground at 0.7 is 0.1 away. That is under the 0.2 of g_fSteeringInDaAir,
    // so the wheel keeps its traction for steering in the air, though the result turns to failed
    // and the compression is 0.
    if (m_CollisionResult.intercept > r.length) {
        m_fDistanceToGround = m_CollisionResult.intercept - r.length;
        if (hit && m_fDistanceToGround < m_fSteeringInDaAir && !car.IsASnowmobile())
            traction = MaterialTraction(m_CollisionResult.material);
        m_CollisionResult.result = PH_failed;
    } else {
        m_fDistanceToGround = 0.0f;
    }
    if (m_CollisionResult.result == PH_succeeded) {
        traction = MaterialTraction(m_CollisionResult.material);
        if (hw::census::g_bOn) [[unlikely]]
            NoteGround(m_CollisionResult);
    } else {
        m_CollisionResult.material = -1;
        // The full length makes the compression below come out as 0. The upright normal also
        // replaces the mark of an unprobed wheel.
        m_CollisionResult.intercept = r.length;
        m_CollisionResult.hitObj = nullptr;
        m_CollisionResult.normal = MAv3(0.0f, 1.0f, 0.0f);
        bump = 0.0f;
    }
    if (car.m_iHackFlags & HACK_ICEARENA)
        traction *= 1.25f;
    else if (car.cp.pOverrides)
        traction *= car.cp.pOverrides->traction * 0.01f;
    touchGroundPos = r.start + r.down * (m_CollisionResult.intercept - bump);
    // On slopes up to about 45 degrees, a held wheel of a parked car is treated as standing on the
    // level, so its contact frame does not tilt downhill.
    if ((car.state & CAR_PARKED) && m_CollisionResult.normal.y() > 0.7f && (IsLocked() || (car.state & CAR_HANDBRAKE)))
        m_CollisionResult.normal = MAv3(0.0f, 1.0f, 0.0f);
    // Traction 1 becomes about 1.111, and a miss still leaves 0.122.
    traction = traction * 32400.0f / 32768.0f + 0.1220703125f;
    compression = std::min(r.length - m_CollisionResult.intercept, r.travel);
}

void Wheel::DoSuspensionGuess(Car& car, MAm4& M, float& compression, MAv3& contactPoint, float& traction)
{
    const Reach r = ReachFor(car, M);
    // The intercept is the last probe's, so its compression is repeated while the points move with
    // the car. Update applies no forces on even frames, so the traction found here goes no
    // further.
    compression = std::min(r.length - m_CollisionResult.intercept, r.travel);
    touchGroundPos = r.start + r.down * m_CollisionResult.intercept;
    contactPoint = Row(M, 3) + r.down * m_CollisionResult.intercept;
    traction = m_CollisionResult.result == PH_succeeded ? MaterialTraction(m_CollisionResult.material) : 0.0f;
    if (car.cp.pOverrides)
        traction *= car.cp.pOverrides->traction * 0.01f;
}

float Wheel::ComputeSuspensionForce(Car& car, float oldComp, float newComp)
{
    const float d = newComp - oldComp;
    float f, limit;
    if (const TEVo* o = car.cp.pOverrides) {
        f = newComp * o->susStiffness + d * o->susDamping;
        if (d != 0.0f)
            f += o->susQDamping * 30.0f * d * std::fabs(d);
        limit = o->susStiffness;
    } else {
        f = newComp * 1.077f + d * 0.61f;
        limit = 1.077f;
    }
    // Held at or above 0, the spring cannot pull the car down, and it is capped at its stiffness.
    // Without overrides, going from 0.15 to 0.2 gives 0.2154 + 0.0305 = 0.2459, a force of about
    // 310; the cap is about 1357.
    f = std::max(0.0f, std::min(f, limit)) * 1260.0f;
    if (car.crunchCallback && newComp > 0.0f && oldComp == 0.0f)
        car.crunchCallback(100.0f * d, this);
    return f;
}

void Wheel::Update(Car& car, MAm4& bodyXF, MAv3& velocity, MAv3& angular)
{
    MAm4 M = WorldMatrix(bodyXF);
    if (state & PART_DETACHED)
        return;
    // The lock is worked out afresh each frame. A motorcycle's front wheel escapes allwheelslocked
    // but still goes through the handbrake test.
    if (car.allwheelslocked && !(IsMotorcycle(car) && IsFront()))
        state |= WHEEL_LOCKED;
    else if ((car.state & CAR_HANDBRAKE) && IsHandBrake())
        state |= WHEEL_LOCKED;
    else
        state &= ~WHEEL_LOCKED;

    const bool odd = (CBase::GetGameFrame() & 1) != 0;
    float newCompression = 0.0f, traction = 0.0f;
    MAv3 contactPoint(0.0f, 0.0f, 0.0f);
    if (odd || m_CollisionResult.normal.y() == kUnprobedNormalY)
        DoSuspensionProbe(car, M, newCompression, contactPoint, traction);
    else
        DoSuspensionGuess(car, M, newCompression, contactPoint, traction);

    if (IsRoll() && !car.HasMonsterWheels() && !(car.IsATukTuk() && IsFront())) {
        // The matrix moves sideways by half the tyre's width only after the probe, which has read
        // the unmoved one; the tyre forces get the moved one.
        const MAv3 side = Row(bodyXF, 0) * (IsLeft() ? CylinderHeight() : -CylinderHeight());
        const MAv3 at = Row(M, 3) + side;
        M[3] = MAv4(at.x(), at.y(), at.z(), 1.0f);
    }
    // On a dynamic object the compression may exceed oldCompression by at most 0.01, which keeps a
    // prop caught under the wheel from causing a sudden jump in spring force.
    if (m_CollisionResult.hitObj && !car.HasMonsterWheels() && phObjectMotionType(m_CollisionResult.hitObj) == kDynamicMotion)
        newCompression = std::min(newCompression, oldCompression + 0.01f);

    MAv3 steer = Row(M, 0);
    if (IsSteer()) {
        const float a = car.cp.wheelAngle * kSteerToRadians;
        steer = Row(M, 0) * std::cos(a) + Row(M, 1) * std::sin(a);
    }
    const MAv3 inward = -m_CollisionResult.normal;
    MAv3 first = inward.cross(steer);
    // Inward cross axle gives the rolling direction. When the axle lies within about 6 degrees of
    // the normal, that product is too short to trust, so the wheel's forward row, flattened into
    // the ground plane, takes its place.
    if (first.dot(first) < 0.01f)
        first = Row(M, 1) - inward * Row(M, 1).dot(inward);
    m_ContactFrame[0] = first.getNormal();
    m_ContactFrame[1] = inward.cross(m_ContactFrame[0]);
    m_ContactFrame[2] = inward;

    const bool touching = newCompression > 0.0f || oldCompression > 0.0f;
    roll += rollRate * 0.02f * (car.IsASnowmobile() ? snowBeltFactor : 1.0f);
    // The wrap comes past 4, not at half a turn: 4.1 becomes about -2.18. Render's choice of track
    // frame relies on roll staying in this range.
    if (roll > 4.0f)
        roll -= kTwoPi;
    if (roll < -4.0f)
        roll += kTwoPi;

    if (odd) {
        wheelSkidAmount = 0.0f;
        float groundSpeed = 0.0f;
        // A wheel just above the ground runs the forces with no spring force and counts as on the
        // ground, but only real touching clears the kick state.
        if (touching || (m_fDistanceToGround < m_fSteeringInDaAir && !car.IsASnowmobile())) {
            RunForces(car, newCompression, contactPoint, traction, velocity, angular, M, groundSpeed);
            if (touching)
                car.m_iKickMeState = 0;
            ++car.wheelOnGroundCount;
        }
        const float r = Radius();
        if (IsLocked()) {
            rollRate = 0.0f;
        } else if (IsDriven() && car.cp.wheelspin > 0) {
            const float w = static_cast<float>(car.cp.wheelspin) * 0.01f;
            // Blends free spinning with true rolling: wheelspin 50, ground speed 10 and radius 0.3
            // give (17.88 + 5) / 0.3, about 76.
            rollRate = r > 0.0f ? (w * kAirborneDriveRate + (1.0f - w) * groundSpeed) / r : 0.0f;
        } else if (touching) {
            rollRate = r > 0.0f ? groundSpeed / r : 0.0f;
        } else if (IsDriven()) {
            // Airborne driven wheels spin at a fixed rate, not divided by the radius.
            rollRate = car.cp.thrust > 0.0f ? kAirborneDriveRate : car.cp.thrust < 0.0f ? -kAirborneDriveRate : rollRate * 0.988f;
        } else {
            rollRate *= 0.988f;
        }
    }
    // During a frame oldCompression is therefore the value from two frames back, so the damping on
    // an odd frame compares its probe with the odd frame's before. Shifting these any earlier
    // would take that difference away from RunForces.
    oldCompression = susCompression;
    susCompression = newCompression;
    UpdateSpecialEffects(car, -m_ContactFrame[1], m_ContactFrame[0], -m_ContactFrame[2], m_CollisionResult.hitObj);
}

void Wheel::RunForces(Car& car, float newCompression, const MAv3& contactPoint, float traction, const MAv3& velocity,
                      const MAv3& angular, MAm4& M, float& groundSpeed)
{
    // The spring force comes first because the tyre step takes it as input. That step also
    // receives groundSpeed by reference, from which Update then sets the roll rate.
    const float force = ComputeSuspensionForce(car, oldCompression, newCompression);
    ApplyTyreForces(car, force, traction, contactPoint, velocity, angular, M, groundSpeed);
}
