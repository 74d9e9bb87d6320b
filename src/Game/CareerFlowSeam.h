// The career's view of the stunt being played: where it stands in the level list, the mission's
// type and countdown, the career hub's mode, and the mission's trailer and replay calls.
// SyncCareerFlowSeam fills the first from the level list and the mission; tests that drive the
// rules directly clear bFromLevelList and set the fields themselves. TEMPORARY parts: the career
// hub's mode, the countdown's frames and the trailer and replay calls, until the career hub, the
// countdown and the mission's trailer land.
#pragma once

#include <cstddef>

#include "system/Types.h"

class IStream;

enum { NOVALUE = 0, NEWGAME = 1, CONTINUECAREER = 2, FILMOGRAPHY = 3 };

struct CareerFlowSeam {
    bool bFromLevelList = true;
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
// Refreshes the level and mission fields from the level list and the mission (unless a test
// has taken them over) and returns the seam.
CareerFlowSeam& SyncCareerFlowSeam();
// Missions of level index i (the list's uMissions); 0 outside the list.
int CareerLevelMissionCount(int level);
