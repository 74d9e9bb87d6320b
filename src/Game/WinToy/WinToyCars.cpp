/*
 * Bounds-checks an arena car type before indexing the car table with it.
 */
#include "Game/WinToy/WinToyCars.h"

#include "Game/Arena/ArenaCars.h"

VEHICLE_ID WinToyCarVehicle(int iType) {
    return iType >= 0 && iType < SA_ECT__Final ? static_cast<VEHICLE_ID>(saCars[iType]) : ~VEHICLE_ID(0);
}
