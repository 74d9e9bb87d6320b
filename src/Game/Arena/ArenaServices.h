// TEMPORARY stand-in for the stunt arena's services that the career and its saves use: lock
// values, the car and toy ids the unlock rules name, the free and prize toys, and the arena's
// 1,012-byte mini-game high-score block (kept as bytes here). Replaced by the arena's own code.
#pragma once

#include "system/Types.h"

enum SAELSlockStatus { SA_ELS_Locked = 0, SA_ELS_Unlocked = 1, SA_ELS_Newly_Unlocked = 2 };

enum SAECTcarTypeId {
    SA_ECT_Cutlass = 0, SA_ECT_Capri = 1, SA_ECT_RoverP6 = 2, SA_ECT_Charger = 3, SA_ECT_F150Pickup = 4,
    SA_ECT_Camaro = 5, SA_ECT_Starion = 6, SA_ECT_Skyline = 7, SA_ECT_TukTuk = 8, SA_ECT_Snowmobile = 9,
    SA_ECT_F150PickupAlt = 10, SA_ECT_BmwX5 = 11, SA_ECT_WillysJeep = 12, SA_ECT_Motorcycle = 13,
    SA_ECT_ArmouredCar = 14, SA_ECT_Db7 = 15, SA_ECT_LotusEsprit = 16, SA_ECT_Fiat500 = 17, SA_ECT_M5 = 18,
    SA_ECT_Diablo = 19, SA_ECT_CapriBonus1 = 20, SA_ECT_CapriBonus2 = 21, SA_ECT_HellDriversPC = 22,
    SA_ECT_TukTukBonus = 23, SA_ECT_SnowmobileBonus = 24, SA_ECT_WillysJeepBonus = 25, SA_ECT_StuntCharger = 26,
    SA_ECT_ChevyNova = 27, SA_ECT_Thunderfoot = 28, SA_ECT_IceRacingCar = 29, SA_ECT_PlayerHorcher = 30,
    SA_ECT_PlayerBMW77 = 31, SA_ECT_TransitVan = 41, SA_ECT_DiplomatPoliceCar = 44, SA_ECT_ToyotaPickup = 46,
    SA_ECT_GreenBus = 47, SA_ECT_ChevyBlazer = 48, SA_ECT_TroopCarrier = 50, SA_ECT_F355 = 51,
    SA_ECT__Final = 52,
};

enum { SA_ETG__Final_Group_Type = 34 };

int saGetNumFreeToys();
int saGetFreeToy(int i);
// The toy groups won by career mission m (0-23); a null list and count 0 above 23.
const int* saGetWhichToyPrizeForMission(unsigned int mission, unsigned int* pCount);

int agGetHighscoresSize();
void agCopyHighscoresToBuffer(u8* pBuffer);
void agCopyBufferToHighscores(const u8* pBuffer);
// The stand-in's block, for tests.
u8* agHighscoreBlock();
