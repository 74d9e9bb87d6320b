// The passenger figure on a car's passenger's seat: a skinned figure that only ever sits, swaying
// forwards under hard braking and sideways in corners by blending a lean motion of the passenger
// motion database over its sitting motion. Skins are shared between cars as the driver's are.
#pragma once

#include "Actors/Driver.h"

enum e_PassengerAction { PASSENGER_ACTION_FWD = 0, PASSENGER_ACTION_LEFT = 1, PASSENGER_ACTION_RIGHT = 2, PASSENGER_DRIVE_ACTION = 3,
                         PASSENGER_ACTION_MAX = 4 };
enum e_PassengerSkeleton { PASSENGER_SALOON_SKELETON, PASSENGER_TRUCK_SKELETON };

// Skins P01..P04 are 0..3.
typedef int e_PassengerSkin;
constexpr e_PassengerSkin MAX_PASSENGER_SKIN_ENUM = 4;

// The passenger's skin by model; none in the arena mission types.
e_PassengerSkin PassengerSkinFor(VEHICLE_ID id, int missionType);
e_PassengerSkin GetVehiclePassengerType(VEHICLE_ID id);
int PassengerSkeletonAction(e_PassengerSkin skin, e_PassengerAction action);
// "drv\\passT\\pTU.db" for skin p, with T and U the digits of p + 1.
void PassengerSkinFileName(e_PassengerSkin skin, char (&name)[48]);

class CPassenger {
public:
    // The figures live with their car, on the game heap.
    KV_HEAP_NEW
    CPassenger() = default;
    virtual ~CPassenger() = default;

    void Initalise(Car* car, const MAm4& xf);
    void Update(Car& car);
    void Step(const SDriverInputs& in);
    void Render(Car& car, MAm4& parentXF, int& lod, VEHICLE_COSMETIC* seat);
    void Delete();
    void SetMotions();

    e_PassengerAction m_currentAction = PASSENGER_DRIVE_ACTION;
    e_PassengerAction m_nextAction = PASSENGER_ACTION_MAX;
    int m_currentMotion = 0;
    e_PassengerSkin m_currentSkin = MAX_PASSENGER_SKIN_ENUM;
    float m_animationOffset = 0.0f;
    float m_blendOffset = 0.0f;
    s_ASSkeleton m_currentSkeleton{};
    s_ASSkin* m_currentSkinPointer = nullptr;
    s_ASMotion* m_nextMotionPointer = nullptr;
    s_ASMotion* m_currentMotionPointer = nullptr;
    float m_timeNow = 0.0f, m_previousTime = 0.0f;

    static a_ASSkinBank m_passengerSkinBanks[MAX_PASSENGER_SKIN_ENUM];
    static s_ASSkin* m_passengerSkinSlots[MAX_PASSENGER_SKIN_ENUM];
    static int m_passengerSkinRefCount[MAX_PASSENGER_SKIN_ENUM];
};
