// The front end's career calls: the saver's by default, a link set by a test standing in for it.
// The career they make, read and show is the game's one record.
#include "Frontend/FEStateLinks.h"

#include <algorithm>
#include <cstdio>

#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Career.h"
#include "Game/LevelList.h"
#include "Game/Savers.h"
#include "System/FileName.h"
#include "System/TextCopy.h"

namespace felink {

namespace {
// Kept outside the Links table, so it follows MarkCareerValid and ForgetCareer even when a test
// has set its own links.
bool s_bCareerValid = false;

// Gives null for a pair outside the table. The film is checked before its row is read, and the
// stunt against that row's own count because rows differ in length: film 1 has three stunts, so
// stunt 3 gives null.
const FilmLauncherEntry* LauncherEntry(int iFilm, int iStunt) {
    if (iFilm < 0 || iFilm >= FILM_LAUNCHER_ROWS) return nullptr;
    const FilmLauncher& row = filmoLevelLauncherGubbins[iFilm];
    return iStunt >= 0 && iStunt < row.count ? &row.entries[iStunt] : nullptr;
}
} // namespace

// Built on the first call with each link null, and returned by reference so that a caller can set
// or clear links in place.
Links& Get() {
    static Links s_links;
    return s_links;
}

bool IsStuntOpen(int iFilm, int iStunt) {
    const FilmLauncherEntry* e = LauncherEntry(iFilm, iStunt);
    // Places compare by level first, then by mission. With the career at level 7, mission 0, film
    // 2 has {6, 0} and {7, 0} open, while {7, 1} and {8, 0} stay closed.
    if (!e) return false;
    // Scoring moves the career to the next place of the level list as each stunt is passed.
    return e->level < ::Career.LevelNum || (e->level == ::Career.LevelNum && e->mission <= ::Career.MissionNum);
}

bool IsStuntOnDisc(int iFilm, int iStunt) {
    const FilmLauncherEntry* e = LauncherEntry(iFilm, iStunt);
    // These bounds must hold before g_Levels and its Missions are indexed below.
    if (!e || e->level >= LEVEL_COUNT || e->mission >= g_Levels[e->level].uMissions) return false;
    const LevelInfo& level = g_Levels[e->level];
    char acLevel[64], acMission[64];
    std::snprintf(acLevel, sizeof acLevel, "levels\\%s", level.szFilename);
    std::snprintf(acMission, sizeof acMission, "stunts\\%s", level.Missions[e->mission].szFilename);
    // A length of zero counts as absent, so an empty file closes the stunt as a missing one does.
    return GetFileLength(acLevel) > 0 && GetFileLength(acMission) > 0;
}

bool HasCar(int iCarType) {
    return iCarType >= 0 && iCarType < NUM_ARENA_CARS && ::Career.m_aCarLockStatus[iCarType] != SA_ELS_Locked;
}

int CreateCareer(const char* pszName) {
    if (Get().pfnCreateCareer) return Get().pfnCreateCareer(pszName);
    return g_careerSaver.CreateCareer(pszName);
}
int OverwriteCareer(const char* pszName) {
    if (Get().pfnOverwriteCareer) return Get().pfnOverwriteCareer(pszName);
    return g_careerSaver.OverwriteCareer(pszName);
}
int LoadCareer(const char* pszName) {
    if (Get().pfnLoadCareer) return Get().pfnLoadCareer(pszName);
    return g_careerSaver.LoadCareer(pszName);
}
int LoadReplay(const char* pszCareer, int iFilm, const char* pszReplay) {
    if (Get().pfnLoadReplay) return Get().pfnLoadReplay(pszCareer, iFilm, pszReplay);
    // The cast checks nothing: the film number reaches the saver as the caller gave it.
    return g_careerSaver.LoadReplay(pszCareer, static_cast<eFilms>(iFilm), pszReplay);
}
unsigned CalcCareerSpace(const char* pszName) {
    return Get().pfnCalcCareerSpace ? Get().pfnCalcCareerSpace(pszName) : g_careerSaver.CalcCareerSpace(pszName);
}
int CareerListing(char (*pNames)[32], int nMax) {
    if (Get().pfnCareerListing) return Get().pfnCareerListing(pNames, nMax);
    MUDirectory found[MAX_CAREERS];
    // Clamped before narrowing, because 300 would wrap to 44 and -1 to 255, both more than the six
    // entries of found.
    const int n = g_careerSaver.GetCareerListing(found, static_cast<unsigned char>(std::clamp(nMax, 0, int(MAX_CAREERS))));
    for (int i = 0; i < n; ++i) TextCopy(pNames[i], 32, found[i].dirName);
    return n;
}
int ReplayListing(const char* pszCareer, int iFilm, char (*pNames)[32], int nMax) {
    if (Get().pfnReplayListing) return Get().pfnReplayListing(pszCareer, iFilm, pNames, nMax);
    // Zeroed so that an entry the saver leaves alone has an empty name, which the loop below can
    // recognise.
    MUEntry found[MAX_REPLAYS]{};
    const unsigned char max = static_cast<unsigned char>(std::clamp(nMax, 0, int(MAX_REPLAYS)));
    const int n = std::min<int>(g_careerSaver.GetReplayListing(pszCareer, static_cast<eFilms>(iFilm), found, max), max);
    // A career the card does not hold answers with an entry it has not filled in.
    int named = 0;
    for (int i = 0; i < n; ++i)
        if (found[i].filename[0]) TextCopy(pNames[named++], 32, found[i].filename);
    return named;
}
bool IsTrailerValid(const char* pszCareer, int iFilm) {
    if (Get().pfnIsTrailerValid) return Get().pfnIsTrailerValid(pszCareer, iFilm);
    // A film outside the range is refused before the cast, without asking the saver. A link gets
    // the number unchecked.
    return iFilm >= LONDON_FILM && iFilm <= MONACO_FILM && g_careerSaver.IsTrailerValid(pszCareer, static_cast<eFilms>(iFilm));
}
bool IsReplayDamaged(const char* pszCareer, int iFilm, const char* pszReplay) {
    if (Get().pfnIsReplayDamaged) return Get().pfnIsReplayDamaged(pszCareer, iFilm, pszReplay);
    return g_careerSaver.IsReplayDamaged(pszCareer, static_cast<eFilms>(iFilm), pszReplay);
}
void MarkCareerValid() {
    // Set before the link is tried, so IsCareerValid answers true whichever way the call goes.
    s_bCareerValid = true;
    if (Get().pfnMarkCareerValid) Get().pfnMarkCareerValid();
    else g_careerSaver.EnableAutoSave(true);
}
bool IsCareerValid() { return s_bCareerValid; }
// Clears the flag alone; the career record and the saver's autosave setting stay as they are.
void ForgetCareer() { s_bCareerValid = false; }
} // namespace felink
