#include "Game/InGameStates/LoadGameState.h"

#include <cstdio>

#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Game/LevelList.h"
#include "Game/MissionLoadSeam.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "System/System.h"

IMPLEMENT_GAMESTATE(CLoadLevelState)
IMPLEMENT_GAMESTATE(CLoadFlyby)
IMPLEMENT_GAMESTATE(CLoadMission)

CLoadGameState::~CLoadGameState() = default;

DWORD CLoadGameState::OnInitialise(void*, DWORD dwParam) {
    cLoadingScreen.Initialise(static_cast<int>(dwParam));
    return 1;
}

DWORD CLoadGameState::OnFinish() {
    startFrame_renderer();
    startFrame_renderer();
    return 0;
}

void CLoadGameState::OnRender2D(CBasicRenderer*) { cLoadingScreen.Display(); }

// ---- CLoadLevelState ---------------------------------------------------------------------------

DWORD CLoadLevelState::OnInitialise(void* pParam, DWORD dwParam) {
    CLoadGameState::OnInitialise(pParam, dwParam);
    m_bReading = false;
    m_iAttempts = 0;
    g_pSystem->UnloadWorld();
    g_pSystem->OnPreLoadWorld();
    SetSunDirection(static_cast<_SUN_DIRECTION>(gs_LevelList.GetSunID()));
    return 1;
}

void CLoadLevelState::OnUpdate() {
    g_pSystem->ReInitFont();
    if (!m_bReading) {
        // A level whose read does not start is tried again every frame, as the drive may only be
        // busy; a level that is not on the disc would wait for ever, so say so now and then.
        m_bReading = g_pSystem->m_GameWorld.OpenLevel(gs_LevelList.GetLevelFilename()) != 0;
        if (!m_bReading && ++m_iAttempts >= REPORT_AFTER_FRAMES && m_iAttempts % REPORT_AFTER_FRAMES == 0)
            std::printf("CLoadLevelState: the read of levels\\%s has not started after %d frames; still trying\n",
                        gs_LevelList.GetLevelFilename() ? gs_LevelList.GetLevelFilename() : "(none)", m_iAttempts);
        return;
    }
    if (g_pSystem->m_GameWorld.OnUpdateRead()) g_bRemoveGameState = 1;
}

DWORD CLoadLevelState::OnFinish() {
    CLoadGameState::OnFinish();
    g_pSystem->OnPostLoadWorld();
    return 0;
}

// ---- CLoadFlyby ----------------------------------------------------------------------------------

DWORD CLoadFlyby::OnInitialise(void* pParam, DWORD) {
    CLoadGameState::OnInitialise(pParam, 0);
    return MissionLoadSeam().LoadFlyby(gs_LevelList.GetMissionFilename()) > 0 ? 1 : 0;
}

void CLoadFlyby::OnUpdate() {
    if (MissionLoadSeam().HasLoaded()) g_bRemoveGameState = 1;
}

DWORD CLoadFlyby::OnFinish() {
    CLoadGameState::OnFinish();
    return MissionLoadSeam().IsValid() ? 1 : 0;
}

// ---- CLoadMission --------------------------------------------------------------------------------

DWORD CLoadMission::OnInitialise(void* pParam, DWORD) {
    CLoadGameState::OnInitialise(pParam, 1);
    return MissionLoadSeam().LoadMission(gs_LevelList.GetMissionFilename()) > 0 ? 1 : 0;
}

void CLoadMission::OnUpdate() {
    if (MissionLoadSeam().HasLoaded()) g_bRemoveGameState = 1;
}
