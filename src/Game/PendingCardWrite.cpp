#include "Game/PendingCardWrite.h"

#include <cstdio>
#include <cstring>

#include "Frontend/FEViewerState.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/CareerState.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/AutoSaveState.h"
#include "Game/InGameStates/CareerGameState.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/LevelList.h"
#include "Game/Savers.h"
#include "System/Director/GameState.h"
#include "System/MemCardState.h"

namespace {

bool s_bStopSaveRan = false;

// Each state's own record of its request says whether the write has run: nothing to forget when
// a state ends or backs out.
bool WriteDue(const CGameState* pState) {
    switch (pState->GetStateID()) {
    case CAutoSaveState::STATE_ID: {
        // The career is saved once the "SAVI" screen's frames have run out.
        const auto* p = static_cast<const CAutoSaveState*>(pState);
        return (p->currentMode == ASS_MC_OK && p->m_showScreenCounter > 0) || p->currentMode == ASS_MC_SAVING;
    }
    case CMemoryCardState::STATE_ID: {
        const auto* p = static_cast<const CMemoryCardState*>(pState);
        return (p->m_cardState == CARD_REQ_SAVE || p->m_cardState == CARD_REQ_FORMAT) && p->m_requestTimer > 0;
    }
    case CFEViewerState::STATE_ID: {
        const auto* p = static_cast<const CFEViewerState*>(pState);
        const MEMCARD_STATUS s = p->m_memcardStatus;
        const bool bWrite = s == FE_MC_STATE_REQ_SAVE || s == FE_MC_STATE_REQ_OVERWRITE || s == FE_MC_STATE_REQ_FORMAT;
        return bWrite && p->m_memcardReqTimer > CFEViewerState::REQUEST_RUN_AT;
    }
    default:
        return false;
    }
}

const CGameState* FindState(DWORD dwID) {
    for (const CGameState* p = g_pCurrentState; p; p = p->GetPreviousState())
        if (p->GetStateID() == dwID) return p;
    return nullptr;
}

// A live stunt of a new or continued career, whose result the autosave will save.
bool LiveCareerPlay() {
    if (!g_careerSaver.IsAutoSaveEnabled() || (CareerMode != NEWGAME && CareerMode != CONTINUECAREER)) return false;
    // The scoring state writes a stunt into the career on the same test.
    return FindState(GS_CCareerGameState) && RecordReplay();
}

// The scoring state over the career play, while its screen is up.
CScoringState* ScoringOverCareerPlay() {
    for (CGameState* p = g_pCurrentState; p; p = p->GetPreviousState()) {
        if (p->GetStateID() != GS_CScoringState) continue;
        const CGameState* pBelow = p->GetPreviousState();
        return pBelow && pBelow->GetStateID() == GS_CCareerGameState ? static_cast<CScoringState*>(p) : nullptr;
    }
    return nullptr;
}

// From the stunt's end (the mission asks for the scoring state in the tick it ends) through the
// score screen to the autosave's request.
bool CareerResultOwed() {
    if (s_bStopSaveRan || !LiveCareerPlay()) return false;
    if (gs_dwPendingGameState == GS_CScoringState || gs_dwPendingGameState == GS_CAutoSaveState) return true;
    return ScoringOverCareerPlay() != nullptr;
}

} // namespace

bool IsCardWritePending() {
    for (const CGameState* p = g_pCurrentState; p; p = p->GetPreviousState())
        if (WriteDue(p)) return true;
    return CareerResultOwed();
}

bool SaveOwedCareerForStop() {
    CScoringState* pScoring = s_bStopSaveRan || !LiveCareerPlay() ? nullptr : ScoringOverCareerPlay();
    if (pScoring && !FindState(GS_CAutoSaveState)) {
        s_bStopSaveRan = true;
        // What the score screen's confirmation would write into the career (it writes the same
        // again should it still run).
        pScoring->CareerStep();
        const char* pszMission = gs_LevelList.GetMissionName();
        const bool bWonFilmsEnd = !pScoring->bFailed && pScoring->failValue >= 0 && pszMission &&
                                  std::strstr(pszMission, "lstunt");
        const eMCStatus e = SaveCareerAndWinnings(bWonFilmsEnd);
        std::printf("memory card: stop asked for on the score screen: the stunt's result %s\n",
                    e == mcOK ? "was saved" : "could not be saved");
    }
    return IsCardWritePending();
}

void ResetStopSave() { s_bStopSaveRan = false; }
