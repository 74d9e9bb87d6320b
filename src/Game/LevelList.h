// TEMPORARY stand-in for the table of levels and missions: no level is current. Replaced by the
// game flow's own CLevelList.
#pragma once

#include "system/Types.h"

class CLevelList {
public:
    static void Initialize();
    // "Trailer" in trailer mode, "None" when the current level has no missions, else the
    // current mission's name.
    static const char* GetMissionName();

    // Whether the current level is the stunt arena.
    static BOOL IsArena();

    // Stand-in state, for tests of callers.
    static BOOL s_bArena;
    static BOOL s_bTrailerMode;
    static const char* s_pszMissionName; // 0: the current level has no missions
};
