#include "Actors/Cosmetic.h"

#include "Actors/Car.h"
#include "System/SerialiseFields.h"

const MAv3 Cosmetic::DEFAULT_CHASE_CAM(8.0f, 1.25f, 0.0f);
const MAv3 Cosmetic::DEFAULT_CHASE_FOCUS(0.0f, 0.0f, 0.0f);
const MAv3 Cosmetic::DEFAULT_DIRECTION(0.0f, 0.0f, 1.0f);

Cosmetic::Cosmetic(VEHICLE_PART* record, Car* car)
{
    part = record;
    ver = car->ver;
    cosmetic = hw::ToHost<VEHICLE_COSMETIC>(record->data);
    const s32 id = record->type;
    car->SetCosmetic(id, cosmetic);
    switch (id) {
    case COSMETIC_EXHAUST:
        if (!car->IsNonPlayer())
            car->RegisterCosmeticForUpdate(this);
        break;
    case COSMETIC_ENGINE:
        if (!car->IsNonPlayer()) {
            car->RegisterCosmeticForUpdate(this);
            if (VEHICLE_PART* up = record->parent.get())
                up->subType = 14; // the engine panel
        }
        break;
    case COSMETIC_DRIVER_SEAT:
        if (!car->IsGeometricVehicle()) {
            car->driverCosmetic = this;
            car->RegisterCosmeticForUpdate(this);
        }
        break;
    case COSMETIC_PASSENGER_SEAT:
        car->RegisterCosmeticForUpdate(this);
        break;
    default:
        break;
    }
}

Cosmetic::~Cosmetic() = default;

void Cosmetic::Initialise(Car* car, const MAm4& parentXF)
{
    state = 0;
    blinkTime = 0;
    ver = car->ver;
    if (child)
        child->Initialise(car, parentXF);
    if (sibling)
        sibling->Initialise(car, parentXF);
}

void Cosmetic::Update(Car&, MAm4&, MAv3&, MAv3&) { ++blinkTime; }

void Cosmetic::Render(Car& car, MAm4& parentXF, int lod)
{
    const bool skipChildren = (lod < 0 || lod >= 2) && car.damage <= 0.0f && car.IsNonPlayer();
    if (child && !skipChildren)
        child->Render(car, parentXF, lod);
    if (sibling)
        sibling->Render(car, parentXF, lod);
}

void Cosmetic::OnSerialise(ISerialise& s)
{
    Serialise(s, state);
    Serialise(s, blinkTime);
}

void Cosmetic::Dent(Car& car, MAm4& parentXF, MAv3& point, MAv3& impulse, MAv3& referenceImpulse)
{
    if (child)
        child->Dent(car, parentXF, point, impulse, referenceImpulse);
    if (sibling)
        sibling->Dent(car, parentXF, point, impulse, referenceImpulse);
}

void Cosmetic::Detach(Car& car, MAm4& parentXF, int recursive)
{
    if (!(state & PART_DETACHED))
        state |= PART_DETACHED;
    if (recursive && sibling)
        sibling->Detach(car, parentXF, 1);
}

void Cosmetic::IndividualDetach(Car&, MAv4, int) { state |= PART_DETACHED; }

void Cosmetic::Delete()
{
    if (sibling)
        sibling->Delete();
    if (child)
        child->Delete();
    delete this;
}

void Cosmetic::TraverseAndTransform(TransformCallback callback, Car* car, MAm4* parentXF, void* data)
{
    TraverseInFrame(callback, car, parentXF, *parentXF, data);
}

MAm4 Cosmetic::GetParentXF() { return parent ? parent->GetParentXF() : MAm4::CreateIdentity(); }
