#include "Actors/Passenger.h"
#include "Actors/VehicleManager.h"
#include "Actors/VehiclePresets.h"
#include "Sound/ee/BankLoader.h"
#include "Sound/ee/CarSoundManager.h"
#include "System/FileCache.h"

// The names come from the functions the driver and passenger load their skins with, so what is
// cached is what they open.
void CacheCarFiles(VEHICLE_ID v) {
    const TEVo* overrides = garage.GetOverrides(v);
    const int e = overrides ? static_cast<int>(overrides->soundBank) : -1;
    int entry = e;
    if (!IsNonPlayerVehicle(v)) {
        if (e == -1) entry = CarSoundManager::OFFB_CAPRI;
    } else if (e == -1 || e == 0) {
        entry = CarSoundManager::OFFB_NP_STARION;
    }
    CSoundLoader::get()->bank_cache(BLK_FILE_CARS, entry);

    char name[48];
    const e_DriverSkin t = GetVehicleDriverType(v);
    if (t >= 0 && t < MAX_DRIVER_SKIN_ENUM) {
        DriverSkinFileName(t, name);
        AddCachedFile(name);
    }
    const e_PassengerSkin p = GetVehiclePassengerType(v);
    if (p >= 0 && p < MAX_PASSENGER_SKIN_ENUM) {
        PassengerSkinFileName(p, name);
        AddCachedFile(name);
    }
}
