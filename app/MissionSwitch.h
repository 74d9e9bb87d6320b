// The developer option --mission NAME: once the game runs, the mission "stunts\\NAME" is loaded,
// then its level, and the stunt is played, one game frame per main-loop tick, each step logged.
// TEMPORARY loop until the game flow's play states take the mission over.
#pragma once

#include "Options.h"

namespace app {

// The option table's setter for --mission.
const char* SetMission(kestrava::Options&, const char* value);
// Called once per main-loop tick.
void MissionTick(long tick);

} // namespace app
