// The developer option --mission NAME. A stunt of the level list is played through the game's own
// states: in place of the memory-card check after start-up, the career hub is entered as the front
// end's "play this stunt" does, so the level, the mission and the play state load, draw and end as
// in the game. A mission the level list does not name is played the same way in the place of a
// listed stunt: the one named after a colon (--mission Egypt/fxtank.mps:Egypt/stunt18.mps, for
// its level and stunt number), or else the first stunt of the first level whose first stunt
// shares its city folder. Each step
// is logged, with each node's report and each won score entry as they happen and the player's
// car's position once a second of game time, so two runs can be compared line by line.
#pragma once

#include "Options.h"

namespace app {

// The option table's setter for --mission.
const char* SetMission(kestrava::Options&, const char* value);
// --watch-play: the same log for every play the player reaches (a stunt, its replay, a replay
// loaded from the card), each run from its "begun" line, without starting any.
const char* SetWatchPlay(kestrava::Options&, const char* value);
// --watch-play was given.
bool WatchingPlays();
// --camera-list FILE: play follows the replay camera list read from the file and draws its overlay.
const char* SetCameraList(kestrava::Options&, const char* value);
// Before the run: false, with the file and the reason on stderr, when --camera-list's file cannot be
// read or the list's reader refuses it.
bool CheckCameraListSwitch();
// --all-cameras: select steps through every in-play camera in id order.
const char* SetAllCameras(kestrava::Options&, const char* value);
// Called once per main-loop tick.
void MissionTick(long tick);

} // namespace app
