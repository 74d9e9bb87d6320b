// CCareerState: the career's own routing state. It prepares the career record and the level list
// for the chosen mode, then chains the loads, the fly-by, the career play and the closing movies
// of a film each time the state above it ends, and ends itself when the flow leaves the career.
#pragma once

#include "System/Director/GameState.h"

// The career mode of the current run: 0 load, 1 new, 2 continue, 3 a chosen stunt; 0 outside.
enum { NOVALUE = 0, NEWGAME = 1, CONTINUECAREER = 2, FILMOGRAPHY = 3 };
extern u32 CareerMode;

class CCareerState : public CGameState {
    DECLARE_GAMESTATE(CCareerState, 0x141179)
public:
    ~CCareerState() override;
    DWORD OnInitialise(void* pParam, DWORD dwMode) override;
    DWORD OnFinish() override;
    void OnInput() override {}
    void OnUpdate() override {}
    void OnRender3D(CBasicRenderer*) override {}
    void OnRender2D(CBasicRenderer*) override {}
    void OnFocusLost(DWORD) override {}
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;

    // The stunt the level list names is the career's own next one, and the career was made or
    // loaded in this run: it is played as the continued career.
    static bool IsCareersNextStunt();

    int GAMEMODE = 0;
    int AllUnlocked = 0;
    int AllLocked = 0;
};
