// The vehicle manager (one global instance, garage): the table of the 125 vehicle models, each
// loaded from its file on first use into one heap block, relocated in place, counted by its
// holders and freed when the last one lets go. Non-player cars of a mission (bit 7 of the id)
// live in the mission's image and are never loaded, counted or freed here.
#pragma once

#include "Actors/Vehicle.h"
#include "Actors/VehiclePresets.h"
#include "system/ClassInfo.h"

struct VEHICLE_DESC {
    char sFile[32];
    const char* sName;
    VEHICLE* vehicle; // not used
    int ver;
};
extern VEHICLE_DESC vehicleDesc[VEHICLE_COUNT];

class VehicleManager {
public:
    VehicleManager();
    ~VehicleManager();

    void Initialise();
    VEHICLE* Get(VEHICLE_ID id, int* pVer);
    void Release(VEHICLE_ID id);
    bool IsLoaded(VEHICLE_ID id);
    bool Load(VEHICLE_ID id);
    void Delete(VEHICLE_ID id);
    void DeleteAll();
    TEVo* GetOverrides(VEHICLE_ID id);
    int GetVehicleModelNumber(VEHICLE_ID id);
    const char* GetVehicleTextDescription(VEHICLE_ID id);
    int GetVehicleVersion(VEHICLE_ID id);
    void LoadVOE(VEHICLE_ID id);
    void FreeVOE(VEHICLE_ID id);

    int GetUsage(VEHICLE_ID id) const { return IsNonPlayerVehicle(id) ? 0 : usage[ModelIndex(id) % VEHICLE_COUNT]; }

    VEHICLE* vehicles[VEHICLE_COUNT];
    int usage[VEHICLE_COUNT];
};

extern VehicleManager garage;

// The number in a model's file name (the preset's key); FileModelNumber(vid) in short.
inline int FileModelNumber(VEHICLE_ID vid) { return garage.GetVehicleModelNumber(vid); }


// The census's name of the kind of vehicle a car in play is, as the game treats it apart.
class Car;
const char* VehicleCensusKind(const Car& car);

// Initial placement of a car made by CreateVehicle.
class IInputStream;
struct VEHICLE_INIT_POS {
    MAv3 position;
    MAq orientation;
    IInputStream* pInputStream;
};

// Creation flags a car keeps (Car::createFlag).
enum : unsigned { VCREATE_ARENA_CAR = 1, VCREATE_NO_ENGINE_SOUND = 2, VCREATE_NO_WHEELS = 4, VCREATE_ARENA_LAUNCHER = 8 };
constexpr DWORD MSG_CAR_SETVEHICLE = 32770;

// Makes the car actor of a model: "CArenaCar" (flag 1), "CArenaCarLauncherCar" (flag 8) or "Car",
// then hands it the model and its start (message 32770). Returns the new object's handle.
HOBJECT CreateVehicle(VEHICLE_ID id, VEHICLE_INIT_POS& start, unsigned flags);
const char* VehicleClassName(unsigned flags);
