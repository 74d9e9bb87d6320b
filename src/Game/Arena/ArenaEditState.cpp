// TEMPORARY: the arena editor's placeholder state; see ArenaLayoutPack.h.
#include <cstdio>

#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/GameStateIds.h"
#include "Mission/StaticToys.h"
#include "System/File.h"

IMPLEMENT_GAMESTATE(CArenaEditState)

namespace {
// The placeholder has handed the arena to one drive, and ends when it is back on top.
bool s_bDriven = false;

// The layout a new arena is played with until the editor places toys: the disc's sample.
const char kSampleLayout[] = "stunts\\Arena\\Sample.lay";

void LoadSampleLayout() {
    CFile file;
    u8 bytes[CArenaLayoutPack::kMaxSize];
    unsigned got = 0;
    if (file.Open(kSampleLayout, CFILE_READ)) {
        // A file longer than a layout is refused whole rather than cut.
        const unsigned length = file.GetLength();
        got = length <= sizeof bytes ? file.Read(bytes, length) : 0;
        if (got != length) got = 0;
        file.Close();
    }
    if (!g_pArenaLayoutPack->LoadGeneralBuffer(bytes, got))
        std::printf("CArenaEditState: %s is missing or refused; the arena has no toys\n", kSampleLayout);
}
} // namespace

// The static toys' collision copies are the loaded arena mission's: made while the editor holds
// the arena, freed when it lets it go, so that no later mission finds another's copies.
CArenaEditState::~CArenaEditState() { g_PropToysCache.Finalise(); }

// As the editor's "drive" hands over: the play layout from the layout in hand, then the arena
// play over the editor. Back on top, the placeholder closes the arena.
void CArenaEditState::OnUpdate() {
    if (!s_bDriven) {
        s_bDriven = true;
        std::printf("CArenaEditState: the arena editor is not built yet; one drive of the arena\n");
        g_PropToysCache.Finalise();
        g_PropToysCache.Initialise();
        if (saGetArenaMode() == SAEAM_enterArenaMode_New) LoadSampleLayout();
        g_pArenaLayoutPack->GeneralBufferToPlayBuffer();
        SetGameState(GS_CArenaGameState, nullptr, 0);
        return;
    }
    s_bDriven = false;
    g_PropToysCache.Finalise();
    std::printf("CArenaEditState: the arena editor is not built yet; the arena closes\n");
    g_bRemoveGameState = 1;
}
