#include "Game/StuntArenaState.h"

#include <cstdio>

#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/GameStateIds.h"
#include "Game/LevelList.h"
#include "System/System.h"
#include "sce/libgraph.h"

IMPLEMENT_GAMESTATE(CStuntArenaState)

static_assert(CStuntArenaState::enterArenaMode_Replay == SAEAM_enterArenaMode_Replay);

CStuntArenaState::~CStuntArenaState() = default;

DWORD CStuntArenaState::OnInitialise(void*, DWORD dwParam) {
    if (dwParam > static_cast<DWORD>(enterArenaMode_Replay)) return 0;
    // Bounded: a list without the arena level stays where it started.
    const int start = gs_LevelList.GetLevelIndex();
    for (int i = 0; i < gs_LevelList.GetNumLevels() && !gs_LevelList.IsArena(); ++i) gs_LevelList.NextLevel();
    if (!gs_LevelList.IsArena()) {
        std::printf("CStuntArenaState: the level list has no stunt arena\n");
        gs_LevelList.SetLevel(start);
        return 0;
    }
    ArenaCreate(static_cast<SAEAM_ArenaMode>(dwParam));
    SetGameState(GS_CLoadLevelState, nullptr, 0);
    return 1;
}

void CStuntArenaState::OnFocusState(DWORD dwStateLost, DWORD) {
    switch (dwStateLost) {
    case GS_CArenaEditState: g_bRemoveGameState = 1; return;
    case GS_CLoadLevelState: SetGameState(GS_CLoadMission, nullptr, 0); return;
    case GS_CLoadMission: {
        g_pSystem->ResetWorld();
        const SAEAM_ArenaMode eMode = saGetArenaMode();
        if (eMode == SAEAM_enterArenaMode_New || eMode == SAEAM_enterArenaMode_Preset) {
            SetGameState(GS_CArenaEditState, nullptr, 0);
            return;
        }
        // The load and replay flows come with the arena editor: rather than wait with no state
        // that draws, the arena closes.
        std::printf("CStuntArenaState: the arena's %s flow is not built yet; the arena closes\n",
                    eMode == SAEAM_enterArenaMode_Load ? "load" : "replay");
        g_bRemoveGameState = 1;
        return;
    }
    default: SetGameState(GS_CFEViewerState, nullptr, 0); return;
    }
}

DWORD CStuntArenaState::OnFinish() {
    gs_LevelList.SetLevel(0);
    gs_LevelList.SetMission(0);
    g_pSystem->ResetWorld();
    g_pSystem->DestroyPhysicsEngine();
    ArenaDestroy();
    sceGsSyncPath(0, 0);
    return 0;
}
