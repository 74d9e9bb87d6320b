// The arena's car types: each of the 52 arena cars (SAECTcarTypeId) names the vehicle it is. The
// lock state of a car in the career record is kept by car type, so a vehicle is looked up here
// before its lock state can be read.
#pragma once

typedef int SAECTcarTypeId;
enum { SA_ECT__Final = 52 };

extern const short saCars[SA_ECT__Final];

// Searches saCars from the start: on a hit writes the index and returns true, else writes 0.
bool saGetCarTypeIdFromVEHICLEID(SAECTcarTypeId* pOut, int iVehicleId);
