/*
 * Holds the front end's settings as plain globals, with small getters for the rest of the game,
 * and the table that turns a film and stunt into a place in the level list. SetFilmStunt checks
 * the pair against that table before it moves gs_LevelList.
 */
#include "Frontend/FrontendGlobals.h"

#include "Game/LevelList.h"

int exitReason = FE_EXIT_PLAY_GAME;
int filmoLevel = 0;
int lastFilmoLevel = 0;
int gs_bRecordReplay = 1;
int gs_bGameLocked = 1;
int gs_bInGameSmoke = 1;
int gs_bInGameShadows = 1;
int gs_bEnviroMapping = 0;
int bDisplayCarPos = 0;
int gs_bCacheLevels = 0;
int gs_bCacheMissions = 0;
int gs_iCheatUnlocks = 0;
bool bMemoryCardLoadSucess = false;

namespace {
// The film rows pass over levels 1, 5, 9, 12 and 15, which belong to the arena row.
const FilmLauncherEntry blahLondon[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}};
const FilmLauncherEntry blahLouisiana[] = {{2, 0}, {3, 0}, {4, 0}};
const FilmLauncherEntry blahBangkok[] = {{6, 0}, {7, 0}, {7, 1}, {8, 0}};
const FilmLauncherEntry blahSwitz[] = {{10, 0}, {10, 1}, {11, 0}, {11, 0}};
const FilmLauncherEntry blahEgypt[] = {{13, 0}, {14, 0}, {14, 1}, {14, 2}};
const FilmLauncherEntry blahMonaco[] = {{16, 0}, {16, 1}, {17, 0}, {18, 0}, {19, 0}};
const FilmLauncherEntry blahArena[] = {{1, 0}, {5, 0}, {9, 0}, {12, 0}, {15, 0}};
// N is taken from the array itself, so a row's count follows when entries are added or removed.
template <int N>
constexpr FilmLauncher Row(const FilmLauncherEntry (&entries)[N]) {
    return {entries, N};
}
} // namespace

// A row's position is its film number, so the order here must not change.
const FilmLauncher filmoLevelLauncherGubbins[FILM_LAUNCHER_ROWS] = {
    Row(blahLondon), Row(blahLouisiana), Row(blahBangkok), Row(blahSwitz), Row(blahEgypt), Row(blahMonaco), Row(blahArena),
};

int GetFrontendFilmoLevel() { return filmoLevel; }
BOOL RecordReplay() { return gs_bRecordReplay; }
void SetRecordReplayMode(unsigned int bRecord) { gs_bRecordReplay = static_cast<int>(bRecord); }
BOOL IsGameLocked() { return gs_bGameLocked; }
BOOL InGameSmokeEnabled() { return gs_bInGameSmoke; }
BOOL InGameShadowsEnabled() { return gs_bInGameShadows; }
BOOL IsEnviroMappingEnabled() { return gs_bEnviroMapping; }
BOOL DisplayCarPos() { return bDisplayCarPos; }
BOOL CacheLevels() { return gs_bCacheLevels; }
BOOL CacheMissions() { return gs_bCacheMissions; }

bool SetFilmStunt(int film, int stunt) {
    if (film < 0 || film >= FILM_LAUNCHER_ROWS) return false;
    const FilmLauncher& row = filmoLevelLauncherGubbins[film];
    if (stunt < 0 || stunt >= row.count) return false;
    // Film 5, stunt 2, for example, puts the list on level 17, mission 0.
    gs_LevelList.SetLevel(row.entries[stunt].level);
    gs_LevelList.SetMission(row.entries[stunt].mission);
    return true;
}

