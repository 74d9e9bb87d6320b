// TEMPORARY: see MissionStandIns.h.
#include "Mission/MissionStandIns.h"

#include <cstring>

#include "Game/FlybySubtitles.h"
#include "Mission/Mission.h"

ArenaCalls& GetArenaCalls() {
    static ArenaCalls s_Calls;
    return s_Calls;
}
// Pairs are appended, not replaced: setting one vehicle id twice keeps both, in call order.
void saSetMissionTableIdForVehicleId(int iVehicleID, int iTableID) {
    GetArenaCalls().vehicleTables.emplace_back(iVehicleID, iTableID);
}
