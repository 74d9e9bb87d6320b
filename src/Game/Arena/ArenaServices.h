// TEMPORARY stand-in for the stunt arena's services that the career and its saves use: lock
// values and the arena's 1,012-byte mini-game high-score block (kept as bytes here). The car and
// toy tables are the arena's own (ArenaCars.h, ArenaToyTables.h). Replaced by the arena's own code.
#pragma once

#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaToyTables.h"
#include "Mission/BaseObject.h"
#include "system/Maths.h"
#include "system/Types.h"

struct PHbaseObj;

enum SAELSlockStatus { SA_ELS_Locked = 0, SA_ELS_Unlocked = 1, SA_ELS_Newly_Unlocked = 2 };

// The mini-game high-score tables, kept as the 1,012-byte block itself: barrel chase 3 x 3 entries
// at 0, race track 7 x 3 at 180, fastest laps 7 at 600 (16 bytes), auto test 5 x 3 at 712; an
// entry is {u32 vehicle id, char[8] name, 8-byte score record}, best first.
enum { AG_BARREL_CHASE = 1, AG_AUTO_TEST = 2, AG_RACE_TRACK = 3 };
constexpr int AG_ENTRY_SIZE = 20;
constexpr int AG_LAP_SIZE = 16;
// The entry i (0-2) of a course's table, 0 outside the tables.
u8* agHighScoreEntry(unsigned gameType, unsigned course, int i);
u8* agGetHSraceTrackFastLap(unsigned course);
// 1 when score record a ranks before b, -1 when after, 0 when equal (time 0 ranks last).
int agCompareScores(unsigned gameType, const u8* a, const u8* b);
void agSetHighScoreName(u8* pName, const char* pszText);
const char* agGetDefaultHighScoreName();
void agResetHighscores();

// The running mini-game's counters (the arena's CArenaGames) that the score table reads.
struct ArenaGamesStandIn {
    unsigned gameType = 0, course = 0;
    u32 timeFrames = 0;       // 0: no time (the run failed)
    int barrelsHit = 0, gatesPassed = 0, penaltySeconds = 0;
    u32 fastestLapFrames = 0; // 0: no lap
    u32 playerVehicleId = 0;
    // The auto test's gate total, and the race track's wrong-way warning (shown while true).
    u32 totalAutoTestGates = 0;
    bool wrongWayToken = false;

    void setWrongWayToken(bool bOn) { wrongWayToken = bOn; }
    void setTotalAutoTestGates(u32 n) { totalAutoTestGates = n; }
    // Counts one gate passed (the arena's own code also plays the gate's sound).
    void incCurrentAutoTestGate() { ++gatesPassed; }
    u32 getCurrentAutoTestGate() const { return static_cast<u32>(gatesPassed); }

    // The race track's counters (ArenaRace.cpp): laps count from 1; a bonus above 0 is added to
    // the mission countdown and its whole seconds to the bonus total.
    u32 totalLaps = 0, totalGatesInLap = 0, currentLap = 1, totalRaceGates = 0, raceGatesPassed = 0;
    int bonusSeconds = 0;
    void setMissionTotalLaps(u32 n) { totalLaps = n; }
    void setTotalRaceGatesInLap(u32 n) { totalGatesInLap = n; }
    void resetGameStats();
    u32 getCurrentRaceLap() const { return currentLap; }
    void incCurrentRaceGate(float fBonusSeconds);
    void incCurrentRaceLap(float fBonusSeconds);
};
ArenaGamesStandIn& agGetArenaGames();
// Lock state of the training courses (the arena's lock accessor over CSaveGameFiles).
u32* agCourseLock(unsigned gameType, unsigned course);

int agGetHighscoresSize();
void agCopyHighscoresToBuffer(u8* pBuffer);
void agCopyBufferToHighscores(const u8* pBuffer);
// The stand-in's block, for tests.
u8* agHighscoreBlock();
