// TEMPORARY: the arena editor's placeholder state; see ArenaLayoutPack.h.
#include <cstdio>

#include "Game/Arena/ArenaLayoutPack.h"

IMPLEMENT_GAMESTATE(CArenaEditState)

CArenaEditState::~CArenaEditState() = default;

void CArenaEditState::OnUpdate() {
    std::printf("CArenaEditState: the arena editor is not built yet; the arena closes\n");
    g_bRemoveGameState = 1;
}
