// CTrailerGameState: the world part of a film's trailer. While the game owns the picture it runs
// the trailer mission's prepared clip as the in-play state runs a stunt (physics, mission, game
// frame) and draws the level and the mission; until the clip is handed the picture (the mission's
// trailer is active) it holds the world still.
#pragma once

#include "Game/GameStateIds.h"
#include "System/Director/GameState.h"

class CTrailerGameState : public CNormalState {
    DECLARE_GAMESTATE(CTrailerGameState, GS_CTrailerGameState)
public:
    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    // The prepared clip begins: its objects take their snapshot state, the chase camera follows.
    void OnBegin();
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    DWORD OnFinish() override;
};
