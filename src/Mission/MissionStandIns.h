// TEMPORARY stand-in of what the mission calls in its neighbours until they land: the arena games.
// It keeps the least state the mission's behaviour depends on and notes its calls for tests.
// Replaced by the arena work; delete this file pair then.
#pragma once

#include <vector>

#include "Mission/MissionFile.h"
#include "Mission/PropStreamIn.h" // _tagIMAGEITEM
#include "Mission/TaskManager.h" // the task manager has landed
#include "system/Types.h"


#include "Mission/MemPool.h" // the memory pool has landed

// The arena games' side.
struct ArenaCalls {
    int nResets = 0;
    int nSuccesses = 0;
    u32 uLastSuccessFrames = 0;
    int nFailures = 0;
    std::vector<std::pair<int, int>> vehicleTables; // {vehicle id, mission table id}
    int iCurrentGame = 0; // the arena game being played (0: none)
};
ArenaCalls& GetArenaCalls();
void saResetArenaGames();
void saMiniGameSuccess(u32 uFrames);
void saMiniGameFailure();
void saSetMissionTableIdForVehicleId(int iVehicleID, int iTableID);
int saGetCurrentArenaGame();
