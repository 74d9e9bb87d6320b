// CArenaGames: the rules' book of the arena mini-game being played (barrel chase, auto test, race
// track): which game and course it is, the counters its props and logic nodes feed, the head-up
// overlay that shows them with its short flashes, a feedback sound for every counted event, and
// the run's result, which the score screen reads. One global instance (agGetArenaGames); the
// training play starts, updates, draws and ends it.
#pragma once

#include "Mission/MissionFile.h" // EMS_MissionSubType
#include "system/Types.h"

class IFrontend;

class CArenaGames {
public:
    struct SMinigameStats {
        bool bSuccess;
        u32 timeTaken; // game frames; 0 when the run failed
    };

    CArenaGames();

    // The training play: the mission begins, each frame of play, the 2D pass, the play ends.
    void initGame();
    void update();
    void renderOverlays(IFrontend* pFrontend);
    void destroyGame();

    // The mission is reset: the totals its props and nodes count in again.
    void reset();
    void resetGameStats();
    void resetDisplays();

    // Barrel chase.
    void addHuntBarrel();
    void hitHuntBarrel();
    u32 getNumHitHuntBarrels() const { return m_barrelHunt.barrelsHit; }

    // Race track (ArenaRace.cpp).
    void setMissionTotalLaps(u32 uLaps) { m_raceTrack.totalLaps = uLaps; }
    void setTotalRaceGatesInLap(u32 uGates) { m_raceTrack.totalGatesInLap = uGates; }
    u32 getCurrentLapTime() const;
    void incCurrentRaceLap(float fBonusSeconds);
    u32 getCurrentRaceLap() const { return m_raceTrack.currentLap; }
    void incCurrentRaceGate(float fBonusSeconds);
    u32 getCurrentRaceGate() const { return m_raceTrack.currentGate; }
    void setWrongWayToken(bool bOn) { m_display.bWrongWay = bOn; }

    // Auto test.
    void awardPrecisionPenalty(float fSeconds);
    u32 getPrecisionPenalties() const { return m_autoTest.penalties; }
    void setTotalAutoTestGates(u32 uGates) { m_autoTest.totalGates = uGates; }
    void incCurrentAutoTestGate();
    u32 getCurrentAutoTestGate() const { return m_autoTest.currentGate; }
    int getPenaltyFrames() const { return static_cast<int>(m_autoTest.penalties) * 50; }

    // The run's result, from the mission's success (its clock's elapsed frames) or failure.
    void setMinigameStatsSuccess(u32 uFrames);
    void setMinigameStatsFail();

    EMS_MissionSubType getGameType() const { return m_gameType; }
    u32 getMission() const { return m_mission; }
    const SMinigameStats& getMinigameStats() const { return m_minigameStats; }
    u32 getRaceTrackFastLap() const { return m_raceTrack.fastLapTime; }

    EMS_MissionSubType m_gameType;
    u32 m_mission; // the level's mission index (barrel chase, auto test) or the race-track slot
    float m_fDebugCheckpointTime;
    struct {
        u32 barrelsTotal;
        u32 barrelsHit;
    } m_barrelHunt;
    struct {
        u32 totalLaps;
        u32 totalGatesInLap;
        u32 totalGatesInRace; // every gate and every pass of the lap line
        u32 currentLap;       // from 1; totalLaps + 1 once the race is over
        u32 currentGate;
        u32 fastLapTime;      // frames; 0 none yet
        u32 lastLapStartTime; // the mission clock's elapsed frames at the lap's start
    } m_raceTrack;
    struct {
        u32 currentGate;
        u32 totalGates;
        u32 penalties; // whole seconds
    } m_autoTest;
    // Flash timers: 1.0 at their event, drawn while above 0.
    struct {
        float finalLap;
        float bonusTimeAward;
        u32 bonusTimeAmount;
        float penaltyAward;
        u32 penaltyAmount;
        float barrelHit;
        float lapTimeFlash;
        bool bWrongWay;
    } m_display;
    SMinigameStats m_minigameStats;
};

CArenaGames& agGetArenaGames();

// The mini-game of a level: the precision level is the auto test and the skill level the barrel
// chase (both with the mission index), the speed levels the race track (with the slot). Any other
// level gives 0 and writes neither output.
int getMinigameType(EMS_MissionSubType* pType, u32* pMission, int iLevel, int iMissionIndex);

// The overlay's one text routine: a black drop shadow 2 pixels down and right, then the text.
void renderText(IFrontend* pFrontend, const char* pszText, short x, short y, float fScaleX, float fScaleY, u8 r, u8 g,
                u8 b, u8 a);

// What the mission calls of the mini-games: its reset, its success with the clock's elapsed
// frames, its failure; and the game being played (0: none), the car's arena game number.
void saResetArenaGames();
void saMiniGameSuccess(u32 uFrames);
void saMiniGameFailure();
int saGetCurrentArenaGame();
