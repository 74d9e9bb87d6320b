// What the front end knows of the card between frames: the careers and each film's replays found
// on it, which films have a stored trailer, and the space a career and the options need.
#pragma once

#include <cstdio>

#include "Game/Career.h"

enum { FE_MAX_CAREERS = 6, FE_MAX_REPLAYS = 6 };

extern char kestravaDirList[FE_MAX_CAREERS][32];
extern int iNumKestravaSaves;
// Careers of the list whose main file cannot be loaded (missing, of another size, damaged): shown
// with DAMAGED_SUFFIX after the name, and kept on the card as they are.
extern bool bKestravaDamaged[FE_MAX_CAREERS];
constexpr const char* DAMAGED_SUFFIX = " - DAMAGED";
extern char replayDirList[7][FE_MAX_REPLAYS][32];
// Replays of the lists that the replay load would refuse: shown with DAMAGED_SUFFIX likewise.
extern bool bReplayDamaged[7][FE_MAX_REPLAYS];
// A file's name as a list shows it: written into `shown` with DAMAGED_SUFFIX after it when its
// load would refuse it, else the name itself.
inline const char* ListedName(char (&shown)[48], const char* pszName, bool bDamaged) {
    if (!bDamaged) return pszName;
    std::snprintf(shown, sizeof shown, "%s%s", pszName, DAMAGED_SUFFIX);
    return shown;
}
extern int iNumFilmReplaySaves[7];
extern bool bIsTrailerValid[6];
extern unsigned g_CareerSpaceNeeded;
extern unsigned g_ConfigSpaceNeeded;
extern unsigned g_iSpaceRemaining;
// The career record as it was when name entry started; leaving the new-career mode restores it.
extern CCareer careerCopy;

void ReadCareerListing();
// Reads each listed career's main file to mark the damaged ones (the listing clears the marks).
void CheckCareerFiles();
bool CareerIsOnCard(const char* pszName);
// Marks the training courses that the career's progress has opened as newly unlocked, by the
// scoring rules that open them (the lock bytes belong to the options file, not the career's).
void UnlockGames();
