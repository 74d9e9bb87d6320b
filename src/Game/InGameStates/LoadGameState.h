// The loading states: short-lived states that each read what the level list names (the level,
// the city fly-by, the stunt's mission) behind the loading screen, end themselves when the read
// completes and tell the state below how it went. A file the disc lacks (the fly-by excepted) or
// that its loader refuses ends the run as a content fault instead.
#pragma once

#include "System/Director/GameState.h"
#include "hw/clock.h"

class CLoadGameState : public CGameState {
public:
    ~CLoadGameState() override;
    // Sets up the loading screen with dwParam as its mode; 1.
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    // Two empty frames, so the picture leaves both display buffers; 0.
    DWORD OnFinish() override;
    void OnUpdate() override {}
    void OnRender3D(CBasicRenderer*) override {}
    void OnRender2D(CBasicRenderer* pRenderer) override;
};

class CLoadLevelState : public CLoadGameState {
    DECLARE_GAMESTATE(CLoadLevelState, 3)
public:
    // After this many frames without the read starting, each further attempt is reported.
    enum { REPORT_AFTER_FRAMES = 250 };

    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnUpdate() override;
    DWORD OnFinish() override;

    bool m_bReading = false;
    int m_iAttempts = 0;
    hw::RetryGuard m_Retry{"starting the read of a level"};
};

class CLoadFlyby : public CLoadGameState {
    DECLARE_GAMESTATE(CLoadFlyby, 0x330FF)
public:
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnUpdate() override;
    // 1 when a fly-by is loaded.
    DWORD OnFinish() override;

    bool m_bFailedToLoad = false;
};

class CLoadMission : public CLoadGameState {
    DECLARE_GAMESTATE(CLoadMission, 0x33100)
public:
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnUpdate() override;
};
