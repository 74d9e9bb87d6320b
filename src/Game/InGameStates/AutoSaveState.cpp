/*
 * Runs the autosave as a small state machine over the play. Initialising picks a mode from the
 * state of the card; the updates then count down the saving screen, write, or wait for the card or
 * the player. Menu choices arrive through a static message handler, which finds the running state
 * on the state stack and changes the same currentMode that the updates read. The front end is
 * borrowed through a static pointer that the play state sets and clears, so it is tested before
 * use and a save can go ahead without it.
 */
#include "Game/InGameStates/AutoSaveState.h"

#include <cstdio>
#include <strings.h>

#include <cstring>

#include "Game/CareerState.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/CareerGameState.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/LevelList.h"
#include "Game/Savers.h"
#include "System/Input.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "xavstr/ee/XAVStr.h"

IMPLEMENT_GAMESTATE(CAutoSaveState)

IFrontend* CAutoSaveState::s_pFrontendInterface = nullptr;

namespace {

constexpr int kShowScreenFrames = 12;

// Walks down from the top of the stack, so the autosave is found even with another state above it;
// null when none is on the stack.
CAutoSaveState* CurrentAutoSave() {
    for (CGameState* p = g_pCurrentState; p; p = p->GetPreviousState())
        if (p->GetStateID() == CAutoSaveState::STATE_ID) return static_cast<CAutoSaveState*>(p);
    return nullptr;
}

// Polls the card device and waits for it to finish what it is doing.
void SettleDevice() {
    if (!g_IMemory) return;
    g_IMemory->Poll();
    g_careerSaver.WaitForCompletion();
}

eFilms CurrentFilm() {
    int mission = 0;
    int film = GetFilmAndMissionNumFromName(gs_LevelList.GetMissionName(), mission);
    return film < 0 ? INVALID_FILM : static_cast<eFilms>(film);
}

// A won last stunt of a film: the play enters the film's high-score entries when it leaves the
// film, after this save, so they are saved as entered.
bool WonFilmsEnd(const CGameState* pBelow) {
    // The ID check is what makes the static_cast below valid. The kept result is still there to
    // read, because the career state clears it after the autosave has ended.
    if (!pBelow || pBelow->GetStateID() != GS_CCareerGameState) return false;
    const char* pszMission = gs_LevelList.GetMissionName();
    return static_cast<const CCareerGameState*>(pBelow)->m_iKeptScoreResult == 1 && pszMission &&
           std::strstr(pszMission, "lstunt") && CareerMode != FILMOGRAPHY;
}

} // namespace

eMCStatus SaveCareerAndWinnings(bool bWonFilmsEnd) {
    // The career goes first and a failure returns at once, so the options file is not written
    // after a career save that failed.
    eMCStatus e = g_careerSaver.UpdateCareer(Career.PlayerName, CurrentFilm());
    if (e != mcOK) return e;
    // What the career won outside its own file (high-score rows, course locks) lives in the
    // options file, which nothing else on the career's road writes.
    const bool bFilm = bWonFilmsEnd && CareerMode != FILMOGRAPHY;
    return g_configSaver.SaveWithCareer(bFilm ? &CScoringState::HighScore : nullptr,
                                        bFilm ? &CScoringState::OverallHighScore : nullptr);
}

void CAutoSaveState::ShowScreen(const char* pszLabel, bool bDisable) {
    if (!s_pFrontendInterface) return;
    char label[8];
    std::snprintf(label, sizeof label, "%s", pszLabel);
    if (bDisable) s_pFrontendInterface->SetScreen(label, false, true, true);
    else s_pFrontendInterface->SetScreen(label, true, false, true);
}

DWORD CAutoSaveState::OnInitialise(void*, DWORD) {
    oldMessageHandler = nullptr;
    m_bReplaced = false;
    // With autosave off the state asks for its removal before it touches the sound, the card or
    // the front end. m_bReplaced is already false, so OnFinish leaves the handler alone.
    if (!g_careerSaver.IsAutoSaveEnabled()) {
        g_bRemoveGameState = TRUE;
        return 1;
    }
    if (gs_pXAVStr) gs_pXAVStr->stop();
    currentMode = ASS_MC_OK;
    SettleDevice();
    CheckCard();
    if (s_pFrontendInterface) {
        oldMessageHandler = s_pFrontendInterface->SetMessageHandler(&CAutoSaveState::MessageHandler);
        m_bReplaced = true;
    }
    return 1;
}

void CAutoSaveState::CheckCard() {
    // After a failed save a card change alone does not take the failure screen away; the retry
    // choice has to reset the mode first.
    if (currentMode == ASS_MC_SE) return;
    if (!g_IMemory || !g_IMemory->IsDevicePresent()) {
        ShowScreen("NOCA");
        currentMode = ASS_MC_NC;
    } else if (g_careerSaver.IsSameCareer(Career.PlayerName)) {
        ShowScreen("SAVI");
        currentMode = ASS_MC_OK;
        // Each update lowers the counter before testing it, so from 12 the twelfth following
        // update reaches 0 and saves in that same call.
        m_showScreenCounter = kShowScreenFrames;
    } else {
        ShowScreen("WRON");
        currentMode = ASS_MC_WC;
    }
}

void CAutoSaveState::OnUpdate() {
    if (g_IMemory) g_IMemory->Poll();
    if (m_showScreenCounter > 0) --m_showScreenCounter;
    if (s_pFrontendInterface) {
        CInput* pInput = GetInput();
        unsigned pad = pInput && pInput->IsPresent(PST_PAD1) ? GetMenuInput(PST_PAD1) : 0;
        s_pFrontendInterface->Update(pad);
    }
    if (currentMode == ASS_MC_DISABLE) {
        const char* pszLabel = s_pFrontendInterface ? s_pFrontendInterface->GetScreenLabel() : nullptr;
        // Once the front end has left the DISA screen, the mode stored in disableReason comes
        // back. With no front end there is no label, so it comes back at once.
        if (!pszLabel || strncasecmp(pszLabel, "DISA", 4) != 0) currentMode = disableReason;
    }
    if (currentMode == ASS_MC_NC || currentMode == ASS_MC_WC || currentMode == ASS_MC_SE) {
        if (g_IMemory && g_IMemory->HasDeviceChanged(false)) CheckCard();
    }
    if (currentMode == ASS_MC_OK && m_showScreenCounter == 0) {
        // Leaving ASS_MC_OK before the write means that, after a success, a further update before
        // the removal does not save again.
        currentMode = ASS_MC_SAVING;
        if (SaveCareerAndWinnings(WonFilmsEnd(m_pPreviousState)) == mcOK) {
            g_bRemoveGameState = TRUE;
        } else {
            currentMode = ASS_MC_SE;
            ShowScreen("SAFA");
        }
    }
}

void CAutoSaveState::OnRender2D(CBasicRenderer*) {
    if (s_pFrontendInterface) s_pFrontendInterface->DrawScene();
}

DWORD CAutoSaveState::OnFinish() {
    // m_bReplaced tells a previous handler that was null, which must be put back, from one that
    // was never taken.
    if (m_bReplaced && s_pFrontendInterface) s_pFrontendInterface->SetMessageHandler(oldMessageHandler);
    return 0;
}

void CAutoSaveState::MessageHandler(unsigned short message, unsigned short item, unsigned short*) {
    CAutoSaveState* pState = CurrentAutoSave();
    if (!pState || message != 131) return;
    switch (item) {
    case IDM_MC_DISABLE:
        g_careerSaver.EnableAutoSave(false);
        g_bRemoveGameState = TRUE;
        break;
    case IDM_MC_SAVE_DISABLE:
        pState->currentMode = ASS_MC_DISABLE;
        pState->disableReason = ASS_MC_WC;
        pState->ShowScreen("DISA", true);
        break;
    case IDM_MC_RETRY:
        // Reset before CheckCard, which returns without looking at the card while the mode is
        // ASS_MC_SE.
        pState->currentMode = ASS_MC_OK;
        SettleDevice();
        pState->CheckCard();
        break;
    default:
        break;
    }
}
