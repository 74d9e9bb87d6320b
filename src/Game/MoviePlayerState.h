// MoviePlayerState: plays one full-screen movie through the streamer and ends when it stops
// playing, skipped or not. The movie is chosen by id; an id that names no movie plays nothing and
// the state ends on its first update. It always returns 0.
#pragma once

#include "System/Director/GameState.h"

class MoviePlayerState : public CGameState {
    DECLARE_GAMESTATE(MoviePlayerState, 0xF0E1D2C3u)
public:
    ~MoviePlayerState() override;
    DWORD OnInitialise(void* pParam, DWORD dwMovie) override;
    DWORD OnFinish() override;
    void OnUpdate() override;
    void OnInput() override {}
    void OnRender3D(CBasicRenderer*) override {}
    void OnRender2D(CBasicRenderer*) override {}
    void OnFocusLost(DWORD) override {}
    void OnFocusState(DWORD, DWORD) override {}

    // Names the movie and its skip rules, then starts the stream.
    void MovieDecide(int iUnused, DWORD dwMovie);

    // The file of a movie id; "" for an id that names none.
    static const char* MovieFile(DWORD dwMovie);

    int CurrentLevel = 0;
    int CurrentMission = 0;
    bool bAllowSkip = false;
    bool bAllowXSkip = false;
    int iMinimumTime = 0;
    char MovieName[260] = {};

    static bool bCountryIntro;
};
