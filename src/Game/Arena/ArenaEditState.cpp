// TEMPORARY: the arena editor's placeholder state and the arena's run-time data; see
// ArenaLayoutPack.h.
#include <cstdio>

#include "Game/Arena/ArenaLayoutPack.h"

IMPLEMENT_GAMESTATE(CArenaEditState)

namespace {
bool s_bArena = false;
SAEAM_ArenaMode s_eMode = SAEAM_enterArenaMode_New;
} // namespace

CArenaEditState::~CArenaEditState() = default;

void CArenaEditState::OnUpdate() {
    std::printf("CArenaEditState: the arena editor is not built yet; the arena closes\n");
    g_bRemoveGameState = 1;
}

void ArenaCreate(SAEAM_ArenaMode eMode) {
    s_eMode = eMode;
    s_bArena = true;
}

void ArenaDestroy() { s_bArena = false; }

SAEAM_ArenaMode saGetArenaMode() { return s_eMode; }

bool saArenaExists() { return s_bArena; }
