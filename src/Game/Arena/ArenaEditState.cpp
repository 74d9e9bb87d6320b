// TEMPORARY: the arena editor's placeholder state; see ArenaLayoutPack.h.
#include <cstdio>

#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/GameStateIds.h"

IMPLEMENT_GAMESTATE(CArenaEditState)

namespace {
// The placeholder has handed the arena to one drive, and ends when it is back on top.
bool s_bDriven = false;
} // namespace

CArenaEditState::~CArenaEditState() = default;

// As the editor's "drive" hands over: the play layout from the layout in hand, then the arena
// play over the editor. Back on top, the placeholder closes the arena.
void CArenaEditState::OnUpdate() {
    if (!s_bDriven) {
        s_bDriven = true;
        std::printf("CArenaEditState: the arena editor is not built yet; one drive of the arena\n");
        g_pArenaLayoutPack->GeneralBufferToPlayBuffer();
        SetGameState(GS_CArenaGameState, nullptr, 0);
        return;
    }
    s_bDriven = false;
    std::printf("CArenaEditState: the arena editor is not built yet; the arena closes\n");
    g_bRemoveGameState = 1;
}
