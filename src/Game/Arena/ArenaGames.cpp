/*
 * Keeps the running state of the one arena mini-game and turns its events into counters, flash
 * timers, sounds and log lines. Order matters: reset() zeroes the barrel, lap and race-gate
 * totals, props and nodes then count or set them anew, and initGame() picks game and course and
 * derives the race's gate count from them. During play each hit, penalty or gate raises a counter,
 * and update() runs the flashes down. The result is stored apart from the counters, so it outlasts
 * destroyGame().
 */
#include "Game/Arena/ArenaGames.h"

#include <cstdio>
#include <cstring>

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Sound/ee/SoundTypes.h"
#include "SoundObj/SoundObj.h"
#include "hw/trace.h"

namespace {

CArenaGames s_ArenaGames;

// A fire-and-forget one-shot on the arena games' bank (loaded by the training play): sample 0 for
// a barrel, a gate or a lap, 1 for a penalty.
void FeedbackSound(int iSample) {
    SoundHack hold;
    // No pointer is kept here, so the sound object has to delete itself.
    if (SoundObj* pSound = new SoundObj(IDB_ARENAGAMES, iSample, false, 1.0f, 1.0f)) pSound->set_self_delete();
}

// A flash timer runs down while it is at least 0, so it ends a little below.
void RunDown(float& fTimer, float fStep) {
    // A timer resting at 0 still takes one step and then stays below 0, which is what the "< 0"
    // tests in update() wait for. From 1.0 in steps of 0.012 it is above 0 for 83 updates and
    // stops on the 84th.
    if (fTimer >= 0.0f) fTimer -= fStep;
}

} // namespace

CArenaGames& agGetArenaGames() { return s_ArenaGames; }

CArenaGames::CArenaGames() {
    // Clearing the raw bytes works only while the class has no virtual functions and no members
    // with constructors of their own.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    m_gameType = EMS_MST_None;
    m_raceTrack.currentLap = 1;
}

int getMinigameType(EMS_MissionSubType* pType, u32* pMission, int iLevel, int iMissionIndex) {
    EMS_MissionSubType type = EMS_MST_None;
    u32 uMission = static_cast<u32>(iMissionIndex);
    if (iLevel == gs_LevelList.GetMinigamePrecisionLevel()) {
        type = EMS_MST_ArenaGame_AutoTest;
    } else if (iLevel == gs_LevelList.GetMinigameSkillLevel()) {
        type = EMS_MST_ArenaGame_BarrelChase;
    } else {
        // The loop ends at the first matching slot, since type is then no longer None. The slot
        // replaces the mission index: the level of slot 4 gives course 4 whatever iMissionIndex
        // holds.
        for (unsigned slot = 0; slot < 7 && type == EMS_MST_None; ++slot)
            if (iLevel == gs_LevelList.GetMinigameSpeedLevel(slot)) {
                type = EMS_MST_ArenaGame_RaceTrack;
                uMission = slot;
            }
    }
    if (type == EMS_MST_None) return 0;
    if (pType) *pType = type;
    if (pMission) *pMission = uMission;
    return 1;
}

void CArenaGames::initGame() {
    // For a level without a mini-game the lookup writes nothing, so m_gameType stays as it was,
    // which is None after destroyGame().
    getMinigameType(&m_gameType, &m_mission, gs_LevelList.GetLevelIndex(), gs_LevelList.GetMissionIndex());
    resetGameStats();
    // Played once, a course is no longer new.
    switch (m_gameType) {
    case EMS_MST_ArenaGame_BarrelChase: CArenaAccessStatus::setStatusBarrelChase(m_mission, SA_ELS_Unlocked); break;
    case EMS_MST_ArenaGame_AutoTest: CArenaAccessStatus::setStatusAutoTesting(m_mission, SA_ELS_Unlocked); break;
    case EMS_MST_ArenaGame_RaceTrack: CArenaAccessStatus::setStatusStuntTrack(m_mission, SA_ELS_Unlocked); break;
    default: break;
    }
}

void CArenaGames::update() {
    switch (m_gameType) {
    case EMS_MST_ArenaGame_BarrelChase: RunDown(m_display.barrelHit, 0.02f); break;
    case EMS_MST_ArenaGame_AutoTest:
        RunDown(m_display.penaltyAward, 0.012f);
        // The amount lives as long as its flash; clearing it here lets the next penalty start
        // again from zero.
        if (m_display.penaltyAward < 0.0f) m_display.penaltyAmount = 0;
        break;
    case EMS_MST_ArenaGame_RaceTrack:
        RunDown(m_display.finalLap, 0.005f);
        RunDown(m_display.bonusTimeAward, 0.012f);
        if (m_display.bonusTimeAward < 0.0f) m_display.bonusTimeAmount = 0;
        RunDown(m_display.lapTimeFlash, 0.005f);
        break;
    default: break;
    }
}

// Clearing the type alone is enough to make update() and renderOverlays() do nothing.
void CArenaGames::destroyGame() { m_gameType = EMS_MST_None; }

void CArenaGames::reset() {
    m_fDebugCheckpointTime = 0.0f;
    m_barrelHunt.barrelsTotal = 0;
    m_raceTrack.totalLaps = 0;
    m_raceTrack.totalGatesInLap = 0;
    m_raceTrack.totalGatesInRace = 0;
}

void CArenaGames::resetGameStats() {
    m_raceTrack.currentLap = 1;
    // The lap line counts as one more gate in each lap: 3 laps of 10 gates give 3 * 11 = 33. Both
    // totals must be set by now, as this is not recomputed here when they change.
    m_raceTrack.totalGatesInRace = m_raceTrack.totalLaps * (m_raceTrack.totalGatesInLap + 1);
    m_barrelHunt.barrelsHit = 0;
    m_autoTest.penalties = 0;
    m_autoTest.currentGate = 0;
    m_raceTrack.currentGate = 0;
    m_raceTrack.fastLapTime = 0;
    m_raceTrack.lastLapStartTime = 0;
    resetDisplays();
}

void CArenaGames::resetDisplays() { std::memset(static_cast<void*>(&m_display), 0, sizeof m_display); }

void CArenaGames::addHuntBarrel() { ++m_barrelHunt.barrelsTotal; }

void CArenaGames::hitHuntBarrel() {
    FeedbackSound(0);
    m_display.barrelHit = 1.0f;
    ++m_barrelHunt.barrelsHit;
    // The chase's progress in the log: the one trace of which barrel a driven run touched when.
    hw::trace::Report("CArenaGames: token %u of %u hit at game frame %u\n", m_barrelHunt.barrelsHit, m_barrelHunt.barrelsTotal,
                CBase::GetGameFrame());
    // The test is for equality, so it holds on the one hit that levels the counts, and every
    // barrel must have been counted in before then.
    if (m_barrelHunt.barrelsHit == m_barrelHunt.barrelsTotal) CMission::GetInstance()->StuntComplete(0, 0);
}

void CArenaGames::awardPrecisionPenalty(float fSeconds) {
    // The counters take whole seconds while the clock loses the full value: 2.5 adds 2 to the
    // penalties and takes 2.5 off the countdown.
    const u32 uWhole = static_cast<u32>(static_cast<int>(fSeconds));
    m_autoTest.penalties += uWhole;
    CMission::GetInstance()->GetCountdown()->SubtractTime(fSeconds);
    m_display.penaltyAward = 1.0f;
    // Penalties that fall within one flash add up, so two of 5 seconds show as 10.
    m_display.penaltyAmount += uWhole;
    FeedbackSound(1);
    // As the barrels', the auto test's counters in the log tell a driven run's course.
    hw::trace::Report("CArenaGames: penalty of %u s at game frame %u, %u s in all\n", uWhole, CBase::GetGameFrame(),
                m_autoTest.penalties);
}

void CArenaGames::incCurrentAutoTestGate() {
    ++m_autoTest.currentGate;
    FeedbackSound(0);
    hw::trace::Report("CArenaGames: gate %u of %u passed at game frame %u\n", m_autoTest.currentGate, m_autoTest.totalGates,
                CBase::GetGameFrame());
}

void CArenaGames::setMinigameStatsSuccess(u32 uFrames) {
    m_minigameStats.bSuccess = true;
    m_minigameStats.timeTaken = uFrames;
}

void CArenaGames::setMinigameStatsFail() {
    m_minigameStats.bSuccess = false;
    m_minigameStats.timeTaken = 0;
}

// ---- What the mission calls -----------------------------------------------------------------------

void saResetArenaGames() { agGetArenaGames().reset(); }
void saMiniGameSuccess(u32 uFrames) { agGetArenaGames().setMinigameStatsSuccess(uFrames); }
void saMiniGameFailure() { agGetArenaGames().setMinigameStatsFail(); }
int saGetCurrentArenaGame() { return static_cast<int>(agGetArenaGames().getGameType()); }
