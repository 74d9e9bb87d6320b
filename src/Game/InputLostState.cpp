/*
 * Counts updates for the blinking message and asks to be removed once pad 1 is present; OnFinish
 * then requests the follow-up state, where 0 means none.
 */
#include "Game/InputLostState.h"

#include "System/Input.h"
#include "System/System.h"

IMPLEMENT_GAMESTATE(CInputLostState)

const char* const CInputLostState::m_szMessage = "No Controller In Controller Port 1";

DWORD CInputLostState::OnInitialise(void*, DWORD dwNextState) {
    m_dwNextState = dwNextState;
    m_dwTimer = 0;
    return 1;
}

void CInputLostState::OnUpdate() {
    if (g_pSystem->m_PadAccess.IsPresent(PST_PAD1)) g_bRemoveGameState = 1;
    ++m_dwTimer;
}

void CInputLostState::OnRender3D(CBasicRenderer* pRenderer) { CGameState::OnRender3D(pRenderer); }

CPoint CInputLostState::MessagePlace() {
    // Half the leftover space goes on each side: a text 200 by 16 starts at (156, 248).
    const CPoint size = CalcStringSize(m_szMessage);
    return CPoint((SCREEN_SIZE - size.x) / 2, (SCREEN_SIZE - size.y) / 2);
}

void CInputLostState::OnRender2D(CBasicRenderer* pRenderer) {
    CGameState::OnRender2D(pRenderer);
    // Updates 0 to 79 of each hundred show it.
    if (MessageShown(m_dwTimer)) DrawText(MessagePlace(), m_szMessage);
}

DWORD CInputLostState::OnFinish() {
    if (m_dwNextState) SetGameState(m_dwNextState, nullptr, 0);
    return 0;
}
