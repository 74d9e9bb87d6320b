#include "Game/Arena/ArenaCars.h"

// Entries 0..31 are the vehicle of the same number; then the wrecks and the traffic cars.
const short saCars[SA_ECT__Final] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12, 13, 14, 15, 16, 17,
    18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30, 31,
    104, 105, 106, 107, 108, 109, 110, 111, 112, 35,  36,  37,  43, 49, 58, 61, 70, 75, 74, 77,
};

bool saGetCarTypeIdFromVEHICLEID(SAECTcarTypeId* pOut, int iVehicleId) {
    for (int i = 0; i < SA_ECT__Final; ++i)
        if (saCars[i] == iVehicleId) {
            if (pOut) *pOut = static_cast<SAECTcarTypeId>(i);
            return true;
        }
    if (pOut) *pOut = SA_ECT_Cutlass;
    return false;
}
