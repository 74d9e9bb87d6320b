#include "Game/ArenaGameState.h"

#include <cstdio>

#include "Actors/Car.h"
#include "Frontend/FECommands.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaCarLauncherCar.h"
#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaHooks.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaUtils.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "System/InputStream.h"
#include "System/System.h"
#include "felib/Source/feTypes.h"
#include "hw/trace.h"

IMPLEMENT_GAMESTATE(CArenaGameState)

// The routing hub asks for the arena's recorded-replay id once an arena mission has loaded with
// recording on; the arena play takes it, as it takes a replay.
static CGameStateExporter s_ExporterArenaRecordedReplay(&CArenaGameState::__CreateFunction, GS_ArenaRecordedReplay,
                                                        "CArenaGameState");

namespace {
constexpr int kArenaDriveMission = 3;

// The car made for the drive has its model: a model that failed to load leaves an inert car,
// which is no drive.
bool CarHasModel(HOBJECT hCar) {
    const Car* pCar = hCar ? dynamic_cast<Car*>(__GetClassPointer(hCar)) : nullptr;
    return pCar && pCar->GetVehicle();
}
// The toys the layout built, once the mission's start has given them their props: a toy model the
// arena mission gives no prop is neither seen nor touched, and a toy car whose vehicle the mission
// does not register stays a prop.
void LogToys() {
    unsigned nProps = 0, nCars = 0;
    for (unsigned i = 0; i < g_pArenaObjects->GetGroupCount(); ++i) {
        const CArenaActorGroup* g = g_pArenaObjects->GetGroup(i);
        for (unsigned k = 0; k < g->GetInstanceCount(); ++k) {
            const CArenaPropActor* p = saGetArenaPropActor(g->GetInstance(k));
            if (p && p->m_pProp) ++nProps;
            if (g->GetInstance(k) && dynamic_cast<Car*>(__GetClassPointer(g->GetInstance(k)))) ++nCars;
        }
    }
    hw::trace::Report("CArenaGameState: %u toy groups of the layout built, %u world instances, %u of them props, %u cars\n",
                g_pArenaObjects->GetGroupCount(), g_pArenaObjects->GetWorldInstanceCount(), nProps, nCars);
}
// Where each registered launcher car ended the drive, and whether it was fired.
void LogLaunchers() {
    for (int i = 0; i < CArenaObjects::MAX_LAUNCHERS; ++i) {
        const CArenaCarLauncherCar* p = g_pArenaObjects->GetCarLauncherCar(i);
        if (!p) continue;
        const MAv3 at = GetObjectPosition(p->GetThisObject());
        hw::trace::Report("CArenaGameState: launcher car %d %s, at %.1f %.1f %.1f\n", i, p->m_bFired ? "fired" : "armed",
                    static_cast<double>(at.x()), static_cast<double>(at.y()), static_cast<double>(at.z()));
    }
}
} // namespace

CArenaGameState::~CArenaGameState() = default;

DWORD CArenaGameState::OnInitialise(void* pParam, DWORD dwParam) {
    m_hArenaCar = nullptr;
    m_bRestart = m_bArenaAutoCam = false;
    m_iExtraDynamicPhObj = 400;
    m_iExtraStaticPhObj = 240;
    m_bHasMissionVolumes = false;
    if (!CBasicGameState::OnInitialise(pParam, dwParam)) return 0;
    if (!m_hArenaCar) {
        std::printf("CArenaGameState: the arena car could not be made; the drive ends\n");
        return 0;
    }
    CBasicGameState::SetPauseMenu(11);
    return 1;
}

void CArenaGameState::OnMissionBegin() {
    saArenaEffectsSwitch(1);
    // The toys of the layout handed over, built for play; a layout that does not verify builds none.
    if (g_pArenaObjects) {
        g_pArenaObjects->initialise();
        if (g_pArenaLayoutPack->VerifyPlayBuffer()) g_pArenaLayoutPack->PlayBufferToObjects();
        else std::printf("CArenaGameState: the layout to play does not verify; the arena has no toys\n");
    }
    CMission* pMission = CMission::GetInstance();
    IInputStream* pInput = pMission->GetPlayerInput();

    // A replay plays with the vehicle it was recorded with; a live drive takes the layout's car
    // and keeps it for its own replay. (Keeping it for later live drives too would hold every
    // drive to the first car driven whatever car the player chose since.)
    VEHICLE_ID vehicle = 0;
    if (!RecordReplay() && MemcardVehicleId >= 0) {
        vehicle = static_cast<VEHICLE_ID>(MemcardVehicleId);
    } else {
        const int type = g_pArenaObjects ? g_pArenaObjects->getCarType() : saArenaCarType;
        if (type < 0 || type >= SA_ECT__Final) {
            std::printf("CArenaGameState: arena car type %d is not one of the %d\n", type, static_cast<int>(SA_ECT__Final));
            return;
        }
        vehicle = static_cast<VEHICLE_ID>(saCars[type]);
        MemcardVehicleId = static_cast<int>(vehicle);
    }

    VEHICLE_INIT_POS start{};
    float orientY = 0.0f;
    saGetArenaCarStartPos(&start.position, &orientY, vehicle);
    start.orientation = saGetMAqFromOrientY(orientY);
    start.pInputStream = pInput;
    HOBJECT hCar = CreateVehicle(vehicle, start, VCREATE_ARENA_CAR);
    if (hCar && !CarHasModel(hCar)) {
        g_pSystem->DeleteObject(hCar);
        hCar = nullptr;
    }
    if (!hCar) {
        std::printf("CArenaGameState: vehicle %u could not be made\n", static_cast<unsigned>(vehicle));
        return;
    }
    m_hArenaCar = hCar;
    hw::trace::Report("CArenaGameState: the drive's car is vehicle %u\n", static_cast<unsigned>(vehicle));
    if (pInput) pInput->SetOwner(m_hArenaCar);
    pMission->SetPlayer(m_hArenaCar);
    pMission->EnableCarInput(1);
    UpdatePlayerCarPtr();

    saArenaInit();
    BeginMissionInPlayersCamera();
    if (g_pArenaObjects) LogToys();
}

void CArenaGameState::OnUpdate_PadHandle(_tagJOYPADSCAN* pScan) {
    // A menu asked for on an earlier frame is not yet on top: asking again would stack a second.
    const bool bOnTop = g_pCurrentState == this;
    CMission* pMission = CMission::GetInstance();
    if (pScan->bStart && bOnTop) SetInGameMenuState(pMission->IsReplay() ? "REPL" : "MAIN");

    const bool down = pScan->bSelect != 0;
    if (down && !m_bLastPad) {
        SetNextGameCamera();
        PlayerCameraChoice = CCameraManager::GetCurrentCameraId();
    }
    m_bLastPad = down;

    SAArenaUpdateParams params;
    params.replayCam.bAutoCam = m_bArenaAutoCam;
    const SAArenaUpdateReturn result = saArenaUpdate(&params, m_pFrontendInterface);
    if (result.replayCam.bNewCamera) {
        const SSetCamParams& cam = result.replayCam.setCamParams;
        CCameraManager::SetCamera(static_cast<ECamId>(cam.cameraType));
        if (HOBJECT hCamera = g_pSystem->GetCamera()) {
            if (cam.bitFlags & SA_SETCAM_POSITION) SetObjectPosition(hCamera, cam.cameraPos);
            SendMessage(hCamera, 6, nullptr, 0);
        }
    }

    if (bOnTop && !pMission->InputsActive()) SetInGameMenuState("REPF");
}

ECamId CArenaGameState::whichIsNextCamera(ECamId id, bool* pAutoCam) {
    if (pAutoCam) *pAutoCam = false;
    switch (id) {
    case ECamId_Velocity: return ECamId_Chase;
    case ECamId_CarrigDriver: return ECamId_CarrigBonnet;
    case ECamId_CarrigBonnet:
        if (pAutoCam) *pAutoCam = true;
        return ECamId_Drop;
    case ECamId_Chase: return ECamId_CarrigDriver;
    case ECamId_Drop: return ECamId_DropZoom;
    case ECamId_DropZoom: return RecordReplay() ? ECamId_Chase : ECamId_Velocity;
    default: return ECamId__Invalid;
    }
}

void CArenaGameState::SetNextGameCamera() {
    if (m_bArenaAutoCam) {
        for (int id = ECamId_Drop; id < ECamId__Max; ++id)
            if (CCameraManager::SetCamera(static_cast<ECamId>(id))) break;
        m_bArenaAutoCam = false;
        return;
    }
    // Bounded by the cycle's length: with none of its cameras made the press changes nothing
    // instead of going round for ever.
    ECamId id = CCameraManager::GetCurrentCameraId();
    for (int step = 0; step < ECamId__Max; ++step) {
        bool bAutoCam = false;
        id = whichIsNextCamera(id, &bAutoCam);
        if (bAutoCam && !RecordReplay()) {
            m_bArenaAutoCam = true;
            return;
        }
        if (id == ECamId__Invalid) return;
        if (CCameraManager::SetCamera(id)) return;
    }
}

void CArenaGameState::OnFocusState_ReturnHandle(DWORD dwStateLost, DWORD dwParam) {
    if (dwStateLost == GS_CScoringState) {
        SetInGameMenuState("EndB");
        return;
    }
    if (dwStateLost != GS_CInGameMenuState) return;
    switch (dwParam) {
    case PARAM_OUT_ARENA_DRIVE_RETURN:
    case PARAM_OUT_ARENA_REPLAY_RETURN:
        if (CMission::GetInstance()->GetMissionType() == kArenaDriveMission) saArenaEffectsSwitch(1);
        return;
    case PARAM_OUT_ARENA_DRIVE_RESET_AND_RESTART: m_bRestart = true; break;
    case PARAM_OUT_ARENA_DRIVE_REPLAY:
        SetRecordReplayMode(0);
        m_bRestart = true;
        break;
    case PARAM_OUT_ARENA_DRIVE_EXIT: break;
    case PARAM_OUT_ARENA_REPLAY_RESTART:
    case PARAM_OUT_ARENA_END_REPLAY_RESTART:
        m_bRestart = true;
        SetRecordReplayMode(0);
        break;
    case PARAM_OUT_ARENA_REPLAY_DRIVE:
    case PARAM_OUT_ARENA_END_REPLAY_DRIVE:
        SetRecordReplayMode(1);
        m_bRestart = true;
        break;
    case PARAM_OUT_ARENA_REPLAY_EXIT:
    case PARAM_OUT_ARENA_END_REPLAY_EXIT: SetRecordReplayMode(1); break;
    default: return;
    }
    g_bRemoveGameState = 1;
}

void CArenaGameState::OnFocusLost(DWORD dwNewState) {
    CBasicGameState::OnFocusLost(dwNewState);
    saArenaEffectsSwitch(0);
}

void CArenaGameState::OnRender3D(CBasicRenderer* pRenderer) {
    CBasicGameState::OnRender3D(pRenderer);
    saArenaRender();
}

void CArenaGameState::OnRender2D(CBasicRenderer* pRenderer) { CBasicGameState::OnRender2D(pRenderer); }

DWORD CArenaGameState::OnFinish() {
    if (g_pArenaObjects) LogLaunchers();
    saArenaCleanupAfterGame();
    if (g_pArenaObjects) g_pArenaObjects->deleteAllToyGroups();
    if (m_hArenaCar) {
        CMission* pMission = CMission::GetInstance();
        if (pMission->GetPlayer() == m_hArenaCar) pMission->SetPlayer(nullptr);
        gs_pPlayerCar = nullptr;
        g_pSystem->DeleteObject(m_hArenaCar);
        m_hArenaCar = nullptr;
    }
    CBasicGameState::OnFinish();
    if (m_bRestart) {
        hw::trace::Record("arena restart");
        SetGameState(GS_CArenaGameState, nullptr, 0);
    }
    return 0;
}

// ---- The arena's menu commands -----------------------------------------------------------------

bool ArenaMenuMessage(unsigned short message, unsigned short item, unsigned short* pData) {
    const int result = static_cast<int>(item) - static_cast<int>(IGI_ARENA_RESULT_0);
    const bool bArenaItem = result >= PARAM_OUT_ARENA_DRIVE_RETURN && result <= PARAM_OUT_ARENA_END_REPLAY_EXIT;
    const CGameState* pMenu = g_pCurrentState;
    const CGameState* pPlay =
        pMenu && pMenu->GetStateID() == GS_CInGameMenuState ? pMenu->GetPreviousState() : nullptr;
    const bool bOverArena = pPlay && pPlay->GetStateID() == GS_CArenaGameState;
    if (message == FECM_REQUEST_STATE && bArenaItem) {
        // The arena's buttons on the shared pause screen are open (4) only over an arena play.
        if (pData) {
            pData[0] = FE_RETURN_STATE;
            pData[2] = bOverArena ? 4 : 2;
        }
        return true;
    }
    if (message != FECM_SEND_MESSAGE || !bOverArena) return false;
    const bool bReplay = CMission::GetInstance()->IsReplay();
    PAUSE_EXIT_REASON reason;
    if (bArenaItem) {
        reason = static_cast<PAUSE_EXIT_REASON>(result);
    } else {
        // The pause screens shared with the other plays: their buttons mean the arena's results
        // here, which the arena play acts on (a career's restart or exit would be ignored by it).
        switch (item) {
        case IGI_CONTINUE:
        case IGI_CONTINUE_TOO: reason = bReplay ? PARAM_OUT_ARENA_REPLAY_RETURN : PARAM_OUT_ARENA_DRIVE_RETURN; break;
        case IGI_RESTART: reason = bReplay ? PARAM_OUT_ARENA_REPLAY_RESTART : PARAM_OUT_ARENA_DRIVE_RESET_AND_RESTART; break;
        case IGI_RESTART_REPLAY: reason = PARAM_OUT_ARENA_REPLAY_RESTART; break;
        case IGI_SHOW_REPLAY: reason = PARAM_OUT_ARENA_DRIVE_REPLAY; break;
        case IGI_EXIT: reason = bReplay ? PARAM_OUT_ARENA_REPLAY_EXIT : PARAM_OUT_ARENA_DRIVE_EXIT; break;
        default: return false;
        }
    }
    CInGameMenuState::LeaveWith(reason);
    return true;
}
