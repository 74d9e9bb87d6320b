#include "Game/InGameStates/LoadGameState.h"

#include <cstdio>
#include <cstring>

#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "Sfx/SfxDriver.h"
#include "System/ContentFault.h"
#include "System/System.h"
#include "hw/trace.h"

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
    m_Retry = hw::RetryGuard("starting the read of a level");
    g_pSystem->UnloadWorld();
    g_pSystem->OnPreLoadWorld();
    SfxLoadTextureSets();
    SetSunDirection(static_cast<_SUN_DIRECTION>(gs_LevelList.GetSunID()));
    return 1;
}

void CLoadLevelState::OnUpdate() {
    g_pSystem->ReInitFont();
    CLevel& level = g_pSystem->m_GameWorld;
    if (!m_bReading) {
        m_bReading = level.OpenLevel(gs_LevelList.GetLevelFilename()) != 0;
        if (m_bReading) return;
        // A level the archive lacks, or whose header is refused, will never load.
        if (level.GetRefusal()) {
            ContentFault(level.GetFileName(), "%s", level.GetRefusal());
            return;
        }
        // The file is there but the drive is busy: tried again every frame, and said so now and
        // then.
        m_Retry.Failed();
        if (++m_iAttempts % REPORT_AFTER_FRAMES == 0)
            hw::trace::Report("CLoadLevelState: the read of %s has not started after %d frames; still trying\n",
                        level.GetFileName(), m_iAttempts);
        return;
    }
    if (!level.OnUpdateRead()) return;
    // A body the level refuses would leave the player in a scene without scenery or ground.
    if (level.GetRefusal()) {
        ContentFault(level.GetFileName(), "%s", level.GetRefusal());
        return;
    }
    g_bRemoveGameState = 1;
}

DWORD CLoadLevelState::OnFinish() {
    CLoadGameState::OnFinish();
    g_pSystem->OnPostLoadWorld();
    return 0;
}

// ---- Mission loads -------------------------------------------------------------------------------

namespace {

// A mission read that ended: the state goes once the mission is relocated, or when nothing was
// named to load; a file its loader refused stops the run.
void FinishMissionLoad() {
    CMission* pMission = CMission::GetInstance();
    if (pMission->IsLoading()) return;
    if (!pMission->HasLoaded() && pMission->GetLoadRefusal()[0]) {
        ContentFault(pMission->GetLoadFile(), "%s", pMission->GetLoadRefusal());
        return;
    }
    g_bRemoveGameState = 1;
}

} // namespace

// ---- CLoadFlyby ----------------------------------------------------------------------------------

DWORD CLoadFlyby::OnInitialise(void* pParam, DWORD) {
    CLoadGameState::OnInitialise(pParam, 0);
    CMission* pMission = CMission::GetInstance();
    if (pMission->LoadFlyby(gs_LevelList.GetMissionFilename()) > 0) return 1;
    // A city without a fly-by goes straight on to its mission.
    if (std::strcmp(pMission->GetLoadRefusal(), kContentNotOnDisc) == 0) {
        hw::trace::Report("CLoadFlyby: %s is not on the disc; the fly-by is skipped\n", pMission->GetLoadFile());
        return 0;
    }
    ContentFault(pMission->GetLoadFile(), "%s", pMission->GetLoadRefusal());
    return 1;
}

void CLoadFlyby::OnUpdate() { FinishMissionLoad(); }

DWORD CLoadFlyby::OnFinish() {
    CLoadGameState::OnFinish();
    return CMission::GetInstance()->IsValid() ? 1 : 0;
}

// ---- CLoadMission --------------------------------------------------------------------------------

DWORD CLoadMission::OnInitialise(void* pParam, DWORD) {
    CLoadGameState::OnInitialise(pParam, 1);
    CMission* pMission = CMission::GetInstance();
    if (pMission->LoadMission(gs_LevelList.GetMissionFilename()) > 0) return 1;
    // The state stays: the run ends with this tick, and nothing plays a stunt that is not there.
    ContentFault(pMission->GetLoadFile(), "%s", pMission->GetLoadRefusal());
    return 1;
}

void CLoadMission::OnUpdate() { FinishMissionLoad(); }
