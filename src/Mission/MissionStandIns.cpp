// TEMPORARY: see MissionStandIns.h.
#include "Mission/MissionStandIns.h"

#include <cstring>

#include "Game/Arena/ArenaServices.h"
#include "Game/FlybySubtitles.h"
#include "Mission/Mission.h"

ArenaCalls& GetArenaCalls() {
    static ArenaCalls s_Calls;
    return s_Calls;
}
void saResetArenaGames() { ++GetArenaCalls().nResets; }
void saMiniGameSuccess(u32 uFrames) {
    ++GetArenaCalls().nSuccesses;
    GetArenaCalls().uLastSuccessFrames = uFrames;
    agGetArenaGames().timeFrames = uFrames; // the results table's time
}
int saGetCurrentArenaGame() { return GetArenaCalls().iCurrentGame; }
void saMiniGameFailure() { ++GetArenaCalls().nFailures; agGetArenaGames().timeFrames = 0; }
void saSetMissionTableIdForVehicleId(int iVehicleID, int iTableID) {
    GetArenaCalls().vehicleTables.emplace_back(iVehicleID, iTableID);
}
