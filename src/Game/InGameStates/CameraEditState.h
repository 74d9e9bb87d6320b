// CCameraEditState: over a replay, the player flies a free camera to set the viewpoint of the
// replay camera entry in force; Start ends it and stores the camera's pose into that entry. With
// no entry in force the camera starts at its drop point and nothing is stored.
#pragma once

#include "Game/GameStateIds.h"
#include "System/Director/GameState.h"
#include "system/ClassInfo.h"

class CCameraEditState : public CNormalState {
    DECLARE_GAMESTATE(CCameraEditState, GS_CCameraEditState)
public:
    ~CCameraEditState() override;
    DWORD OnFinish() override;
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;

    HOBJECT m_hCamera = nullptr;    // the free camera it made
    HOBJECT m_hOldCamera = nullptr; // the system's camera before it
};
