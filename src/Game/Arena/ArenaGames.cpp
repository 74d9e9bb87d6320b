// TEMPORARY: see ArenaGames.h.
#include "Game/Arena/ArenaGames.h"

#include "Actors/Car.h"
#include "Game/Arena/ArenaServices.h"
#include "Game/InGameStates/PlayerCar.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "felib/Source/IFrontend.h"

namespace {
bool s_bRunning = false;
} // namespace

void CArenaGames::initGame() {
    ArenaGamesStandIn& games = agGetArenaGames();
    games = ArenaGamesStandIn{};
    const int type = CMission::GetInstance()->GetMissionSubType();
    games.gameType = type >= AG_BARREL_CHASE && type <= AG_RACE_TRACK ? static_cast<unsigned>(type) : 0;
    const int speed0 = gs_LevelList.GetMinigameSpeedLevel(0);
    const int level = gs_LevelList.GetLevelIndex();
    const int course = games.gameType == AG_RACE_TRACK ? level - speed0 : gs_LevelList.GetMissionIndex();
    games.course = course > 0 ? static_cast<unsigned>(course) : 0;
    s_bRunning = true;
}

void CArenaGames::update() {
    // The results table keeps the car a result was driven in.
    if (const Car* pCar = GetPlayerCar()) agGetArenaGames().playerVehicleId = static_cast<u32>(pCar->getVehicleId());
}

void CArenaGames::renderOverlays(IFrontend* pFrontend) {
    if (!s_bRunning || !pFrontend || !agGetArenaGames().wrongWayToken) return;
    pFrontend->DrawString("WRONG WAY", 256, 200, 0, 1.5f, 1.5f, 255, 60, 40, 255, 0);
}

void CArenaGames::destroyGame() { s_bRunning = false; }

bool CArenaGames::IsRunning() { return s_bRunning; }
