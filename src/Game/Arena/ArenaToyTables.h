// The arena's fixed vocabulary of toys: the toy group types a player places, the models each group
// is made of and where they sit in the group, which models become cars in play, the free and won
// toys, and the editor's three toy menus.
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

enum SAETGtoyGroupTypeId {
    SA_ETG_Podium = 0, SA_ETG_Ramp_Low, SA_ETG_Ramp_Low_Landing, SA_ETG_Crate, SA_ETG_Barrel, SA_ETG_Barrier,
    SA_ETG_Crate_Stack, SA_ETG_Car_Horizontal, SA_ETG_Flick_Ramp, SA_ETG_Ramp_Medium, SA_ETG_Ramp_Medium_Landing,
    SA_ETG_Barrel_Stack, SA_ETG_Pipe_Ramp, SA_ETG_Ramp_High, SA_ETG_Car_Vertical, SA_ETG_Van, SA_ETG_Spiral_Ramp,
    SA_ETG_Hoop, SA_ETG_Bus, SA_ETG_Ramp_Low_With_Pyro, SA_ETG_Car_Stack, SA_ETG_Ramp_Medium_With_Pyro,
    SA_ETG_Flaming_Gate, SA_ETG_Flatbed_Truck_With_Pyro, SA_ETG_Ramp_High_With_Pyro, SA_ETG_Wheelie_Ramp,
    SA_ETG_Ground_Pyro, SA_ETG_Loop_Small, SA_ETG_Ramp_Vertical_With_Pyro, SA_ETG_Billboard_Truck,
    SA_ETG_Cannon_Jump, SA_ETG_Trailer, SA_ETG_Loop_Big, SA_ETG_Car_Launcher,
    SA_ETG__Final_Group_Type = 34,
    SA_ETG_Car_Horizontal_1 = 34, SA_ETG_Car_Horizontal_2, SA_ETG_Car_Horizontal_3, SA_ETG_Car_Vertical_1,
    SA_ETG_Car_Vertical_2, SA_ETG_Car_Vertical_3,
    SA_ETG__Car_Horizontal_First = 34, SA_ETG__Car_Horizontal_Final = 36,
    SA_ETG__Car_Vertical_First = 37, SA_ETG__Car_Vertical_Final = 39,
    SA_ETG__Final_Group_Variety = 40,
};

enum SAETMtoyModelTypeId {
    SA_ETM_Podium = 0, SA_ETM_Ramp_Low, SA_ETM_Crate, SA_ETM_Spiral_Ramp, SA_ETM_Barrel, SA_ETM_Barrier,
    SA_ETM_Ramp_Medium, SA_ETM_Billboard, SA_ETM_Ramp_High, SA_ETM_Hoop, SA_ETM_Ramp_Vertical,
    SA_ETM_Truck_Jump_Body, SA_ETM_Truck_Jump_Roof, SA_ETM_Truck_Jump_Bits, SA_ETM_Billboard_Trailer,
    SA_ETM_Loop_Small, SA_ETM_Trailer_Pyro, SA_ETM_Cannon_Jump, SA_ETM_Loop_Big, SA_ETM_Car_Launcher_Car,
    SA_ETM_Car_Launcher_House, SA_ETM_Ground_Pyro, SA_ETM_Ramp_Low_Landing, SA_ETM_Ramp_Medium_Landing,
    SA_ETM_Flick_Ramp, SA_ETM_Pipe_Ramp, SA_ETM_Gate, SA_ETM_Wheelie_Ramp, SA_ETM_Car_Horizontal,
    SA_ETM_Car_Vertical, SA_ETM_Van, SA_ETM_Bus, SA_ETM_Car_Horizontal_NoWheels_2,
    SA_ETM_Car_Horizontal_NoWheels_3, SA_ETM_Car_Horizontal_1, SA_ETM_Car_Horizontal_2, SA_ETM_Car_Horizontal_3,
    SA_ETM_Car_Vertical_1, SA_ETM_Car_Vertical_2, SA_ETM_Car_Vertical_3,
    SA_ETM__Car_Horizontal_First = 34, SA_ETM__Car_Horizontal_Final = 36,
    SA_ETM__Car_Vertical_First = 37, SA_ETM__Car_Vertical_Final = 39,
    SA_ETM__Final_Model_Variety = 40,
};

enum ESAMissionVehicle {
    ESAMV_car1 = 0, ESAMV_car2, ESAMV_car3, ESAMV_van, ESAMV_bus, ESAMV_carLauncher, ESAMV_billboardTrailer,
    ESAMV__invalid = 7,
};

// A toy model instance's flags.
enum {
    SA_TMI_STATIC = 1,
    SA_TMI_ON_END = 2,        // stood on end: a quarter turn about X
    SA_TMI_LAUNCHER = 4,
    SA_TMI_SLEEPING = 8,
    SA_TMI_PARKED = 0x10,
    SA_TMI_LOWERED = 0x20,    // the billboard, lowered onto its trailer
    SA_TMI_RELEASED = 0x40,
};

struct SAStoyModelType {
    u8 exportModelId;     // the model's entry in the arena mission's toy table; 255: none
    u8 exportModelIdEdit; // the editor's model instead; 255: the same
    u8 renderLoad;
    ESAMissionVehicle missionVehicle;
};
extern const SAStoyModelType aToyModels[SA_ETM__Final_Model_Variety];

struct SAStoyModelInstance {
    const SAStoyModelType* pToyModelType;
    MAv3 posOffset; // in the group's own frame, turned with the group's heading
    u8 bfFlags;
};

struct SAStoyGroupType {
    u8 nToyModelInstances; // 0 for the two abstract car groups, placed as their varieties
    const SAStoyModelInstance* aToyModelInstances;
    u8 physicsPrimLoadStatic, physicsPrimLoadDynamic; // from the loaded mission's models
    u8 physicsExtraBoxes;                             // the group's trigger boxes
};
extern SAStoyGroupType saToyGroups[SA_ETG__Final_Group_Variety];

struct SMissionVIDequiv {
    s16 vehicleId;
    s16 missionTableId; // -1 until the arena mission creates that vehicle
};
extern SMissionVIDequiv MissionVIDeqiv[ESAMV__invalid];

// Every equivalence entry of that vehicle takes the table id (car1 and the launcher car share one).
void saSetMissionTableIdForVehicleId(short iVehicleId, short iTableId);
short saGetExportVehicleForExportModelId(ESAMissionVehicle eVehicle);
int saGetToyModelIdFromToyModel(const SAStoyModelType* pModel);

void calcGroupPhysicsLoad(SAStoyGroupType* pGroup);
// Every group's loads from the loaded arena mission; the abstract car groups take the field-wise
// maximum of their varieties.
void saCalcAllGroupsPhysicsLoad();
// Only the second step: the abstract car groups from their varieties' loads.
void saCalcCarGroupsPhysicsLoad();

// The varieties in turn, one counter each for the whole run.
SAETGtoyGroupTypeId getRandomToy_HorizontalCar();
SAETGtoyGroupTypeId getRandomToy_VerticalCar();
bool isToyAVariety_CarHorizontal(int iType);
bool isToyAVariety_CarVertical(int iType);

int saGetNumFreeToys();
int saGetFreeToy(int i);
// The toy groups won by career mission m: two for mission 0, one for 1 to 23. Above 23 there is
// no prize: a null list and count 0 (the table would be read past its end).
const int* saGetWhichToyPrizeForMission(unsigned int mission, unsigned int* pCount);

// The editor's toy menus, in menu order.
enum { SA_RAMP_MENU_COUNT = 12, SA_SMASH_MENU_COUNT = 10, SA_SPECIAL_MENU_COUNT = 11 };
extern const SAETGtoyGroupTypeId saRampMenu[SA_RAMP_MENU_COUNT];
extern const SAETGtoyGroupTypeId saSmashMenu[SA_SMASH_MENU_COUNT];
extern const SAETGtoyGroupTypeId saSpecialMenu[SA_SPECIAL_MENU_COUNT];
