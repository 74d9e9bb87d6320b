// The arena editor set up over a loaded mission, for the editor's tests, benchmark and fuzz
// target alike: the services the editor works through (placed toys, boundaries, cursor, camera,
// toy allowances) made as the arena's hub makes them, then the editor state itself on the stack
// with the pad and the frame blank under the caller's control. The world and its physics are
// the caller's; only what is made here is taken down here.
#pragma once

#include "Actors/CameraSources.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaToyAllowances.h"
#include "Game/GameStateIds.h"
#include "Mission/Mission.h"
#include "System/Input.h"
#include "System/System.h"
#include "System/SystemUtilities.h"

namespace kvrig {

// Every arena toy slot names its own toy, and the world is live, as the hub leaves them.
inline void OpenArenaEditorServices() {
    for (int i = 0; i < CMission::MAX_ARENA_TOYS; ++i) CMission::GetArenaToy(i) = {-1, i, 0};
    g_pSystem->m_GameWorld.m_bWorldActive = 1;
    saCreateArenaObjects();
    _saCreateArenaBoundaryBoxes();
    _saCreateArenaBoundaryLines();
    _saCreateArenaCursor();
    _saCreateArenaCamera();
    _saCreateArenaToyAllowances();
}

inline void CloseArenaEditorServices() {
    _saDestroyArenaToyAllowances();
    _saDestroyArenaCamera();
    _saDestroyArenaCursor();
    _saDestroyArenaBoundaryLines();
    _saDestroyArenaBoundaryBoxes();
    saDestroyArenaObjects();
    for (int i = 0; i < CMission::MAX_ARENA_TOYS; ++i) CMission::GetArenaToy(i) = {-1, -1, -1};
    g_pSystem->m_GameWorld.m_bWorldActive = 0;
}

// Every toy unlocked, so that no placement is refused for its lock.
inline void UnlockEveryArenaToy() {
    for (int g = 0; g < SA_ETG__Final_Group_Type; ++g)
        CArenaAccessStatus::setStatusToy(static_cast<SAETGtoyGroupTypeId>(g), SA_ELS_Unlocked);
}

// The services, then the editor state on top of the stack reading its pad from pfnReadPad; the
// editor, or null when it did not come up.
inline CArenaEditState* StartArenaEditor(void (*pfnReadPad)(_tagJOYPADSCAN*)) {
    OpenArenaEditorServices();
    CameraSources().ReadPad = pfnReadPad;
    sysutilseam::Get().pfnBlankFrame = [] {};
    g_bRemoveGameState = 0;
    SetGameState(GS_CArenaEditState, nullptr, 0);
    g_pSystem->ManageGameState();
    if (!g_pCurrentState || g_pCurrentState->GetStateID() != GS_CArenaEditState) return nullptr;
    return static_cast<CArenaEditState*>(g_pCurrentState);
}

// The editor off the stack (when it came up), any state change it asked for forgotten, the pad
// and frame blank given back, the services taken down.
inline void StopArenaEditor(bool bEditorUp) {
    if (bEditorUp) {
        g_bRemoveGameState = 1;
        g_pSystem->ManageGameState();
    }
    gs_dwPendingGameState = 0;
    g_bRemoveGameState = 0;
    CameraSources() = CameraDefaultSources();
    sysutilseam::Get().pfnBlankFrame = nullptr;
    CloseArenaEditorServices();
}

} // namespace kvrig
