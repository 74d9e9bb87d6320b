// CArenaGameState: a drive or a replay in the stunt arena. It builds the arena's toys from the
// play layout, makes the player's arena car on the start podium, runs the arena's frame (crowd,
// show, replay cameras) beside the basic frame of play, and answers the arena menus' results:
// drive again, restart, watch what was just driven, exit. A restart pushes a fresh instance.
// The stunt arena's editor pushes it to drive; the routing hub pushes it for a replay on the
// arena level, also under the arena's recorded-replay id.
#pragma once

#include "Game/CameraManager.h"
#include "Game/InGameStates/BasicGameState.h"

class CArenaGameState : public CBasicGameState {
    DECLARE_GAMESTATE(CArenaGameState, 0x700000)
public:
    ~CArenaGameState() override;
    DWORD OnFinish() override;
    // Fails (0: the state goes at once, with a log line) when the play cannot start or the arena
    // car cannot be made.
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void OnFocusLost(DWORD dwNewState) override;
    // The arena's menus keep their first screen: nothing to choose per film.
    void SetPauseMenu(int) override {}
    void OnMissionBegin() override;
    void OnUpdate_PadHandle(_tagJOYPADSCAN* pScan) override;
    void OnFocusState_ReturnHandle(DWORD dwStateLost, DWORD dwParam) override;
    void SetNextGameCamera() override;

    // The camera after `id` in the arena's cycle; *pAutoCam (cleared first) is set where the
    // arena's automatic replay camera takes over.
    static ECamId whichIsNextCamera(ECamId id, bool* pAutoCam = nullptr);

    __tagHOBJECT* m_hArenaCar = nullptr;
    bool m_bRestart = false;
    bool m_bArenaAutoCam = false;
};

// The arena menus' commands of the in-game project (drive again, watch the drive, exit, and the
// shared pause buttons over an arena play): each ends the menu with the arena's result. False for
// any other item, or when the play under the menu is not the arena's.
bool ArenaMenuMessage(unsigned short message, unsigned short item, unsigned short* pData);
