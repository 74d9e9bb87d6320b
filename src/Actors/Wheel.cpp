/*
 * Builds a wheel from its vehicle record and handles its life as a part of the car: drawing,
 * saving, taking dents and coming off. Dent wears damage down from 1 towards 0 and then calls
 * Detach, which makes the loose body and sets PART_DETACHED together; from then on Render draws
 * the wheel from that body. Parts hang in a tree: a child works in this wheel's frame, a sibling
 * in the same parent frame, so matrix products run parent first.
 */
#include "Actors/Wheel.h"

#include <algorithm>
#include <cmath>

#include "Actors/Car.h"
#include "Actors/CarLog.h"
#include "Actors/CarRender.h"
#include "Actors/CarShadow.h"
#include "Frontend/FrontendGlobals.h"
#include "Actors/Panel.h"
#include "Actors/VehiclePresets.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Game/LevelList.h"
#include "Renderer/Geometry.h"
#include "Renderer/Shadow.h"
#include "Mission/ObjectSnapshot.h"
#include "System/SerialiseFields.h"
#include "physics/model/mmModels.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

float g_fSteeringInDaAir = 0.2f;

Wheel::Wheel(Car* car, VEHICLE_PART* record)
{
    ver = car->ver;
    part = record;
    wheel = hw::ToHost<VEHICLE_WHEEL>(record->data);
    // The car's tables hold 18 wheels and 6 driven ones (see Car::wheels): a wheel past the 18th
    // is never stepped, so it neither drives nor counts as driven.
    if (car->wheelCount < kMaxVehicleWheels) {
        car->wheels[car->wheelCount++] = this;
        if (IsDriven()) {
            if (car->drivenWheelCount < kMaxDrivenWheels)
                car->drivenWheels[car->drivenWheelCount] = this;
            // Counts on past the table's end, so it says how many wheels are driven, not how many
            // entries are filled. The radius kept is that of the last driven wheel registered.
            ++car->drivenWheelCount;
            car->cp.radiusOfDrivenWheels = Radius();
        }
    }
    m_ContactFrame[0] = MAv3(1.0f, 0.0f, 0.0f);
    m_ContactFrame[1] = MAv3(0.0f, 1.0f, 0.0f);
    m_ContactFrame[2] = MAv3(0.0f, 0.0f, 1.0f);
    m_CollisionResult = PHLineCollisionResult{};
    m_CollisionResult.normal = MAv3(0.0f, kUnprobedNormalY, 0.0f); // no probe has run yet
    m_distanceFromCentreToBase = car->IsASnowmobile() ? 0.06f : Radius();
    m_fDistanceToGround = 0.0f;
    // A height above ground, not an angle: Update still runs the tyre forces while an airborne
    // wheel is nearer the ground than this. At 0 it gets none.
    m_fSteeringInDaAir = car->IsNonPlayer() || car->IsASnowmobile() ? 0.0f : g_fSteeringInDaAir;
    CreateShadowVolumePair(wheel->shadow.get(), shadowVolumes);
}

Wheel::~Wheel()
{
    DeleteShadowVolumePair(shadowVolumes);
    DeleteEffects();
}

float Wheel::Radius() const
{
    PHcollisionModel* m = wheel->collision.get();
    return m ? phCMPrimitiveGetCylinderRadius(phCMGetPrimitive(m, 0)) : 0.0f;
}

float Wheel::Width() const
{
    PHcollisionModel* m = wheel->collision.get();
    return m ? 2.0f * phCMPrimitiveGetCylinderHeight(phCMGetPrimitive(m, 0)) : 0.0f;
}

int Wheel::GetWidth() const
{
    // A tyre whose stored width is no number, or none an int holds, draws no mark.
    const float w = CylinderHeight() * 2000.0f;
    // 2147483520 is the largest float below 2^31, and a NaN fails both comparisons. A half-height
    // of 0.1 gives 200.
    return w > -2147483520.0f && w < 2147483520.0f ? static_cast<int>(w) : 0;
}

void Wheel::Initialise(Car* car, const MAm4& parentXF)
{
    rollFrame = -1;
    damage = 1.0f;
    body = nullptr;
    roll = rollRate = wheelSkidAmount = 0.0f;
    state = 0;
    ver = car->ver;
    if (child)
        child->Initialise(car, parentXF * VehicleMatrix(wheel->transform));
    if (sibling)
        sibling->Initialise(car, parentXF);
    CreateEffects(*car);
}

void Wheel::Render(Car& car, MAm4& parentXF, int lod)
{
    const ConvertedGeometry* g = wheel->model.get();
    const bool detached = (state & PART_DETACHED) != 0;
    // Steered, spun and hanging at its compression below its mount.
    MAm4 m = parentXF * VehicleMatrix(wheel->transform) * CalcWheelTurnTransform(*this, car, *part);
    if (detached && body && g && g->numRendererModels > 0) {
        // A loose wheel is drawn where its body is, at its finest level, always clipped: the car's
        // clip test does not cover a wheel that has rolled away from it.
        const MAm4 loose = *phObjectTransform(&body->head) * VehicleMatrix(wheel->wheelTransform);
        CarRender().Queue({g->model[0].get(), loose, car.instance.closestZ, true, false, damage, -1});
    }
    if (!detached && lod >= 0 && g && static_cast<u32>(lod) < g->numRendererModels) {
        // A snowmobile's track runs through its texture frames as it turns.
        const int substance = car.IsASnowmobile() ? static_cast<int>(roll * 2.5477705f + 32.0f) & 15 : -1;
        // The frame wraps at 16: roll 0 gives 32 & 15 = 0, half a turn gives 40 & 15 = 8. Update
        // holds roll to about 4 either way, so adding 32 keeps the sum positive.
        CarRender().Queue({g->model[lod].get(), m, car.instance.closestZ, car.instance.clip, false, damage, substance});
        if (car.m_bProjectedShadow && InGameShadowsEnabled())
            RenderShadow(m, wheel->shadow.get(), shadowVolumes, shadowScale, shadowTranslate, car.FramesToMakeShadowsFor);
    }
    // The child is left out at lod 2 and beyond on a non-player car without damage. Siblings are
    // walked whatever this wheel's state, or the rest of the chain would vanish with it.
    if (child && !detached && (lod < 2 || car.damage > 0.0f || !car.IsNonPlayer()))
        child->Render(car, m, lod);
    if (sibling)
        sibling->Render(car, parentXF, lod);
    RenderEffects();
}

// The order of the calls is the saved layout, so moving a line would misread data already written.
// Nine 4-byte values and two 16-byte vectors make the 68.
void Wheel::OnSerialise(ISerialise& s)
{
    // 68 bytes, then the loose body (its present word, and the body when there is one).
    Serialise(s, oldCompression);
    Serialise(s, susCompression);
    Serialise(s, state);
    Serialise(s, wheelSkidAmount);
    Serialise(s, roll);
    Serialise(s, rollFrame);
    Serialise(s, rollRate);
    Serialise(s, touchGroundPos);
    Serialise(s, m_distanceFromCentreToBase);
    Serialise(s, m_RubberDeformation);
    Serialise(s, damage);
    MAv3 inertia(wheel->moments_of_inertia[0], wheel->moments_of_inertia[1], wheel->moments_of_inertia[2]);
    SerialisePhysicsObject2(s, &body, wheel->mass, &inertia, wheel->collision.get());
}

// The rest of the tree is served before any early return, so a loose wheel still passes the blow
// on. Strength is read from referenceImpulse, which is not changed here, while impulse may shrink
// on the way.
void Wheel::Dent(Car& car, MAm4& parentXF, MAv3& point, MAv3& impulse, MAv3& referenceImpulse)
{
    const u32 model = ModelIndex(car.vid);
    const bool forced = car.carDamageFactor < 1.0f && car.IsADetachAllCar();
    MAm4 frame = parentXF * VehicleMatrix(wheel->transform);
    if (child)
        child->Dent(car, frame, point, impulse, referenceImpulse);
    if (sibling)
        sibling->Dent(car, parentXF, point, impulse, referenceImpulse);
    if ((state & PART_DETACHED) || !wheel->collision)
        return;
    float blow = referenceImpulse.length() * 0.3f;
    if (gs_LevelList.IsArena())
        blow *= ArenaDamageValues[model % VEHICLE_COUNT].wheelDamage;
    if (blow < DAMAGE_MIN_IMPULSE && !forced)
        return;
    const float r = Radius(), h = CylinderHeight();
    const float d = (point - MAv3(frame[3])).length();
    const float v = 3.14159265f * r * r * h;
    // A hit at the very centre counts as one a millimetre away, and a wheel without volume takes
    // no dent, so neither divides by zero.
    float sDent = d <= 2.0f ? blow / std::max(d, 0.001f) : 0.0f;
    sDent = v > 0.0f ? sDent / (v * 18.0f) : 0.0f;
    // A blow of 1000 landing 0.5 from a wheel of radius 0.3 and half-height 0.1 gives 2000 /
    // (0.0283 * 18), about 3930: a dent of 0.0098, or 0.039 in an arena.
    const float dent = std::min(sDent * (gs_LevelList.IsArena() ? 1e-05f : 2.5e-06f), 1.0f);
    damage = std::max(0.0f, damage - dent);
    if (damage > 0.0f)
        impulse *= std::max(0.0f, 1.0f - v);
    if (car.IsATukTuk())
        return;
    const bool keeps = (wheel->flags & 0x100) != 0; // whatever the file's flag layout
    // Unforced, a wheel comes off only when the blow is hard enough, damage has reached 0 and the
    // keep bit is clear. A forced one needs none of these.
    if ((blow >= DAMAGE_MIN_DETACH || forced) && (damage <= 0.0f || forced) && (!keeps || forced)) {
        damage = 0.0f;
        Detach(car, parentXF, 0);
    }
}

MAm4 CalcWheelTurnTransform(const Wheel& w, const Car& car, const VEHICLE_PART& part)
{
    MAm4 spin = MAm4::CreateIdentity(), steer = MAm4::CreateIdentity();
    if (w.IsRoll()) {
        const float c = std::cos(w.roll), s = std::sin(w.roll);
        spin[1] = MAv4(0, c, s, 0);
        spin[2] = MAv4(0, -s, c, 0);
    }
    if (w.IsSteer()) {
        const float a = car.cp.wheelAngle * (3.14159265f / 2048.0f);
        const float c = std::cos(a), s = std::sin(a);
        steer[0] = MAv4(c, s, 0, 0);
        steer[1] = MAv4(-s, c, 0, 0);
    }
    // The spin acts first, in the wheel's own axes, and the steering then turns the spinning axle.
    // A wheelAngle of 1024 is 90 degrees.
    MAm4 turn = steer * spin;
    turn[3] = MAv4(0.0f, 0.0f, w.susCompression - part.max, 1.0f);
    return turn;
}

void Wheel::Detach(Car& car, MAm4& parentXF, int recursive)
{
    if (!(state & PART_DETACHED) && wheel->collision) {
        const MAm4 carWorld = car.body ? *phObjectTransform(&car.body->head) : MAm4::CreateIdentity();
        // Render multiplies the loose body's matrix by wheelTransform. Taking its inverse here
        // cancels that, so the wheel is drawn where it hung at the moment it comes off and does
        // not jump.
        const MAm4 W = carWorld * parentXF * VehicleMatrix(wheel->transform) * CalcWheelTurnTransform(*this, car, *part) *
                       VehicleMatrix(wheel->wheelTransform).invertRotateTranslate();
        if (OBobject* b = PartMakeLooseBody(W, wheel->collision.get(), 0, wheel->mass, wheel->moments_of_inertia)) {
            // State changes only once the body exists. If none is made the wheel stays on, and
            // since Dent has left damage at 0, a later blow of detaching strength can try again.
            body = b;
            state |= PART_DETACHED;
            LogCarEvent(car, "a wheel comes off");
            if (PartCrowdWatches(car))
                g_pArenaSpectator->TriggerWheelOff();
            MAm4 rotation = W;
            rotation[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
            // Angular momentum is the inertia about the axle times the roll rate, turned into
            // world axes. The translation was cleared so that only the rotation acts.
            MAv3 spin = MAv3(rotation * MAv3(rollRate * phObjectMassTensor(body)->x(), 0.0f, 0.0f));
            phObjectAngularMomentumSet(body, &spin);
            MAv3 v = car.pastCarData[0].vel;
            phObjectVelocitySet(body, &v);
        }
    }
    if (recursive && sibling)
        sibling->Detach(car, parentXF, 1);
}

void Wheel::Delete()
{
    DeleteVolumesAndLinks(shadowVolumes, body);
    delete this;
}

void Wheel::TraverseAndTransform(TransformCallback callback, Car* car, MAm4* parentXF, void* data)
{
    TraverseInFrame(callback, car, parentXF, *parentXF * VehicleMatrix(wheel->transform), data);
}

MAm4 Wheel::GetPanel2CarTransform() { return MAm4::CreateIdentity(); }

void Wheel::Transform(MAm4& M) { M = M * VehicleMatrix(wheel->transform); }

MAm4 Wheel::GetParentXF()
{
    // The result includes this wheel's own transform, so a child need only multiply its parent's
    // answer by its own record.
    const MAm4 up = parent ? parent->GetParentXF() : MAm4::CreateIdentity();
    return up * VehicleMatrix(wheel->transform);
}
