// TEMPORARY: the arena editor's placeholder state; see ArenaLayoutPack.h.
#include <cstdio>

#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaEditFlow.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/GameStateIds.h"
#include "Mission/Mission.h"
#include "Mission/StaticToys.h"
#include "System/File.h"
#include "System/System.h"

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

// The placeholder's opening show, as the editor opens the arena: the edit physics with the
// boundary boxes, the cursor switched off and the camera flying through the empty arena, for the
// frames in which the editor holds back the buttons; then all of it goes again before the drive,
// as the editor lets the arena go to play.
constexpr unsigned kOpeningFrames = 50;
unsigned s_uOpeningFrame = 0;
SA_EASFarenaSubFlow s_eOpeningSubFlow = SA_EASF_vanity;
SA_EIMinfoMessages s_eOpeningInfo = SA_EIM_EMPTY;

void BeginOpening() {
    g_pSystem->CreatePhysicsEngine(560, 27, false);
    saArenaEditorLink() = {&s_eOpeningSubFlow, &s_eOpeningInfo};
    if (g_pArenaCursor) {
        g_pArenaCursor->create();
        if (CArenaPropCursorActor* p = saGetArenaCursorActor()) p->setCursorTypeOff();
    }
    if (g_pArenaCamera) g_pArenaCamera->create(ESACTcameraType_vanity);
    if (g_pArenaBoundaryBoxes) g_pArenaBoundaryBoxes->create();
    const CArenaPropCursorActor* pCursor = saGetArenaCursorActor();
    const CArenaCameraActor* pCamera = saGetArenaCameraActor();
    std::printf("CArenaEditState: the opening show: %u boundary boxes, the cursor %s, the %s\n",
                g_pArenaBoundaryBoxes ? g_pArenaBoundaryBoxes->GetBoxCount() : 0u,
                !pCursor ? "missing" : pCursor->getCursorType() == ESACTcursorType_off ? "off" : "on",
                pCamera && pCamera->getCameraType() == ESACTcameraType_vanity && g_pSystem->GetCamera() == pCamera->GetHandle()
                    ? "show's camera in view"
                    : "show's camera missing");
}

void StepOpening() {
    if (g_pArenaCamera) g_pArenaCamera->update();
    if (g_pArenaCursor) g_pArenaCursor->update();
}

void EndOpening() {
    if (g_pArenaCamera) g_pArenaCamera->destroy();
    if (g_pArenaCursor) g_pArenaCursor->destroy();
    if (g_pArenaBoundaryBoxes) g_pArenaBoundaryBoxes->destroy();
    saArenaEditorLink() = {};
    g_pSystem->DestroyPhysicsEngine();
    std::printf("CArenaEditState: the opening show over after %u frames\n", s_uOpeningFrame);
}
} // namespace

// The static toys' collision copies are the loaded arena mission's: made while the editor holds
// the arena, freed when it lets it go, so that no later mission finds another's copies.
CArenaEditState::~CArenaEditState() {
    if (s_uOpeningFrame) EndOpening(); // the arena left during the opening
    s_uOpeningFrame = 0;
    g_PropToysCache.Finalise();
}

// Only the opening is drawn: the level and the mission from the show's camera.
void CArenaEditState::OnRender3D(CBasicRenderer* pRenderer) {
    if (!s_uOpeningFrame) return;
    g_pSystem->m_GameWorld.OnRender3D(pRenderer);
    CMission::GetInstance()->OnRender3D(pRenderer);
}

// As the editor's "drive" hands over: the play layout from the layout in hand, then the arena
// play over the editor. Back on top, the placeholder closes the arena.
void CArenaEditState::OnUpdate() {
    if (!s_bDriven && s_uOpeningFrame < kOpeningFrames) {
        if (s_uOpeningFrame++ == 0) BeginOpening();
        StepOpening();
        return;
    }
    if (!s_bDriven) {
        EndOpening();
        s_uOpeningFrame = 0;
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
