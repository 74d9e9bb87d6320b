// CCareerGameState: one career stunt played live, or as the replay of the stunt just played, on
// top of the career hub: the career's camera choice, the pause and end menus, the reactions to the
// menus' and the scoring state's results, restart, the next stunt, and the end-of-demo sequence
// (a scored stunt, its replay, then the outro).
#pragma once

#include "Game/InGameStates/BasicGameState.h"

extern int bZVDemo_PlayMovie;

class CCareerGameState : public CBasicGameState {
    DECLARE_GAMESTATE(CCareerGameState, 0x700001)
public:
    ~CCareerGameState() override;
    DWORD OnFinish() override;
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void SetPauseMenu(int iFilm) override;
    void OnMissionBegin() override;
    void OnUpdate_PadHandle(_tagJOYPADSCAN* pScan) override;
    void OnFocusState_ReturnHandle(DWORD dwStateLost, DWORD dwParam) override;

    void SetPauseMenu();
    void OnRestartGame();
    // Moves the level list to the next stunt, bounded by the table.
    void SetupNextMission();
    static int GetMovieID(int i) { return i >= 0 && i <= 5 ? i : -1; }

    int m_bNextMission = 0;
    int m_bRestart = 0;
    int m_bExitGame = 0;
    int m_iRestartMode = 0;
    int m_bIsArenaShow = 0;
    // The scoring state's result, kept while the autosave after a live career stunt runs; -1 when
    // no autosave is pending.
    int m_iKeptScoreResult = -1;

private:
    void OnScoringResult(DWORD dwResult);
};
