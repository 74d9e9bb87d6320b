/*
 * Carries a play from loading through its frames to teardown. Initialising builds the physics
 * engine, the world and the effects before the derived state begins the mission; each update then
 * moves the simulation, hands the pad to the derived state and advances the game frame last. The
 * menus' library and textures are static and shared with the menu and autosave states, so they are
 * replaced and deleted only through SetPauseMenu and DeleteMenus here. Teardown follows a strict
 * order, because cameras, car pointer, effects and menus refer to things that are destroyed after
 * them.
 */
#include "Game/InGameStates/BasicGameState.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Actors/Car.h"
#include "Actors/VehicleManager.h"
#include "Frontend/FrontendGlobals.h"
#include "Frontend/UserOptions.h"
#include "Actors/CameraList.h"
#include "Game/CameraManager.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/AutoSaveState.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Game/InGameStates/ScoreScreen.h"
#include "Game/InGameStates/ScoringState.h"
#include "System/Heap/Heap.h"
#include "felib/Source/IFrontend.h"
#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Sfx/SfxBursts.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxExplosion.h"
#include "Sfx/SfxDriver.h"
#include "Sfx/SfxWater.h"
#include "Renderer/BasicRenderer.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "SoundObj/SoundObj.h"
#include "System/OverlayTexture.h"
#include "System/PhysicsSetup.h"
#include "System/language/LocalText.h"
#include "System/Rumble.h"
#include "System/System.h"
#include "System/SystemUtilities.h"
#include "hw/memory.h"
#include "hw/trace.h"
#include "sce/libgraph.h"
#include "physics/interface/phEngine.h"
#include "xavstr/ee/XAVStr.h"

IFrontend* CBasicGameState::m_pFrontendInterface = nullptr;
SCompiledTsdHeader* CBasicGameState::m_pSpriteTSC = nullptr;
int CBasicGameState::PlayerCameraChoice = -1;
bool CBasicGameState::g_bPlayerCameraSwitchInhibit = false;

void SetPlayerCameraSwitchInhibit(bool bInhibit) { CBasicGameState::g_bPlayerCameraSwitchInhibit = bInhibit; }

namespace {
// The state on top of the stack is one that takes the pad from the play.
bool MenuOnTop() {
    // Only the topmost state counts, and an empty stack gives 0. Other states above the play, such
    // as the autosave, do not blank the pad.
    DWORD top = g_pCurrentState ? g_pCurrentState->m_dwID : 0;
    return top == GS_CScoringState || top == GS_CInGameMenuState;
}
} // namespace

CBasicGameState::~CBasicGameState() = default;

DWORD CBasicGameState::OnInitialise(void*, DWORD) {
    cLoadingScreen.Initialise(-1);
    cLoadingScreen.Display();
    m_bLastPad = m_bUpateSfx = m_bUnloaded = false;
    CBase::ResetGameFrame();
    // The sizes come from members that a derived state must set before it calls this method; the
    // career state asks for 325 extra dynamic objects.
    g_pSystem->CreatePhysicsEngine(m_iExtraDynamicPhObj, m_iExtraStaticPhObj, m_bHasMissionVolumes);
    g_pSystem->InitializeWorld(RecordReplay());
    // The player's picture options, whatever a fly-by, trailer or gallery before left set.
    if (CBasicRenderer* pRenderer = CBase::GetRenderer()) {
        pRenderer->EnableShadows(InGameShadowsEnabled());
        pRenderer->EnableEnvMap(IsEnviroMappingEnabled());
    }
    // Needs the initialised world, whose terrain grid the debris and explosions are given. The
    // player car pointer is likewise refreshed before OnMissionBegin, so that it is current when
    // the derived state starts the mission.
    InitialiseSfx();
    UpdatePlayerCarPtr();
    OnMissionBegin();
    ResumeInGameSound(true);
    m_Sound.Initialise(false);
    EnableReplays(1);
    cLoadingScreen.Shutdown();
    return 1;
}

void CBasicGameState::OnUpdate() {
    // Lets the next 3D render advance the effects once.
    m_bUpateSfx = true;
    hw::trace::Record("phEngineRun");
    // The step is a fixed 0.02 however long the frame took, and physics runs before the mission,
    // so the mission's update sees the new positions.
    if (g_pPhysicsEngine) phEngineRun(g_pPhysicsEngine, 0.02f);
    CMission* pMission = CMission::GetInstance();
    pMission->OnUpdate();
    if (CCameraList::m_bFollowInPlay) GetCameraList()->OnUpdate();
    UpdateSfx();
    m_Sound.Update();
    if (IsRumbleActive() && !pMission->IsReplay()) Rumbler.Update();
    _tagJOYPADSCAN scan;
    g_pSystem->m_PadAccess.ReadPadData(&scan, PST_PAD1, 0);
    // The scan is cleared rather than the handler skipped, so the derived state still runs its
    // other checks and sees the buttons as released.
    if (MenuOnTop()) std::memset(&scan, 0, sizeof scan);
    OnUpdate_PadHandle(&scan);
    // A pulled pad pauses the play, but only when the play itself is on top: a menu already over it
    // would otherwise be stacked again every frame until the state arena runs out.
    if (!g_pSystem->m_PadAccess.IsPresent(PST_PAD1) && CBase::GetGameFrame() > static_cast<u32>(GetInitialFrameMargin()) &&
        !pMission->IsStuntOver() && g_pCurrentState == this) {
        SetInGameMenuState("");
    }
    // Advanced last, so that all the work of one update sees the same frame number.
    CBase::IncreaseGameFrame();
}

void CBasicGameState::OnRender3D(CBasicRenderer* pRenderer) {
    g_pSystem->m_GameWorld.OnRender3D(pRenderer);
    CMission::GetInstance()->OnRender3D(pRenderer);
    if (m_bUpateSfx) {
        // Cleared at the first render after an update: if a frame is drawn twice without an update
        // between, the effects are drawn twice but move on once.
        m_bUpateSfx = false;
        hw::trace::Record("UpdateOnRenderSfx");
        UpdateOnRenderSfx();
    }
    RenderSfx();
}

// Puffs and splashes of an earlier play do not hang in this one's air.
void CBasicGameState::InitialiseSfx() {
    if (gSfxDebris) {
        gSfxDebris->Initialise(g_pSystem->m_GameWorld.m_pTerrainGrid);
        gSfxDebris->Reset();
    }
    if (gSfxExplosion) {
        gSfxExplosion->Initialise(g_pSystem->m_GameWorld.m_pTerrainGrid);
        gSfxExplosion->Reset();
    }
    if (gSfxDebrisSmoke) gSfxDebrisSmoke->Reset();
    if (gSfxSplash) gSfxSplash->Reset();
    if (gSfxWater) gSfxWater->Initialise();
}

// The level's water model is its own again before the level can go.
void CBasicGameState::ReleaseSfx() {
    if (gSfxWater) gSfxWater->Release();
}

void CBasicGameState::OnRender2D(CBasicRenderer* pRenderer) {
    CMission* pMission = CMission::GetInstance();
    const bool bOverlays = OverlaysEnabled() != 0;
    if (pMission->IsReplay() && bOverlays) {
        if (m_pFrontendInterface) {
            // Drawn twice, the second time 2 units right and down at (34, 66) in grey, which sets
            // the label off from the picture.
            m_pFrontendInterface->DrawString("Replay", 32, 64, 0, 1.0f, 0.8f, 255, 100, 0, 255, 0);
            m_pFrontendInterface->DrawString("Replay", 34, 66, 0, 1.0f, 0.8f, 128, 128, 128, 128, 0);
        }
    } else {
        // Also reached in a replay with overlays off; the mission's own 2D drawing then runs in
        // place of the label.
        pMission->OnRender2D(pRenderer);
    }
    if (pMission->IsReplayOutOfMemory() && bOverlays && !pMission->IsReplay() && m_pFrontendInterface)
        m_pFrontendInterface->DrawString(lgGetText(T_Replay_Tape_Full), 32, 78, 0, 1.0f, 0.8f, 255, 100, 0, 128, 0);
    if (CCameraList::m_bFollowInPlay) GetCameraList()->OnRender2D(pRenderer);
}

void CBasicGameState::OnFocusLost(DWORD dwNewState) {
    // Scoring is the one state that may cover the play without switching replays off; OnFocusState
    // switches them on again for any return.
    if (dwNewState != GS_CScoringState) EnableReplays(0);
}

void CBasicGameState::OnFocusState(DWORD dwStateLost, DWORD dwParam) {
    EnableReplays(1);
    // Only these results of the menu resume the sound here. Other results, and returns from other
    // states, leave it as it is.
    if (dwStateLost == GS_CInGameMenuState && (dwParam == 1 || dwParam == 11 || dwParam == 16)) ResumeInGameSound(true);
    OnFocusState_ReturnHandle(dwStateLost, dwParam);
}

void CBasicGameState::ResumeInGameSound(bool bStream) {
    // The volumes are fetched anew at each resume, so a value changed while the play was paused
    // takes effect now.
    SoundBusVolume()(1, GetVoiceVolume());
    SoundBusVolume()(2, GetEffectsVolume());
    if (bStream && gs_pXAVStr) {
        gs_pXAVStr->set_vol(GetMusicVolume());
        gs_pXAVStr->pause(false);
    }
    Updateable::paused = false;
    SoundPause()(false);
}

void CBasicGameState::SetPauseMenu(int iFilm) {
    // The old library and textures go first, since the static pointers to them are overwritten
    // below and nothing could free them afterwards.
    DeleteMenus();
    m_pFrontendInterface = InitaliseMenuSystem(INGAME_MENU_PROJECT, INGAME_MENU_SPRITES, &DemoPauseMessageHandler, m_pSpriteTSC);
    CInGameMenuState::spriteTSC = m_pSpriteTSC;
    CAutoSaveState::s_pFrontendInterface = m_pFrontendInterface;
    CScoringState::piMenus = InitaliseScoreMenu(CScoringState::spriteTSC);
    if (m_pFrontendInterface && !RecordReplay() && iFilm != 11) {
        char label[] = "REPL";
        m_pFrontendInterface->SetScreen(label, true, false, false);
    }
}

void CBasicGameState::DeleteMenus() {
    // The autosave's copy is cleared while the pointers can still be compared; otherwise it would
    // go on pointing at a deleted front end.
    if (CAutoSaveState::s_pFrontendInterface == m_pFrontendInterface) CAutoSaveState::s_pFrontendInterface = nullptr;
    if (m_pFrontendInterface) DeleteFEInterface(m_pFrontendInterface);
    m_pFrontendInterface = nullptr;
    // The renderer must let go of the textures before their memory is freed. The pointers end up
    // null, so a second call finds no front end or texture memory to free again.
    releaseTscFromRenderer(m_pSpriteTSC);
    if (m_pSpriteTSC) HeapFree(m_pSpriteTSC, __LINE__, "CBasicGameState::m_pSpriteTSC");
    m_pSpriteTSC = nullptr;
    CInGameMenuState::spriteTSC = nullptr;
    ReleaseScoreMenu(CScoringState::piMenus, CScoringState::spriteTSC);
}
void CBasicGameState::OnMissionBegin() {}
void CBasicGameState::OnUpdate_PadHandle(_tagJOYPADSCAN*) {}
void CBasicGameState::OnFocusState_ReturnHandle(DWORD, DWORD) {}

void CBasicGameState::SetInGameMenuState(const char* pszScreen) {
    // Keeps at most 7 characters and turns null into "". An empty label pushes the menu without
    // choosing a screen, so the front end stays on its current one.
    std::snprintf(m_szMenuScreen, sizeof m_szMenuScreen, "%s", pszScreen ? pszScreen : "");
    hw::trace::Record(std::string("in-game menu ") + m_szMenuScreen);
    SetGameState(GS_CInGameMenuState, m_pFrontendInterface, m_pSpriteTSC ? hw::ToGuest(m_pSpriteTSC) : 0);
    if (m_pFrontendInterface && m_szMenuScreen[0]) m_pFrontendInterface->SetScreen(m_szMenuScreen, true, false, false);
}

void CBasicGameState::CreateMissionCameras() {
    if (CMission::GetInstance()->m_hPlayer) {
        CCameraManager::CreateCameras(0x1FFF);
    } else {
        CCameraManager::CreateCameras(1);
        CCameraManager::SetCamera(ECamId_Velocity);
    }
}

void CBasicGameState::BeginMissionInPlayersCamera() {
    CreateMissionCameras();
    CMission::GetInstance()->Begin();
    // The choice is static and outlives the state, so a restarted run opens in the view last
    // picked. Its starting value of -1, like a camera outside these three, gives the chase view.
    const int choice = PlayerCameraChoice;
    if (choice == ECamId_CarrigDriver || choice == ECamId_CarrigBonnet || choice == ECamId_Chase)
        CCameraManager::SetCamera(static_cast<ECamId>(choice));
    else
        CCameraManager::SetCamera(ECamId_Chase);
}

void CBasicGameState::DeleteMissionCameras() { CCameraManager::DeleteAllCameras(); }

void CBasicGameState::SetNextGameCamera() {
    if (CCameraManager::m_bAllCameras) return CCameraManager::StepAllCameras();
    // The cycle chase -> driver -> bonnet -> chase, to the first camera that exists.
    static const ECamId kNext[3][2] = {{ECamId_Chase, ECamId_CarrigDriver}, {ECamId_CarrigDriver, ECamId_CarrigBonnet},
                                       {ECamId_CarrigBonnet, ECamId_Chase}};
    ECamId id = CCameraManager::GetCurrentCameraId();
    for (int step = 0; step < 3; ++step) {
        // A current camera outside the cycle matches no row and so leads to the chase view. The
        // rows are matched against id, not next, so one pass moves a single step.
        ECamId next = ECamId_Chase;
        for (const auto& row : kNext)
            if (row[0] == id) next = row[1];
        // SetCamera's result tells whether the camera could be taken. From the chase view with no
        // driver camera, the driver fails, id becomes the driver and the bonnet is tried; the
        // third try is the chase view again.
        if (CCameraManager::SetCamera(next)) return;
        id = next;
    }
}

// The HUD, the props and the skill nodes call the player's car directly; a player that is not a
// car (or none) leaves the pointer null.
void CBasicGameState::UpdatePlayerCarPtr() {
    const HOBJECT hPlayer = CMission::GetInstance()->GetPlayer();
    gs_pPlayerCar = hPlayer ? dynamic_cast<Car*>(__GetClassPointer(hPlayer)) : nullptr;
}

void CBasicGameState::UnloadGameData() {
    // Makes the teardown run once, even when it is called before OnFinish calls it again.
    if (m_bUnloaded) return;
    // The system must stop using a mission camera before the cameras are deleted.
    g_pSystem->SetCamera(nullptr);
    DeleteMissionCameras();
    m_Sound.Shutdown();
    EnableReplays(0);
    // The play's recording is kept for the replay menus and the replay saves.
    CMission::GetInstance()->SaveReplay();
    // Cleared before the world is reset, because the HUD and others call the car through this raw
    // pointer.
    gs_pPlayerCar = nullptr;
    g_pSystem->SetCamera(nullptr);
    g_pSystem->ResetWorld();
    defaultBackgroundColour_g = 0;
    if (CMission::GetInstance()->IsPlayerSelectable()) garage.DeleteAll(); // the next run may take another car
    ReleaseSfx(); // the renderer holds no frame now
    // Destroyed after the world has been reset, so that no world object outlives the engine it was
    // created with.
    g_pSystem->DestroyPhysicsEngine();
    m_bUnloaded = true;
}

DWORD CBasicGameState::OnFinish() {
    Rumbler.Stop();
    UnloadGameData();
    // Waits for the graphics transfers under way, so that the menu textures are not freed while
    // they may still be read.
    sceGsSyncPath(0, 0);
    // The menus' last picture must not stay in either buffer once their library has gone.
    const bool bHadMenus = m_pFrontendInterface != nullptr;
    DeleteMenus();
    if (bHadMenus) {
        startFrame_renderer();
        startFrame_renderer();
    }
    sceGsSyncPath(0, 0);
    return 0;
}
