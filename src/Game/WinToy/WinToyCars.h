// The vehicle of a won car, as the won-toy record names it (an arena car type).
#pragma once

#include "Actors/Vehicle.h"

// The vehicle of arena car type iType; ~0 (no vehicle) for a type outside the car table.
VEHICLE_ID WinToyCarVehicle(int iType);
