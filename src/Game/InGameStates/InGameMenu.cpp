#include "Game/InGameStates/InGameMenu.h"

#include <cstdio>
#include <strings.h>

#include "Frontend/FECommands.h"
#include "Frontend/FEReply.h"
#include "Frontend/FEViewerState.h"
#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaGames.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/ArenaGameState.h"
#include "Game/ArenaGameTable.h"
#include "Game/Career.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/SaveCareerReplayState.h"
#include "Game/InGameStates/TrainingGameState.h"
#include "Mission/Mission.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/DmaChain.h"
#include "Renderer/FrontEnd.h"
#include "SoundObj/SoundObj.h"
#include "System/Input.h"
#include "System/OverlayTexture.h"
#include "System/Rumble.h"
#include "System/System.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "hw/memory.h"
#include "hw/registers.h"
#include "xavstr/ee/XAVStr.h"

IMPLEMENT_GAMESTATE(CInGameMenuState)

bool CInGameMenuState::bStuntFailed = false;
SCompiledTsdHeader* CInGameMenuState::spriteTSC = nullptr;

namespace {

PAUSE_EXIT_REASON pauseExitReason = PAUSE_NO_EXIT;
bool bWantOverlaysOn = false;

constexpr int kArenaMiniGame = 2;
constexpr int kArenaDrive = 3;

CInGameMenuState* CurrentMenu() {
    return g_pCurrentState && g_pCurrentState->GetStateID() == CInGameMenuState::STATE_ID
               ? static_cast<CInGameMenuState*>(g_pCurrentState)
               : nullptr;
}

int Leave(PAUSE_EXIT_REASON reason) {
    pauseExitReason = reason;
    g_bRemoveGameState = TRUE;
    return 1;
}

bool OnArenaScoreScreen(IFrontend* pFE) {
    const char* pszLabel = pFE ? pFE->GetScreenLabel() : nullptr;
    if (!pszLabel) return false;
    for (const char* pszScore : {"STTA", "TABL", "SPTA"})
        if (!strncasecmp(pszLabel, pszScore, 4)) return true;
    return false;
}

void ReplyPercentage(float fVolume, unsigned short* pData) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(fVolume * 100.0f + 0.5f));
    ConstructFEReturnData(text, pData);
}

} // namespace

int ReplaySaveMode(const CGameState* pPlay, unsigned short item) {
    // SAVE REPLAY keeps a career stunt's replay in its career's folder and an arena drive's in the
    // arena's ("r-"); SAVE RUN, a training run's there too ("t-"). A stunt played without a
    // career has no folder to go to, and an arena play without its editor under it (a replay
    // loaded from the main menu) no menus for the save menu to borrow: their button is disabled.
    if (!pPlay) return -1;
    const DWORD id = pPlay->GetStateID();
    if (item == IGI_SAVE_TRAINING_RUN)
        return id == GS_CTrainingGameState ? CSaveCareerReplayState::MODE_SAVE_TRAINING_GAME_REPLAY : -1;
    if (item != IGI_SAVE_REPLAY) return -1;
    if (id == GS_CCareerGameState && Career.PlayerName[0] != 0) return CSaveCareerReplayState::MODE_SAVE_CAREER_REPLAY;
    if (id == GS_CArenaGameState && CArenaEditState::m_piSaveLoadMenus) return CSaveCareerReplayState::MODE_SAVE_ARENA_REPLAY;
    return -1;
}

// One black frame: once the GIF channel has sent what it holds (it could draw over the cleared
// buffer), the frame buffer is cleared and a frame started.
void BlankFrame() {
    if (auto pfn = sysutilseam::Get().pfnBlankFrame) return pfn();
    int spins = 0;
    while (hw::Read32(hw::D2_CHCR) & 0x100) dmaWaitStep(spins);
    clearFrameBuffer();
    startFrame_renderer();
}

// ---- The state -------------------------------------------------------------------------------

CInGameMenuState::~CInGameMenuState() = default;

void CInGameMenuState::PauseSound() {
    SoundBusVolume busVolume;
    (void)busVolume;
    SoundBusVolume()(1, 0.0f);
    SoundBusVolume()(2, 0.0f);
    if (gs_pXAVStr) gs_pXAVStr->pause(true);
    Updateable::paused = true;
    SoundPause()(true);
}

DWORD CInGameMenuState::OnInitialise(void* pParam, DWORD dwParam) {
    pFEInterface = static_cast<IFrontend*>(pParam);
    spriteTSC = dwParam ? hw::ToHost<SCompiledTsdHeader>(dwParam) : nullptr;
    setPauseFlag(true);
    if (!pFEInterface) {
        std::printf("CInGameMenuState::OnInitialise(...) : No Intreface pointer!!! \n");
        return 0;
    }
    pFEInterface->SetPadValues(MENU_SELECT, MENU_CANCEL, MENU_PREVIOUS, MENU_NEXT, MENU_UP, MENU_DOWN, 0x8000);
    g_pSystem->SetGameSpeed(2);
    PauseSound();
    Rumbler.Stop();
    bWantOverlaysOn = OverlaysEnabled() != 0;
    EnableOverlays(0);
    pauseExitReason = PAUSE_NO_EXIT;

    CMission* pMission = CMission::GetInstance();
    if (pMission->GetMissionType() == kArenaMiniGame) {
        const CArenaGames& games = agGetArenaGames();
        arenaGameTable.Initalise(games.getGameType(), games.getMission(), true);
        if (arenaGameTable.m_isScoreEligible != -1 && pMission->IsStuntOver() && pMission->IsRecording())
            SetArenaScoreScreen();
    }
    // The press that opened the menu must not also choose in it.
    CInput* pInput = GetInput();
    if (pInput && pInput->IsPresent(PST_PAD1)) GetMenuInput(PST_PAD1);
    return 1;
}

void CInGameMenuState::OnUpdate() {
    CMission* pMission = CMission::GetInstance();
    // The race track's last lap plays on under its score screen until the stunt is over.
    if (pMission->GetMissionType() == kArenaMiniGame && agGetArenaGames().getGameType() == EMS_MST_ArenaGame_RaceTrack &&
        pMission->IsComplete() && !pMission->IsStuntOver() && m_pPreviousState)
        m_pPreviousState->OnUpdate();
    CInput* pInput = GetInput();
    UpdateWithInput(pInput && pInput->IsPresent(PST_PAD1) ? GetMenuInput(PST_PAD1) : 0x8000);
}

void CInGameMenuState::UpdateWithInput(unsigned pad) {
    if (!pFEInterface) return;
    if (CMission::GetInstance()->GetMissionType() == kArenaMiniGame && OnArenaScoreScreen(pFEInterface)) {
        if (pad & MENU_RESERVED1) {
            arenaGameTable.DelLetterFromName();
        } else if (pad & MENU_RESERVED2) {
            arenaGameTable.AddLetterToName();
            return;
        }
    }
    static const int kSounds[5] = {-1, IDS_FE_SELECT, IDS_FE_OK, IDS_FE_CANCEL, IDS_FE_ERROR};
    const int result = pFEInterface->HandleUserInput(pad);
    if (result >= 1 && result <= 4) PlaySound(kSounds[result]);
}

void CInGameMenuState::OnRender3D(CBasicRenderer* pRenderer) {
    if (m_pPreviousState) m_pPreviousState->OnRender3D(pRenderer);
}

void CInGameMenuState::OnRender2D(CBasicRenderer* pRenderer) {
    if (m_pPreviousState) m_pPreviousState->OnRender2D(pRenderer);
    if (pauseExitReason == PAUSE_NO_EXIT && pFEInterface) pFEInterface->DrawScene();
}

void CInGameMenuState::OnFocusState(DWORD dwStateLost, DWORD dwParam) {
    PauseSound();
    pauseExitReason = PAUSE_NO_EXIT;
    if (dwStateLost == GS_CTrainingGameCarSelect && dwParam != CAR_SELECT_CANCELLED) Leave(PAUSE_EXIT_SELECT_CAR);
}

DWORD CInGameMenuState::OnFinish() {
    setPauseFlag(false);
    // A menu that never opened (no interface) paused nothing and hid nothing: the play goes on.
    if (!pFEInterface) return PAUSE_NO_EXIT;
    EnableOverlays(bWantOverlaysOn ? 1 : 0);
    if (pauseExitReason != PAUSE_CONTINUE && pauseExitReason != PARAM_OUT_ARENA_DRIVE_RETURN) {
        // Leaving the play: neither buffer may keep the menu's picture.
        BlankFrame();
        BlankFrame();
    }
    return pauseExitReason;
}

// ---- Menu actions ----------------------------------------------------------------------------

int CInGameMenuState::RestartLevel() { return Leave(PAUSE_RESTART_LEVEL); }
int CInGameMenuState::RestartReplay() { return Leave(PAUSE_RESTART_REPLAY); }
int CInGameMenuState::ExitLevel() { return Leave(PAUSE_EXIT_LEVEL); }
int CInGameMenuState::ReplayLevel() { return Leave(PAUSE_SHOW_REPLAY); }
int CInGameMenuState::LeaveWith(PAUSE_EXIT_REASON reason) { return Leave(reason); }

int CInGameMenuState::ContinueLevel() {
    IFrontend* pFE = GetIngameMenuInterface();
    const char* pszLabel = pFE ? pFE->GetScreenLabel() : nullptr;
    if (pszLabel && !strncasecmp(pszLabel, "SETU", 4)) pFE->DropBack(1);
    return Leave(CMission::GetInstance()->GetMissionType() == kArenaDrive ? PARAM_OUT_ARENA_DRIVE_RETURN : PAUSE_CONTINUE);
}

void CInGameMenuState::SetArenaScoreScreen() {
    IFrontend* pFE = GetIngameMenuInterface();
    static const char* const kScreens[4] = {nullptr, "STTA", "TABL", "SPTA"};
    const unsigned type = agGetArenaGames().getGameType();
    if (pFE && type >= 1 && type <= 3) {
        char label[5];
        std::snprintf(label, sizeof label, "%s", kScreens[type]);
        pFE->SetScreen(label, true, false, false);
    }
    arenaGameTable.SetupTableData();
}

PAUSE_EXIT_REASON CInGameMenuState::GetExitReason() { return pauseExitReason; }

IFrontend* GetIngameMenuInterface() {
    CInGameMenuState* pMenu = CurrentMenu();
    return pMenu ? pMenu->pFEInterface : nullptr;
}

// ---- The library instance --------------------------------------------------------------------

IFrontend* CreateFrontendInGameInterface(char*, FE_MESSAGE_HANDLER, SCompiledTsdHeader*) { return nullptr; }

IFrontend* InitaliseMenuSystem(const char* pszProject, const char* pszSprites, FE_MESSAGE_HANDLER pfnHandler,
                               SCompiledTsdHeader*& pSpriteSet) {
    pSpriteSet = nullptr;
    IFrontend* pFrontend = CreateFEInterface();
    if (!pFrontend) return nullptr;
    static FE_OVERLOAD_ROUTINES s_Routines = {&InGameMenuDrawSprite, &InGameMenuDrawPoly, &InGameMenuTexturePosRequest};
    char acProject[64];
    std::snprintf(acProject, sizeof acProject, "%s", pszProject ? pszProject : "");
    // A project that does not load whole stops the run after this tick; the library names the file.
    pFrontend->Initalise(acProject, pfnHandler, &s_Routines, 640, 512, 0);
    pSpriteSet = loadTsc(pszSprites);
    return pFrontend;
}

void InGameMenuDrawSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo) {
    // Without the menu's texture set there is nothing to draw the sprite with.
    if (!CInGameMenuState::spriteTSC || !pSprite) return;
    const unsigned id = pInfo ? pInfo->textID : pSprite->texID;
    if (id >= tsm(CInGameMenuState::spriteTSC)->numMaterials) return; // a glyph the font lacks (a line break) has no picture
    FEDrawSprite(pSprite, pInfo, materialFromTsc(CInGameMenuState::spriteTSC, id));
}

void InGameMenuDrawPoly(POLY*, externalTextureInfo*) {}

unsigned short InGameMenuTexturePosRequest() { return 0; }

void DemoPauseMessageHandler(unsigned short message, unsigned short item, unsigned short* pData) {
    if (ArenaMenuMessage(message, item, pData) || TrainingMenuMessage(message, item, pData)) return;
    if (message == FECM_REQUEST_VALUE) {
        if (!pData) return;
        if (item == IGI_TEXT_MUSIC) ReplyPercentage(GetMusicVolume(), pData);
        else if (item == IGI_TEXT_SFX) ReplyPercentage(GetEffectsVolume(), pData);
        else if (item == IGI_TEXT_VOICE) ReplyPercentage(GetVoiceVolume(), pData);
        return;
    }
    // Commands act on the menu only while it runs: nothing else may end the state on top.
    CInGameMenuState* pMenu = CurrentMenu();
    if (!pMenu) return;
    // The end menu over the won-toy gallery stands one state higher: the play is under the gallery.
    const CGameState* pPlay = pMenu->GetPreviousState();
    if (pPlay && pPlay->GetStateID() == GS_CWinToyState) pPlay = pPlay->GetPreviousState();
    const int iSaveMode = ReplaySaveMode(pPlay, item);
    if (message == FECM_REQUEST_STATE) {
        if ((item == IGI_SAVE_REPLAY || item == IGI_SAVE_TRAINING_RUN) && pData) {
            pData[0] = FE_RETURN_STATE;
            pData[2] = iSaveMode >= 0 ? 4 : 2;
        }
        return;
    }
    if (message == FECM_FALL_BACK) {
        CInGameMenuState::ContinueLevel();
        if (pData) pData[0] = 1;
        return;
    }
    if (message != FECM_SEND_MESSAGE) return;
    constexpr float kStep = 0.01f;
    if (item >= IGI_MUSIC_UP && item <= IGI_VOICE_DOWN) {
        switch (item) {
        case IGI_MUSIC_UP: SetMusicVolume(kStep); break;
        case IGI_MUSIC_DOWN: SetMusicVolume(-kStep); break;
        case IGI_SFX_UP: SetSfxVolume(kStep); break;
        case IGI_SFX_DOWN: SetSfxVolume(-kStep); break;
        case IGI_VOICE_UP: SetVoiceVolume(kStep); break;
        default: SetVoiceVolume(-kStep); break;
        }
        // The front end starts again from its restore point: volumes set over a play become part
        // of it, or they would be lost on the way back to the menus (and so to the options file).
        defaultOptions.m_fMusicVolume = userOptions.m_fMusicVolume;
        defaultOptions.m_fEffectsVolume = userOptions.m_fEffectsVolume;
        defaultOptions.m_fVoiceVolume = userOptions.m_fVoiceVolume;
        return;
    }
    switch (item) {
    case IGI_CONTINUE:
    case IGI_CONTINUE_TOO: CInGameMenuState::ContinueLevel(); break;
    case IGI_RESTART: CInGameMenuState::RestartLevel(); break;
    case IGI_EXIT: CInGameMenuState::ExitLevel(); break;
    case IGI_SHOW_REPLAY: CInGameMenuState::ReplayLevel(); break;
    case IGI_RESTART_REPLAY: CInGameMenuState::RestartReplay(); break;
    case IGI_SAVE_REPLAY:
    case IGI_SAVE_TRAINING_RUN:
        if (iSaveMode >= 0) SetGameState(GS_CSaveCareerReplayState, nullptr, static_cast<DWORD>(iSaveMode));
        break;
    default: break;
    }
}
