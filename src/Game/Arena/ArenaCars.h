// The arena's car types: each of the 52 arena cars names the vehicle it is. The lock state of a
// car in the career record is kept by car type, so a vehicle is looked up here before its lock
// state can be read.
#pragma once

enum SAECTcarTypeId {
    SA_ECT_Cutlass = 0, SA_ECT_Capri = 1, SA_ECT_RoverP6 = 2, SA_ECT_Charger = 3, SA_ECT_F150Pickup = 4,
    SA_ECT_Camaro = 5, SA_ECT_Starion = 6, SA_ECT_Skyline = 7, SA_ECT_TukTuk = 8, SA_ECT_Snowmobile = 9,
    SA_ECT_F150PickupAlt = 10, SA_ECT_BmwX5 = 11, SA_ECT_WillysJeep = 12, SA_ECT_Motorcycle = 13,
    SA_ECT_ArmouredCar = 14, SA_ECT_Db7 = 15, SA_ECT_LotusEsprit = 16, SA_ECT_Fiat500 = 17, SA_ECT_M5 = 18,
    SA_ECT_Diablo = 19, SA_ECT_CapriBonus1 = 20, SA_ECT_CapriBonus2 = 21, SA_ECT_HellDriversPC = 22,
    SA_ECT_TukTukBonus = 23, SA_ECT_SnowmobileBonus = 24, SA_ECT_WillysJeepBonus = 25, SA_ECT_StuntCharger = 26,
    SA_ECT_ChevyNova = 27, SA_ECT_Thunderfoot = 28, SA_ECT_IceRacingCar = 29, SA_ECT_PlayerHorcher = 30,
    SA_ECT_PlayerBMW77 = 31, SA_ECT_WreckHorizon = 32, SA_ECT_WreckCorolla = 33, SA_ECT_WreckCaprice = 34,
    SA_ECT_WreckJTA3 = 35, SA_ECT_WreckLeBaron = 36, SA_ECT_WreckBlazer = 37, SA_ECT_WreckVan = 38,
    SA_ECT_WreckF250 = 39, SA_ECT_WreckBus = 40, SA_ECT_TransitVan = 41, SA_ECT_MovingVan = 42,
    SA_ECT_Bmw77 = 43, SA_ECT_DiplomatPoliceCar = 44, SA_ECT_SchoolBus = 45, SA_ECT_ToyotaPickup = 46,
    SA_ECT_GreenBus = 47, SA_ECT_ChevyBlazer = 48, SA_ECT_Horcher = 49, SA_ECT_TroopCarrier = 50,
    SA_ECT_F355 = 51,
    SA_ECT__Final = 52,
};

extern const short saCars[SA_ECT__Final];

// Searches saCars from the start: on a hit writes the index and returns true, else writes 0.
bool saGetCarTypeIdFromVEHICLEID(SAECTcarTypeId* pOut, int iVehicleId);
