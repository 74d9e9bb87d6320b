// CInitialiseState: the routing hub at the bottom of the state stack. It runs the one-time game
// initialisation, starts the card check, and from then on picks the next state each time the one
// above it ends, from that state's id and result alone. It never draws, updates or ends.
#pragma once

#include "System/Director/GameState.h"

class CInitialiseState : public CGameState {
    DECLARE_GAMESTATE(CInitialiseState, 1)
public:
    ~CInitialiseState() override;
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;
};

struct SGameStateRequest {
    DWORD dwID;
    DWORD dwParam;
};

// The routing table: the state to request after `dwEnded` returned `dwResult`, given the
// record-replay flag and the level list's current level and mission.
SGameStateRequest RouteEndedState(DWORD dwEnded, DWORD dwResult);
