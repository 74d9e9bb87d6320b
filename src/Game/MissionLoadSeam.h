// TEMPORARY seam for what the loading and playing states ask of the mission until the mission's
// own loader and run time (CMission::LoadMission, LoadFlyby, HasLoaded, IsValid) land: by default
// no fly-by exists, and a mission load starts and completes at once without a mission. Tests
// replace the entries to play a slow read or a failed one.
#pragma once

#include "system/Types.h"

struct SMissionLoadSeam {
    int (*LoadMission)(const char* pszName); // > 0: the read started
    int (*LoadFlyby)(const char* pszName);   // > 0: the read started
    BOOL (*HasLoaded)();
    BOOL (*IsValid)();
};

SMissionLoadSeam& MissionLoadSeam();
// Back to the default entries.
void ResetMissionLoadSeam();
