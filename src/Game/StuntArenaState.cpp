#include "Game/StuntArenaState.h"

#include <cstdio>

#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/GameStateIds.h"
#include "Game/LevelList.h"
#include "System/File.h"
#include "System/System.h"
#include "sce/libgraph.h"

IMPLEMENT_GAMESTATE(CStuntArenaState)

namespace {
const char kSampleLayout[] = "stunts\\Arena\\Sample.lay";

// The sample layout into the arena's general buffer; a file that is missing or refused leaves
// the buffer refused, and the editor then opens an empty arena.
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
        std::printf("CStuntArenaState: %s is missing or refused; the arena opens empty\n", kSampleLayout);
}
} // namespace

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
        if (eMode == SAEAM_enterArenaMode_New) {
            SetGameState(GS_CArenaEditState, nullptr, 0);
            return;
        }
        if (eMode == SAEAM_enterArenaMode_Preset) {
            // The preset is the disc's sample layout, which the editor builds as it opens.
            LoadSampleLayout();
            SetGameState(GS_CArenaEditState, nullptr, 1);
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
