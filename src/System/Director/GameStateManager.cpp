// Applying the requests of the game-state stack, once per tick before anything else of the tick.
#include <cstdio>

#include "System/Director/GameState.h"
#include "System/System.h"
#include "hw/census.h"

void CSystem::ManageGameState() {
    for (;;) {
        // A removal and a new request in the same tick: the top goes first, and the state it
        // exposes is about to lose focus to the new one anyway.
        while (g_bRemoveGameState) {
            RemoveGameState();
            if (gs_dwPendingGameState) break;
        }
        while (gs_dwPendingGameState) {
            DWORD dwID = gs_dwPendingGameState;
            if (!CGameStateExporter::FindGameState(dwID)) {
                std::printf("CSystem::ManageGameState: no game state registered with id 0x%lx; request dropped\n",
                            static_cast<unsigned long>(dwID));
                gs_dwPendingGameState = 0;
                break;
            }
            if (g_pCurrentState) g_pCurrentState->OnFocusLost(dwID);
            AddGameState(dwID);
        }
        if (!g_bRemoveGameState) break;
    }
}

DWORD CSystem::AddGameState(DWORD dwID) {
    CGameStateExporter* pExporter = CGameStateExporter::FindGameState(dwID);
    CGameState* pState = pExporter ? pExporter->m_pConstructor() : nullptr;
    if (!pState) {
        std::printf("CSystem::AddGameState: state 0x%lx %s; request dropped\n", static_cast<unsigned long>(dwID),
                    pExporter ? "does not fit in the state arena" : "is not registered");
        gs_dwPendingGameState = 0;
        return 0;
    }
    hw::census::Note("state", pExporter->m_pszClassname);
    void* pParam = gs_pStateParam;
    DWORD dwParam = gs_dwStateParam;
    // Cleared before OnInitialise so that the new state may itself request the next one.
    gs_dwPendingGameState = 0;
    DWORD dwResult = pState->OnInitialise(pParam, dwParam);
    if (!dwResult) RemoveGameState();
    return dwResult;
}

void CSystem::RemoveGameState() {
    g_bRemoveGameState = 0;
    CGameState* pState = g_pCurrentState;
    if (!pState) return;
    DWORD dwEnded = pState->m_dwID;
    DWORD dwResult = pState->OnFinish();
    pState->OnDestroy();
    if (g_pCurrentState && !gs_dwPendingGameState) g_pCurrentState->OnFocusState(dwEnded, dwResult);
}
