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

// The arena's side.
struct ArenaCalls {
    std::vector<std::pair<int, int>> vehicleTables; // {vehicle id, mission table id}
};
ArenaCalls& GetArenaCalls();
void saSetMissionTableIdForVehicleId(int iVehicleID, int iTableID);
// The arena games (Game/Arena/ArenaGames.cpp): the mission's reset, its success with the clock's
// elapsed frames, its failure; and the game being played (0: none), the car's arena game number.
void saResetArenaGames();
void saMiniGameSuccess(u32 uFrames);
void saMiniGameFailure();
int saGetCurrentArenaGame();
