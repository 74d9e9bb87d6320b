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
    // Whether the current level is the stunt arena, and the current level's index (-1: none).
    static BOOL IsArena() { return s_bArena; }
    static int GetLevelIndex() { return s_iLevelIndex; }

    // Stand-in state, for tests of callers.
    static BOOL s_bTrailerMode;
    static const char* s_pszMissionName; // 0: the current level has no missions
    static BOOL s_bArena;
    static int s_iLevelIndex;
};
