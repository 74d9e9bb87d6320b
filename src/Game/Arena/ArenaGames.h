// TEMPORARY stand-in for the arena's mini-game driver (CArenaGames) until the arena lands: the
// training play starts, steps and ends the running game through it; the race, gate and gate-counter
// nodes and the mission's success and failure write the one record of counters it keeps
// (agGetArenaGames), which the results table reads.
#pragma once

class IFrontend;

class CArenaGames {
public:
    // A new run: every counter cleared, the game type from the mission and the course from the
    // level list (the race track's course is the speed test's number, the others the mission's).
    static void initGame();
    static void update();
    // The race track's wrong-way warning, while the repositioning nodes hold it.
    static void renderOverlays(IFrontend* pFrontend);
    static void destroyGame();
    static bool IsRunning();
};
