// TEMPORARY: the race track's counters of the arena games, until the arena lands; see
// ArenaServices.h.
#include "Game/Arena/ArenaServices.h"

#include "Mission/Countdown.h"

namespace {

void AddBonus(ArenaGamesStandIn& a, float fBonusSeconds) {
    if (fBonusSeconds <= 0.0f) return;
    CCountdown::GetSingleton()->AddTime(fBonusSeconds);
    a.bonusSeconds += static_cast<int>(fBonusSeconds);
}

} // namespace

void ArenaGamesStandIn::resetGameStats() {
    currentLap = 1;
    raceGatesPassed = 0;
    bonusSeconds = 0;
    gatesPassed = 0;
    fastestLapFrames = 0;
    totalRaceGates = (totalGatesInLap + 1) * totalLaps;
    wrongWayToken = false;
}

void ArenaGamesStandIn::incCurrentRaceGate(float fBonusSeconds) {
    ++raceGatesPassed;
    AddBonus(*this, fBonusSeconds);
}

void ArenaGamesStandIn::incCurrentRaceLap(float fBonusSeconds) {
    ++raceGatesPassed;
    if (currentLap + 1 > totalLaps) return; // the race is over: the lap stays the last
    ++currentLap;
    AddBonus(*this, fBonusSeconds);
}
