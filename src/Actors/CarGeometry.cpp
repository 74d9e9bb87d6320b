// Display-only cars, as the won-toy gallery turns them on its floor: the vehicle's part tree
// without a body, physics, sound or shadows, drawn by the caller with a matrix of its own.
#include "Actors/Car.h"

#include "Actors/Part.h"
#include "Actors/Vehicle.h"

bool Car::CreateGeometryOnly(VEHICLE_ID id)
{
    Create(nullptr);
    m_iHackFlags |= HACK_DISPLAYONLY;
    vid = id;
    pVehicle = garage.Get(id, &ver);
    if (!pVehicle)
        return false;
    wheelCount = drivenWheelCount = numCarLods = 0;
    cp.radiusOfDrivenWheels = 0.3f; // a driven wheel's own radius replaces it as the tree is built
    parts = CreatePart(pVehicle->parts.get(), nullptr);
    state |= CAR_SETUP | CAR_STATIC;
    if (!parts)
        return false;
    parts->Initialise(this, MAm4::CreateIdentity());
    return true;
}

void Car::DeleteGeometricVehicle()
{
    if (!pVehicle)
        return;
    DeletePartTree();
    garage.Release(vid);
    pVehicle = nullptr;
}
