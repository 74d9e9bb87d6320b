// TEMPORARY seam to what the career and its saves need of the game flow, the level list and the
// mission until those land: the game's lock flag, live recording, the career hub's mode, the
// level list's mission counts and names, and the mission's trailer and replay calls. Each has a
// plain default here; tests set them. Replaced by the front-end globals, CLevelList and CMission.
#pragma once

#include <cstddef>

#include "system/Types.h"

class IStream;

enum { NOVALUE = 0, NEWGAME = 1, CONTINUECAREER = 2, FILMOGRAPHY = 3 };

struct CareerFlowSeam {
    int iCareerMode = NOVALUE;
    int iLevelIndex = 0;         // the current level's index in the level list
    int iMissionIndex = 0;       // the current mission's index in its level
    int iMissionsInLevel = 1;    // missions of the current level
    const char* pszLevelName = "";
    const char* pszMissionName = "";
    int iMissionType = 0;        // 2 arena game, 3 arena editor
    int iMissionSubType = 0;     // 4 chase
    int iCountdownFrames = 0;    // frames left on the stunt's countdown
    // The mission's trailer: its length, and writing it into a buffer of room bytes (false when
    // the mission does not write it). Loading a stored trailer: false when refused.
    unsigned (*pfnGetTrailerLength)() = nullptr;
    bool (*pfnWriteTrailer)(u8* pOut, unsigned room) = nullptr;
    bool (*pfnLoadTrailer)(const u8* pData, unsigned size) = nullptr;
    // The mission's replay: written into its replay stream, whose bytes are handed out; and a
    // stored replay loaded for the given level and mission (false when refused).
    bool (*pfnSaveReplay)(const u8** ppData, unsigned* pLength) = nullptr;
    bool (*pfnLoadReplay)(const u8* pData, unsigned length, int level, int mission) = nullptr;
};

CareerFlowSeam& GetCareerFlowSeam();
// The lock and record-replay flags are the front end's own.
#include "Frontend/FrontendGlobals.h"
// Missions of level index i: the level list's uMissions (0 outside the list).
int CareerLevelMissionCount(int level);
