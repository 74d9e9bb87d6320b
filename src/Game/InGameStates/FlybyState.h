// CFlybyState: the fly-by before a live stunt. The level's fly-by mission (a camera flying over the
// stunt's place while the director briefs the player) runs once; start, or the mission's end,
// finishes it with 1, and the hub goes on to load the stunt. Over the first frames, while the
// mission's cameras settle, the loading picture stays up with its animation turning.
#pragma once

#include "Game/FlybySubtitles.h"
#include "Game/GameStateIds.h"
#include "SoundObj/SoundObj.h"
#include "System/Director/GameState.h"

class CFlybyState : public CNormalState {
    DECLARE_GAMESTATE(CFlybyState, GS_CFlybyState)
public:
    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    DWORD OnFinish() override;

    int m_iExitReason = 0;
    SoundBusVolume bus_volume;
    CFlybySubtitles* pFBSubs = nullptr;
};
