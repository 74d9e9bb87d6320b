// CInputLostState: the game below it stands still under a blinking "No Controller In Controller
// Port 1" until the pad is back; then the state it was given, if any, is requested.
#pragma once

#include "Game/GameStateIds.h"
#include "System/Director/GameState.h"
#include "System/FontManager.h"

class CInputLostState : public CGameState {
    DECLARE_GAMESTATE(CInputLostState, GS_CInputLostState)
public:
    enum { BLINK_PERIOD = 100, BLINK_SHOWN = 80, SCREEN_SIZE = 512 };

    DWORD OnInitialise(void* pParam, DWORD dwNextState) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    DWORD OnFinish() override;

    // Whether the message shows on this count of updates, and where it goes: centred on the
    // 512-pixel display.
    static bool MessageShown(DWORD dwTimer) { return dwTimer % BLINK_PERIOD < BLINK_SHOWN; }
    static CPoint MessagePlace();

    static const char* const m_szMessage;
    DWORD m_dwNextState = 0;
    DWORD m_dwTimer = 0;
};
