// The arena's mini-games played outside the career (precision, speed and skill tests):
// CInitTrainingGameState is the loop the routing hub pushes for the front end's test choice (load
// the level and the mission, play, and load and play again until the player leaves), and
// CTrainingGameState one run of the test, with the arena games' rules and overlays, the pause and
// end menus, and restart or a new car without reloading the level.
#pragma once

#include "Game/InGameStates/BasicGameState.h"

class CInitTrainingGameState : public CGameState {
    DECLARE_GAMESTATE(CInitTrainingGameState, 0x25022002)
public:
    ~CInitTrainingGameState() override;
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    DWORD OnFinish() override { return 0; }
    void OnUpdate() override {}
    void OnRender3D(CBasicRenderer*) override {}
    void OnRender2D(CBasicRenderer*) override {}
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;
};

class CTrainingGameState : public CBasicGameState {
    DECLARE_GAMESTATE(CTrainingGameState, 0x700002)
public:
    // The sound bank that holds the arena games' own sounds while a test runs, and its entry in
    // the common block file.
    enum { TRAINING_SOUND_BANK = 24, TRAINING_SOUND_ENTRY = 19 };
    // Nothing is drawn for this many game frames while the level settles; the pad works at once.
    enum { SETTLE_FRAMES = 50 };

    ~CTrainingGameState() override;
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    DWORD OnFinish() override;
    void OnMissionBegin() override;
    void OnUpdate_PadHandle(_tagJOYPADSCAN* pScan) override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void OnFocusState_ReturnHandle(DWORD dwStateLost, DWORD dwParam) override;

    bool m_bRestart = false;
    bool m_bExitGame = false;
    bool m_bPaused = false;
};

// The in-game project's training items: the results table's texts (128), the offered letter
// turned and the typed name entered (131) on a mini-game's score screen, and the car choice (131)
// of the training play's menus. False for any other item.
bool TrainingMenuMessage(unsigned short message, unsigned short item, unsigned short* pData);
