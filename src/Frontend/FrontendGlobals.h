// The front end's module globals that the rest of the game reads: the pending exit reason, the
// chosen film, the record-replay and lock flags, the rendering switches, and the film launcher
// table. They outlive the front-end state itself, which only sets them.
#pragma once

#include "system/Types.h"

// Why the front-end state ended; the routing hub picks the next state from it.
enum EXIT_REASON {
    FE_EXIT_PLAY_GAME = 0,
    FE_EXIT_PLAY_REPLAY = 1,
    FE_EXIT_NEW_ARENA = 2,
    FE_EXIT_LOAD_GAME = 3,
    FE_EXIT_NEW_GAME = 4,
    FE_EXIT_CONTINUE_GAME = 5,
    FE_EXIT_CALIBERATE_WHEEL = 6,
    FE_EXIT_PLAY_ARENA_GAME = 7,
    FE_EXIT_VIEW_REPLAY = 8,
    FE_EXIT_PLAY_DEMO_MOVIE = 9,
    // The stunt arena opened on the disc's sample layout (the --mission developer switch's way in).
    FE_EXIT_PRESET_ARENA = 10,
};

extern int exitReason;
extern int filmoLevel;
extern int lastFilmoLevel;
extern int gs_bRecordReplay;
extern int gs_bGameLocked;
extern int gs_bInGameSmoke;
extern int gs_bInGameShadows;
extern int gs_bEnviroMapping;
extern int bDisplayCarPos;
extern int gs_bCacheLevels;
extern int gs_bCacheMissions;
// The hidden names' unlocks of every car or every toy, kept for the rest of the run: a new
// career's lock defaults include them, so a name typed before the career is made still counts.
enum { CHEAT_UNLOCK_CARS = 1, CHEAT_UNLOCK_TOYS = 2 };
extern int gs_iCheatUnlocks;
// Set by the arena editor when a layout came from the card; read by the arena play.
extern bool bMemoryCardLoadSucess;

// One film's stunts as (level, mission) pairs of the level list.
struct FilmLauncherEntry {
    BYTE level;
    BYTE mission;
};
struct FilmLauncher {
    const FilmLauncherEntry* entries;
    int count;
};
enum { FILM_LAUNCHER_ROWS = 7 }; // six films, then the arena row
extern const FilmLauncher filmoLevelLauncherGubbins[FILM_LAUNCHER_ROWS];

int GetFrontendFilmoLevel();
BOOL RecordReplay();
void SetRecordReplayMode(unsigned int bRecord);
BOOL IsGameLocked();
BOOL InGameSmokeEnabled();
BOOL InGameShadowsEnabled();
BOOL IsEnviroMappingEnabled();
BOOL DisplayCarPos();
BOOL CacheLevels();
BOOL CacheMissions();

// Puts the level list on entry `stunt` of film row `film`; false (list unchanged) for an entry
// outside the table.
bool SetFilmStunt(int film, int stunt);

// The car of training missions: the car picker's choice (Frontend/CarSelectUI.h).
int GetTrainingGameCar();
