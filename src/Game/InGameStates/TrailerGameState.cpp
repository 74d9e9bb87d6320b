#include "Game/InGameStates/TrailerGameState.h"

#include "Actors/Car.h"
#include "Game/CameraManager.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "physics/interface/phEngine.h"

IMPLEMENT_GAMESTATE(CTrailerGameState)

DWORD CTrailerGameState::OnInitialise(void*, DWORD) {
    g_pSystem->InitializeWorld(0);
    cLoadingScreen.Shutdown();
    return 1;
}

void CTrailerGameState::OnBegin() {
    CMission::GetInstance()->Begin();
    CBasicGameState::UpdatePlayerCarPtr();
    CCameraManager::CreateSingleCam(ECamId_Chase);
    CCameraManager::SetCamera(ECamId_Chase);
}

void CTrailerGameState::OnUpdate() {
    CMission* pMission = CMission::GetInstance();
    if (!pMission->IsTrailerActive()) return;
    if (g_pPhysicsEngine) phEngineRun(g_pPhysicsEngine, 0.02f);
    pMission->OnUpdate();
    CBase::IncreaseGameFrame();
}

DWORD CTrailerGameState::OnFinish() {
    gs_pPlayerCar = nullptr;
    return 0;
}
