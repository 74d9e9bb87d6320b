/*
 * Sets up, steps, draws and tears down the world behind a trailer clip. OnInitialise builds the
 * world and closes the loading screen; OnBegin later starts the mission and creates the cameras.
 * OnUpdate then steps physics, mission, sound and frame counter in that order, but only while the
 * mission reports its trailer active.
 */
#include "Game/InGameStates/TrailerGameState.h"

#include "Actors/Car.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/CameraManager.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Renderer/BasicRenderer.h"
#include "Sfx/SfxDriver.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "physics/interface/phEngine.h"

IMPLEMENT_GAMESTATE(CTrailerGameState)

DWORD CTrailerGameState::OnInitialise(void*, DWORD) {
    // The effects (debris, explosions, water) come with their own subsystem; nothing to set up yet.
    g_pSystem->InitializeWorld(0);
    if (CBasicRenderer* pRenderer = CBase::GetRenderer()) {
        pRenderer->EnableShadows(InGameShadowsEnabled());
        pRenderer->EnableEnvMap(IsEnviroMappingEnabled());
    }
    cLoadingScreen.Shutdown();
    return 1;
}

void CTrailerGameState::OnBegin() {
    CMission::GetInstance()->Begin();
    CBasicGameState::UpdatePlayerCarPtr();
    // Every camera of the stunt but the velocity camera; the clip opens on the chase camera.
    CCameraManager::CreateCameras(0x1FFE);
    CCameraManager::SetCamera(ECamId_Chase);
}

void CTrailerGameState::OnUpdate() {
    CMission* pMission = CMission::GetInstance();
    if (!pMission->IsTrailerActive()) return;
    // The step is fixed, whatever time has really passed: 50 updates advance the physics by 1.0.
    if (g_pPhysicsEngine) phEngineRun(g_pPhysicsEngine, 0.02f);
    pMission->OnUpdate();
    UpdateSfx();
    CBase::IncreaseGameFrame();
}

void CTrailerGameState::OnRender3D(CBasicRenderer* pRenderer) {
    CNormalState::OnRender3D(pRenderer);
    RenderSfx();
}

DWORD CTrailerGameState::OnFinish() {
    // The system drops its camera before the cameras are deleted, so it is not left holding a
    // deleted one.
    g_pSystem->SetCamera(nullptr);
    CCameraManager::DeleteAllCameras();
    gs_pPlayerCar = nullptr;
    g_pSystem->ResetWorld();
    if (g_pPhysicsEngine) phFlushDynamicObjects(g_pPhysicsEngine);
    return 0;
}
