// CStuntArenaState: the stunt arena's entry and exit. It moves the level list to the arena level,
// creates the arena's run-time data in the requested mode, loads the arena level and mission and
// starts the arena editor; when the editor ends it ends too, tears the arena down and leaves the
// level list at its start, and the routing hub shows the front end.
#pragma once

#include "System/Director/GameState.h"

class CStuntArenaState : public CGameState {
    DECLARE_GAMESTATE(CStuntArenaState, 0x10101)
public:
    static constexpr long long enterArenaMode_New = 0, enterArenaMode_Load = 1, enterArenaMode_Preset = 2,
                               enterArenaMode_Replay = 3;

    ~CStuntArenaState() override;
    // dwParam: the mode (0-3); any other is refused (0: the state goes at once).
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    DWORD OnFinish() override;
    void OnInput() override {}
    void OnUpdate() override {}
    void OnRender3D(CBasicRenderer*) override {}
    void OnRender2D(CBasicRenderer*) override {}
    void OnFocusLost(DWORD) override {}
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;
};
