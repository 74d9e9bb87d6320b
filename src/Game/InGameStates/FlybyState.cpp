#include "Game/InGameStates/FlybyState.h"

#include "Frontend/FrontendGlobals.h"
#include "Frontend/UserOptions.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Renderer/BasicRenderer.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Sfx/SfxDriver.h"
#include "Sound/ee/SoundAdmin.h"
#include "System/Input.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "System/SystemUtilities.h"
#include "physics/interface/phEngine.h"
#include "sce/libgraph.h"
#include "xavstr/ee/XAVStr.h"
#include "hw/census.h"

IMPLEMENT_GAMESTATE(CFlybyState)

namespace {
constexpr unsigned kMenuStart = 0x100;
constexpr int kExtraDynamicObjects = 325;

bool Drawing() { return CBase::GetGameFrame() >= static_cast<u32>(GetInitialFrameMargin()); }
} // namespace

DWORD CFlybyState::OnInitialise(void*, DWORD) {
    CBase::ResetGameFrame();
    m_iExitReason = 0;
    g_pSystem->CreatePhysicsEngine(kExtraDynamicObjects, 0, true);
    g_pSystem->InitializeWorld(0);
    if (CBasicRenderer* pRenderer = CBase::GetRenderer()) pRenderer->EnableShadows(InGameShadowsEnabled());
    // The effects as for play: no puff or splash of an earlier play hangs in the fly-by's air.
    CBasicGameState::InitialiseSfx();
    bus_volume(1, GetVoiceVolume());
    bus_volume(2, GetEffectsVolume());
    if (gs_pXAVStr) gs_pXAVStr->set_vol(GetMusicVolume());
    Updateable::pause(false);
    SoundPause()(false);
    CMission::GetInstance()->Begin();
    hw::census::Note("flyby", CMission::GetInstance()->GetLoadFile());
    SoundAdmin::get(SoundAdmin::FLYBY);
    pFBSubs = new CFlybySubtitles;
    // The loading picture stays up, its animation turning, until the fly-by draws its first frame
    // (OnRender2D shuts it down then): a still picture would look like a hung machine.
    return 1;
}

void CFlybyState::OnUpdate() {
    if (g_pPhysicsEngine) phEngineRun(g_pPhysicsEngine, 0.02f);
    CMission* pMission = CMission::GetInstance();
    pMission->OnUpdate();
    UpdateSfx();
    if (m_iExitReason == 0 && ((GetMenuInput(PST_PAD1) & kMenuStart) || pMission->IsComplete())) {
        m_iExitReason = 1;
        // Every sound stops with the fly-by, the briefing too (it deletes itself); the stunt's
        // state brings the buses and the stream back.
        ::DisableSounds(true);
        g_bRemoveGameState = 1;
    }
    CBase::IncreaseGameFrame();
}

void CFlybyState::OnRender3D(CBasicRenderer* pRenderer) {
    if (!Drawing()) return;
    g_pSystem->m_GameWorld.OnRender3D(pRenderer);
    CMission::GetInstance()->OnRender3D(pRenderer);
    RenderSfx();
}

void CFlybyState::OnRender2D(CBasicRenderer* pRenderer) {
    if (!Drawing()) {
        cLoadingScreen.Display();
        return;
    }
    if (cLoadingScreen.m_bInitialised) cLoadingScreen.Shutdown();
    CMission::GetInstance()->OnRender2D(pRenderer);
    if (pFBSubs) pFBSubs->Update();
}

DWORD CFlybyState::OnFinish() {
    g_pSystem->SetCamera(nullptr);
    g_pSystem->ResetWorld();
    defaultBackgroundColour_g = 0;
    // Both display buffers black before the stunt's loading screen.
    sceGsSyncPath(0, 0);
    clearFrameBuffer();
    startFrame_renderer();
    sceGsSyncPath(0, 0);
    clearFrameBuffer();
    // A fly-by left before it drew: the stunt's load sets its own picture up.
    cLoadingScreen.Shutdown();
    CBasicGameState::ReleaseSfx();
    SoundAdmin::release();
    g_pSystem->DestroyPhysicsEngine();
    startFrame_renderer();
    delete pFBSubs;
    pFBSubs = nullptr;
    return static_cast<DWORD>(m_iExitReason);
}
