/*
 * Drives training play with two states and answers the training items of the in-game menus.
 * CInitTrainingGameState is the outer loop: it starts level loading, mission loading and play one
 * after the other, choosing each from the state that just ended. CTrainingGameState is one run: it
 * updates the arena game, opens the pause and end menus, and turns the menu's answer into flags
 * that OnFinish reads to restart, go on or leave. TrainingMenuMessage serves the result table and
 * opens the car choice from those menus.
 */
#include "Game/InGameStates/TrainingGameState.h"

#include <cstdio>

#include "Frontend/FECommands.h"
#include "Frontend/FEReply.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/ArenaGameTable.h"
#include "Game/Arena/ArenaGames.h"
#include "Game/CameraManager.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/Savers.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "SoundObj/SoundLoader.h"
#include "System/System.h"
#include "hw/trace.h"

IMPLEMENT_GAMESTATE(CInitTrainingGameState)
IMPLEMENT_GAMESTATE(CTrainingGameState)

// ---- The loop ---------------------------------------------------------------------------------

CInitTrainingGameState::~CInitTrainingGameState() = default;

DWORD CInitTrainingGameState::OnInitialise(void*, DWORD) {
    SetGameState(GS_CLoadLevelState, nullptr, 0);
    return 1;
}

// Level loading leads to mission loading and that to play. A play that ends with 0, or the viewer
// state, leads back to level loading. A nonzero result from play, or an unexpected state, falls
// out of the switch and removes the loop itself.
void CInitTrainingGameState::OnFocusState(DWORD dwStateLost, DWORD dwParam) {
    switch (dwStateLost) {
    case GS_CLoadLevelState: SetGameState(GS_CLoadMission, nullptr, 0); return;
    case GS_CLoadMission: SetGameState(GS_CTrainingGameState, nullptr, 0); return;
    case GS_CFEViewerState: SetGameState(GS_CLoadLevelState, nullptr, 0); return;
    case GS_CTrainingGameState:
        if (dwParam == 0) {
            SetGameState(GS_CLoadLevelState, nullptr, 0);
            return;
        }
        break;
    default: break;
    }
    g_bRemoveGameState = 1;
}

// ---- One run of the test ----------------------------------------------------------------------

namespace {
// Both render methods draw nothing until the game frame reaches SETTLE_FRAMES; that frame is the
// first one drawn.
bool Settled() { return CBase::GetGameFrame() >= static_cast<u32>(CTrainingGameState::SETTLE_FRAMES); }
} // namespace

CTrainingGameState::~CTrainingGameState() = default;

DWORD CTrainingGameState::OnInitialise(void* pParam, DWORD dwParam) {
    m_bRestart = m_bExitGame = m_bPaused = false;
    m_iExtraDynamicPhObj = 325;
    m_iExtraStaticPhObj = 0;
    m_bHasMissionVolumes = true;
    // A failed base initialisation ends here, before the pause menu is set or the sound bank
    // loaded.
    if (!CBasicGameState::OnInitialise(pParam, dwParam)) return 0;
    CBasicGameState::SetPauseMenu(12);
    SoundLoader<BLK_FILE_COMMON> load;
    // The bank is loaded for each run, and only if there is a sound object; OnFinish clears it.
    if (load.snd()) load(TRAINING_SOUND_BANK, TRAINING_SOUND_ENTRY);
    return 1;
}

void CTrainingGameState::OnMissionBegin() {
    agGetArenaGames().initGame();
    BeginMissionInPlayersCamera();
}

void CTrainingGameState::OnUpdate_PadHandle(_tagJOYPADSCAN* pScan) {
    // From the request for a menu until its return clears the flag, neither the arena game nor the
    // pad is handled here.
    if (m_bPaused) return;
    // A menu asked for on an earlier frame is not yet on top: asking again would stack a second.
    const bool bOnTop = g_pCurrentState == this;
    if (pScan->bStart && bOnTop) {
        SetInGameMenuState("");
        m_bPaused = true;
        return;
    }
    agGetArenaGames().update();
    if (!g_bPlayerCameraSwitchInhibit) {
        const bool down = pScan->bSelect != 0;
        // Acts on the press only, so holding select moves one camera on, not one per frame. The
        // button is remembered even when RecordReplay() refuses the switch, so a press held
        // through that time does not switch later.
        if (down && !m_bLastPad && RecordReplay()) {
            SetNextGameCamera();
            PlayerCameraChoice = CCameraManager::GetCurrentCameraId();
        }
        m_bLastPad = down;
    }
    CMission* pMission = CMission::GetInstance();
    if (!bOnTop) return;
    // Input that has stopped on an incomplete mission opens one end menu; a stunt that is over and
    // succeeded opens the other. Both set m_bPaused, so the request is not repeated next frame.
    if (!pMission->InputsActive() && !pMission->IsComplete()) {
        SetInGameMenuState("Endg");
        m_bPaused = true;
    } else if (pMission->IsStuntOver() && pMission->IsSuccess()) {
        SetInGameMenuState("ENDG");
        m_bPaused = true;
    }
}

void CTrainingGameState::OnRender3D(CBasicRenderer* pRenderer) {
    if (Settled()) CBasicGameState::OnRender3D(pRenderer);
}

void CTrainingGameState::OnRender2D(CBasicRenderer* pRenderer) {
    if (!Settled()) return;
    CBasicGameState::OnRender2D(pRenderer);
    agGetArenaGames().renderOverlays(m_pFrontendInterface);
}

// Handles the return from a state that lay over the play. Scoring leads straight to the end menu
// and pauses again. For the in-game menu, the answers that leave break out of the switch to
// g_bRemoveGameState, while continue and unknown answers return and let the run go on.
void CTrainingGameState::OnFocusState_ReturnHandle(DWORD dwStateLost, DWORD dwParam) {
    m_bPaused = false;
    if (dwStateLost == GS_CScoringState) {
        SetInGameMenuState("ENDG");
        m_bPaused = true;
        return;
    }
    if (dwStateLost != GS_CInGameMenuState) return;
    switch (dwParam) {
    // Resuming keeps the kind of run that was paused: mode 0 for a replay, 1 for live play.
    case PAUSE_CONTINUE: SetRecordReplayMode(CMission::GetInstance()->IsReplay() ? 0 : 1); return;
    case PAUSE_EXIT_LEVEL:
        SetRecordReplayMode(1);
        m_bExitGame = true;
        break;
    case PAUSE_RESTART_LEVEL:
    case PAUSE_EXIT_REPLAYMODE:
    case PAUSE_RESTART_STUNT_ENDGAME:
    // A visit to the car choice ends in a restart as well, like the plain restart answers.
    case PAUSE_EXIT_SELECT_CAR:
        SetRecordReplayMode(1);
        m_bRestart = true;
        break;
    // Sets neither flag, so OnFinish returns 0 without a restart and the outer loop loads the
    // level again.
    case PAUSE_NEXT_MISSION: SetRecordReplayMode(1); break;
    case PAUSE_SHOW_REPLAY:
    case PAUSE_RESTART_REPLAY:
        // Restarts like the cases above but in mode 0, so the new run is a replay.
        SetRecordReplayMode(0);
        m_bRestart = true;
        break;
    default: return;
    }
    g_bRemoveGameState = 1;
}

DWORD CTrainingGameState::OnFinish() {
    agGetArenaGames().destroyGame();
    CBasicGameState::OnFinish();
    // A restart asks for a fresh state of the same kind, without going through level and mission
    // loading again.
    if (m_bRestart) {
        hw::trace::Record("training restart");
        SetGameState(GS_CTrainingGameState, nullptr, 0);
    }
    SoundObjBase::snd() ? (void)SoundObjBase::snd()->bank_clear(TRAINING_SOUND_BANK) : (void)0;
    // Only the exit answer gives 1, which the outer loop takes as its end; 0 means carry on.
    return m_bExitGame ? 1 : 0;
}

// ---- The training items of the in-game menus -----------------------------------------------------

bool TrainingMenuMessage(unsigned short message, unsigned short item, unsigned short* pData) {
    // Returns true for the items it owns, even when it does nothing for them, and false to leave
    // the message to others. Message 128 asks for text, 130 for an item's state, and 131 is a
    // command.
    if (message == 128) {
        const char* pszText = nullptr;
        if (item == IGI_TEXT_TABLE_NEW_NAME) {
            pszText = arenaGameTable.GetNewName();
        } else if (item == IGI_TEXT_TABLE_SCORE_INFO) {
            pszText = arenaGameTable.GetScoreInfo();
        } else if (item >= IGI_TEXT_TABLE_ROW_0 && item < IGI_TEXT_TABLE_ROW_0 + 4 * CArenaGameTable::MAX_ENTRIES) {
            // Each table row takes four consecutive items: name, time, gates, penalties. An offset
            // of 6 from the first item is row 1, column 2, so the gates of the second row.
            const int row = (item - IGI_TEXT_TABLE_ROW_0) / 4;
            switch ((item - IGI_TEXT_TABLE_ROW_0) % 4) {
            case 0: pszText = arenaGameTable.GetName(row); break;
            case 1: pszText = arenaGameTable.GetTime(row); break;
            case 2: pszText = arenaGameTable.GetGates(row); break;
            default: pszText = arenaGameTable.GetPens(row); break;
            }
        } else {
            return false;
        }
        if (pData) ConstructFEReturnData(pszText, pData);
        return true;
    }
    if (message == 130 && item == IGI_CHOOSE_CAR) {
        // Open (4) only over a training play; disabled (2) over any other.
        const CGameState* pPlay = g_pCurrentState ? g_pCurrentState->GetPreviousState() : nullptr;
        if (pData) {
            pData[0] = 0xFFFC;
            pData[2] = pPlay && pPlay->GetStateID() == GS_CTrainingGameState ? 4 : 2;
        }
        return true;
    }
    if (message == 131 && (item == IGI_TABLE_NEXT_LETTER || item == IGI_TABLE_PREV_LETTER)) {
        if (item == IGI_TABLE_NEXT_LETTER) arenaGameTable.NextLetter();
        else arenaGameTable.PrevLetter();
        return true;
    }
    if (message != 131 || (item != IGI_TABLE_ACCEPT && item != IGI_CHOOSE_CAR)) return false;
    // Commands act only while the menu runs over a training play.
    const CGameState* pMenu = g_pCurrentState;
    // The command is still reported as handled when another state is on top, so it has no effect
    // rather than being passed on.
    if (!pMenu || pMenu->GetStateID() != GS_CInGameMenuState) return true;
    const CGameState* pPlay = pMenu->GetPreviousState();
    if (item == IGI_TABLE_ACCEPT) {
        // The typed name goes in once, with the place the result earned; the table then shows it.
        if (arenaGameTable.m_isScoreEligible >= 0 || arenaGameTable.m_bIsLapEligible) {
            arenaGameTable.SetArenaTableName();
            arenaGameTable.m_bIsLapEligible = false;
            arenaGameTable.SetupTableData();
            // The tables travel with the options file: written now, the entry outlives the run.
            g_configSaver.UpdateConfig();
        }
        return true;
    }
    // The car choice opens on top of the menu, and only if the state under the menu is a training
    // play.
    if (pPlay && pPlay->GetStateID() == GS_CTrainingGameState) SetGameState(GS_CTrainingGameCarSelect, nullptr, 0);
    return true;
}
