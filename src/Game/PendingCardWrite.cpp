#include "Game/PendingCardWrite.h"

#include "Frontend/FEViewerState.h"
#include "Game/InGameStates/AutoSaveState.h"
#include "System/Director/GameState.h"
#include "System/MemCardState.h"

namespace {

// Each state's own record of its request says whether the write has run: nothing to forget when
// a state ends or backs out.
bool WriteDue(const CGameState* pState) {
    switch (pState->GetStateID()) {
    case CAutoSaveState::STATE_ID: {
        // The career is saved once the "SAVI" screen's frames have run out.
        const auto* p = static_cast<const CAutoSaveState*>(pState);
        return p->currentMode == ASS_MC_OK && p->m_showScreenCounter > 0;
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

} // namespace

bool IsCardWritePending() {
    for (const CGameState* p = g_pCurrentState; p; p = p->GetPreviousState())
        if (WriteDue(p)) return true;
    return false;
}
