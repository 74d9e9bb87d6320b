#include "Actors/Wheel.h"

#include <algorithm>

#include "Actors/Car.h"
#include "Actors/CarRender.h"
#include "Renderer/Geometry.h"
#include "Renderer/Shadow.h"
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
    // The loader refuses files with more wheels than the car holds; the bounds stay checked here.
    if (car->wheelCount < 18)
        car->wheels[car->wheelCount++] = this;
    if (IsDriven() && car->drivenWheelCount < 6) {
        car->drivenWheels[car->drivenWheelCount++] = this;
        car->cp.radiusOfDrivenWheels = Radius();
    }
    m_ContactFrame[0] = MAv3(1.0f, 0.0f, 0.0f);
    m_ContactFrame[1] = MAv3(0.0f, 1.0f, 0.0f);
    m_ContactFrame[2] = MAv3(0.0f, 0.0f, 1.0f);
    m_CollisionResult = PHLineCollisionResult{};
    m_CollisionResult.normal = MAv3(0.0f, kUnprobedNormalY, 0.0f); // no probe has run yet
    m_distanceFromCentreToBase = car->IsASnowmobile() ? 0.06f : Radius();
    m_fDistanceToGround = 0.0f;
    m_fSteeringInDaAir = car->IsNonPlayer() || car->IsASnowmobile() ? 0.0f : g_fSteeringInDaAir;
}

Wheel::~Wheel() = default;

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
}

void Wheel::Render(Car& car, MAm4& parentXF, int lod)
{
    // At rest: the wheel's model at its mount, the level of detail capped at what it has.
    const MAm4 world = parentXF * VehicleMatrix(wheel->transform);
    const ConvertedGeometry* g = wheel->model.get();
    if (!(state & PART_DETACHED) && lod >= 0 && g && g->numRendererModels > 0) {
        const u32 l = std::min(static_cast<u32>(lod), g->numRendererModels - 1);
        CarRender().Queue({g->model[l].get(), world, car.instance.closestZ, car.instance.clip, false, damage, -1});
    }
    MAm4 mine = world;
    if (child)
        child->Render(car, mine, lod);
    if (sibling)
        sibling->Render(car, parentXF, lod);
}


void Wheel::OnSerialise(ISerialise& s)
{
    Serialise(s, state);
    Serialise(s, oldCompression);
    Serialise(s, susCompression);
    Serialise(s, roll);
    Serialise(s, rollFrame);
    Serialise(s, rollRate);
    Serialise(s, damage);
}

void Wheel::Dent(Car& car, MAm4& parentXF, MAv3& point, MAv3& impulse, MAv3& referenceImpulse)
{
    if (child) {
        MAm4 frame = parentXF * VehicleMatrix(wheel->transform);
        child->Dent(car, frame, point, impulse, referenceImpulse);
    }
    if (sibling)
        sibling->Dent(car, parentXF, point, impulse, referenceImpulse);
}

void Wheel::Detach(Car& car, MAm4& parentXF, int recursive)
{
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

MAm4 Wheel::GetPanel2CarTransform() { return GetParentXF(); }

MAm4 Wheel::GetParentXF()
{
    const MAm4 up = parent ? parent->GetParentXF() : MAm4::CreateIdentity();
    return up * VehicleMatrix(wheel->transform);
}
