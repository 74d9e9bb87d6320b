// The race track's counters of the arena games: laps, gates, the fast lap and the time bonuses.
#include "Game/Arena/ArenaGames.h"

#include "Mission/Mission.h"
#include "Sound/ee/SoundTypes.h"
#include "SoundObj/SoundObj.h"

namespace {

CTimer* Clock() { return CMission::GetInstance()->GetTimer(); }

} // namespace

u32 CArenaGames::getCurrentLapTime() const { return Clock()->GetElapsedFrameTime() - m_raceTrack.lastLapStartTime; }

namespace {

void Bonus(CArenaGames& games, float fBonusSeconds) {
    if (fBonusSeconds <= 0.0f) return;
    CMission::GetInstance()->GetCountdown()->AddTime(fBonusSeconds);
    games.m_display.bonusTimeAward = 1.0f;
    games.m_display.bonusTimeAmount += static_cast<u32>(static_cast<int>(fBonusSeconds));
}

void GateSound() {
    SoundHack hold;
    if (SoundObj* pSound = new SoundObj(IDB_ARENAGAMES, 0, false, 1.0f, 1.0f)) pSound->set_self_delete();
}

} // namespace

void CArenaGames::incCurrentRaceLap(float fBonusSeconds) {
    m_fDebugCheckpointTime = static_cast<float>(Clock()->GetElapsedFrameTime()) * 0.02f;
    if (++m_raceTrack.currentLap == m_raceTrack.totalLaps) m_display.finalLap = 1.0f;
    ++m_raceTrack.currentGate; // the lap line counts as a gate
    const u32 uLapTime = getCurrentLapTime();
    if (m_raceTrack.fastLapTime == 0 || uLapTime < m_raceTrack.fastLapTime) {
        m_raceTrack.fastLapTime = uLapTime;
        m_display.lapTimeFlash = 1.0f;
    }
    // The race is over: no bonus, no sound, and the lap clock stays.
    if (m_raceTrack.currentLap > m_raceTrack.totalLaps) return;
    Bonus(*this, fBonusSeconds);
    m_raceTrack.lastLapStartTime = Clock()->GetElapsedFrameTime();
    GateSound();
}

void CArenaGames::incCurrentRaceGate(float fBonusSeconds) {
    m_fDebugCheckpointTime = static_cast<float>(Clock()->GetElapsedFrameTime()) * 0.02f;
    ++m_raceTrack.currentGate;
    Bonus(*this, fBonusSeconds);
    GateSound();
}
