// The editor's life: entering the arena, the hand-over to a drive and back, the passes that draw
// it, and the way out.
#include "Game/Arena/ArenaEditState.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Frontend/CarSelectUI.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaStaticToysCache.h"
#include "Game/Arena/ArenaToyAllowances.h"
#include "Game/Arena/GeometryVehicle.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Mission/Mission.h"
#include "Mission/StaticToys.h"
#include "Renderer/CompiledTextureSet.h"
#include "Sound/ee/SoundAdmin.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "felib/Source/IFrontend.h"
#include "hw/trace.h"

// Builds the editor's world when the state starts, takes it down for a drive, rebuilds it
// afterwards, and draws the 3D and 2D passes. OnInitialise and OnFinish bracket the whole life,
// menus and texture sets included, while BuildEditWorld and TearDownEditWorld are also used around
// a drive. Toy groups do not outlive that teardown, so exitToInGameState writes them to the layout
// buffers first and OnFocusState reads the edit buffer back. m_SA_EASF_arenaSubFlow decides what
// OnRender2D shows.
IMPLEMENT_GAMESTATE(CArenaEditState)

SCompiledTsdHeader* CArenaEditState::spriteTSC = nullptr;
IFrontend* CArenaEditState::m_piSaveLoadMenus = nullptr;
SCompiledTsdHeader* CArenaEditState::m_pSaveLoadTSC = nullptr;
CArenaEditState* CArenaEditState::m_pLiveEditor = nullptr;

namespace {
// The pointer comes in by reference and is nulled, so a second call does nothing. The renderer
// gives the set up before its memory is freed.
void FreeTsc(SCompiledTsdHeader*& pSet, const char* pszWhat) {
    if (!pSet) return;
    releaseTscFromRenderer(pSet);
    HeapFree(pSet, __LINE__, pszWhat);
    pSet = nullptr;
}
} // namespace

CArenaEditState::~CArenaEditState() {
    // A state that never initialised (or was torn down already) leaves the live pointer alone.
    if (m_pLiveEditor == this) m_pLiveEditor = nullptr;
}

void createArenaEditPhysicsEngine() { g_pSystem->CreatePhysicsEngine(560, 27, false); }

// The podium's position and heading are read after initialise(), so the group is placed with the
// values that call leaves behind.
void cleanArena() {
    if (!g_pArenaObjects) return;
    g_pArenaObjects->initialise();
    g_pArenaObjects->createToyGroup(SA_ETG_Podium, g_pArenaObjects->getPodiumPos(), g_pArenaObjects->getPodiumOri(), 0);
}

// Both callers run this before they place any toy, and the mission begins only once the engine and
// the world are there.
void CArenaEditState::BuildEditWorld() {
    createArenaEditPhysicsEngine();
    g_pSystem->InitializeWorld(1);
    if (CMission* pMission = CMission::GetInstance()) pMission->Begin();
}

// dwCode picks the start: 0 gives the bare podium, 1 the layout in the general buffer, and 2 only
// marks the flow as a replay, leaving toys and sub-flow as they are. The live pointer and the
// editor link are set first, ahead of the cursor and menu that reach the editor through them.
DWORD CArenaEditState::OnInitialise(void*, DWORD dwCode) {
    DisableSounds(true);
    m_pLiveEditor = this;
    // The link holds the addresses of this object's own fields, so it must not outlive the object;
    // OnFinish resets it.
    saArenaEditorLink() = {&m_SA_EASF_arenaSubFlow, &m_SA_EIM_infoMessage};
    g_ToysCache.Initialise();
    g_PropToysCache.Initialise();
    BuildEditWorld();
    m_bIgnoreNoPad = false;
    m_vanityPause = VANITY_PAUSE_FRAMES;
    saCalcAllGroupsPhysicsLoad();
    switch (dwCode) {
    case 0:
        m_SA_EAFL_arenaFlow = SA_EAFL_editor;
        cleanArena();
        m_SA_EASF_arenaSubFlow = SA_EASF_vanity;
        break;
    case 1:
        // The preset the arena's hub left in the general buffer; one that is refused leaves an
        // empty arena (a layout without its podium would have nowhere to start the car).
        m_SA_EAFL_arenaFlow = SA_EAFL_preset;
        if (!g_pArenaLayoutPack->GeneralBufferToObjects()) cleanArena();
        m_SA_EASF_arenaSubFlow = SA_EASF_vanity;
        break;
    case 2: m_SA_EAFL_arenaFlow = SA_EAFL_replay; break;
    default: break;
    }
    if (g_pArenaCursor) {
        g_pArenaCursor->create();
        // The cursor stays off through the opening show; StepSubFlow turns the marker on when a
        // button ends it.
        if (CArenaPropCursorActor* p = saGetArenaCursorActor()) p->setCursorTypeOff();
    }
    if (g_pArenaCamera) g_pArenaCamera->create(ESACTcameraType_vanity);
    if (g_pArenaBoundaryBoxes) g_pArenaBoundaryBoxes->create();
    m_pViewArenaGeomVehicle = nullptr;
    piMenus = InitaliseArenaMenu(spriteTSC);
    // The card menus have no project of their own: they borrow the editor's.
    m_piSaveLoadMenus = piMenus;
    m_SA_EIM_infoMessage = SA_EIM_EMPTY;
    m_pCarSelector = new CCarSelectUI(224, 360);
    // The loading screen goes down only now, after the world, cursor, camera and menu have been
    // set up.
    cLoadingScreen.Shutdown();

    const CArenaPropCursorActor* pCursor = saGetArenaCursorActor();
    const CArenaCameraActor* pCamera = saGetArenaCameraActor();
    // The camera is reported in view only if it has the vanity type and is also the system's
    // current camera.
    hw::trace::Report("CArenaEditState: the opening show: %u boundary boxes, the cursor %s, the %s; %u toy groups placed\n",
                g_pArenaBoundaryBoxes ? g_pArenaBoundaryBoxes->GetBoxCount() : 0u,
                !pCursor ? "missing" : pCursor->getCursorType() == ESACTcursorType_off ? "off" : "on",
                pCamera && pCamera->getCameraType() == ESACTcameraType_vanity && g_pSystem->GetCamera() == pCamera->GetHandle()
                    ? "show's camera in view"
                    : "show's camera missing",
                g_pArenaObjects ? g_pArenaObjects->GetGroupCount() : 0u);
    return 1;
}

// The physics engine goes last, after the toys, camera, cursor and boundary boxes. The layout has
// to be saved before this runs, because deleteAllToyGroups leaves nothing to write out.
void CArenaEditState::TearDownEditWorld() {
    if (g_pArenaObjects) g_pArenaObjects->deleteAllToyGroups();
    saArenaEffectsSwitch(0);
    if (g_pArenaCamera) g_pArenaCamera->destroy();
    if (g_pArenaCursor) g_pArenaCursor->destroy();
    if (g_pArenaBoundaryBoxes) g_pArenaBoundaryBoxes->destroy();
    g_pSystem->DestroyPhysicsEngine();
}

// OnRender3D tests this pointer, so nulling it also ends the drawing. Calling this with no preview
// is harmless, since deleting null does nothing.
void CArenaEditState::DestroyPreview() {
    delete m_pViewArenaGeomVehicle;
    m_pViewArenaGeomVehicle = nullptr;
}

DWORD CArenaEditState::OnFinish() {
    BlankFrame();
    BlankFrame();
    TearDownEditWorld();
    DestroyPreview();
    // The card menus' instance is the editor's menu, deleted below once.
    if (m_piSaveLoadMenus && m_piSaveLoadMenus != piMenus) {
        DeleteFEInterface(m_piSaveLoadMenus);
        BlankFrame();
        BlankFrame();
    }
    m_piSaveLoadMenus = nullptr;
    FreeTsc(m_pSaveLoadTSC, "CArenaEditState::m_pSaveLoadTSC");
    // The menu is deleted, and two blank frames are put out, before its texture set is freed
    // below. Keep that order when adding resources.
    if (piMenus) {
        DeleteFEInterface(piMenus);
        BlankFrame();
        BlankFrame();
    }
    piMenus = nullptr;
    FreeTsc(spriteTSC, "CArenaEditState::spriteTSC");
    g_ToysCache.Finalise();
    g_PropToysCache.Finalise();
    delete m_pCarSelector;
    m_pCarSelector = nullptr;
    saArenaEditorLink() = {};
    m_pLiveEditor = nullptr;
    hw::trace::Report("CArenaEditState: the arena closes\n");
    return 0;
}

// Saves the placed toys twice: the general buffer is what OnFocusLost passes on for a drive, and
// the edit buffer is what OnFocusState rebuilds from. The finish type and both copies must be in
// place before SetGameState, because OnFocusLost reads the type and then deletes the toys.
void CArenaEditState::exitToInGameState(SAEFT_FinishType type) {
    m_finishType = type;
    g_pArenaLayoutPack->ObjectsToGeneralBuffer();
    g_pArenaLayoutPack->ObjectsToEditBuffer();
    hw::trace::Report("CArenaEditState: %u toy groups handed to the %s\n",
                g_pArenaObjects ? g_pArenaObjects->GetGroupCount() : 0u, type == SAEFT_FinishWatchReplay ? "replay" : "drive");
    SetGameState(GS_CArenaGameState, nullptr, 0);
}

void CArenaEditState::WatchReplay() {
    BlankFrame();
    BlankFrame();
    // The load flag and the replay mode are set before exitToInGameState, which asks for the state
    // change.
    bMemoryCardLoadSucess = true;
    SetRecordReplayMode(0);
    exitToInGameState(SAEFT_FinishWatchReplay);
}

// Only the drive takes the edit world down. When another state such as the card menus covers the
// editor, the toys, cursor and camera stay, which is why OnFocusState has nothing to rebuild on
// that return.
void CArenaEditState::OnFocusLost(DWORD dwNewState) {
    if (dwNewState != GS_CArenaGameState) return;
    // Only a plain play refreshes the play buffer; a replay leaves it as it was. This copies
    // buffer to buffer, so it does not depend on the placed groups.
    if (m_finishType == SAEFT_FinishPlay) g_pArenaLayoutPack->GeneralBufferToPlayBuffer();
    TearDownEditWorld();
}

void CArenaEditState::OnFocusState(DWORD dwStateLost, DWORD dwParam) {
    DisableSounds(true);
    m_bNoPad = false;
    // Lets the next UpdateWith run in full even if no pad is read. UpdateWith clears the flag, so
    // the allowance lasts one frame.
    m_bIgnoreNoPad = true;
    if (dwStateLost == GS_CSaveCareerReplayState) {
        hw::trace::Report("CArenaEditState: back from the card menus, %u toy groups placed\n",
                    g_pArenaObjects ? g_pArenaObjects->GetGroupCount() : 0u);
        // A parameter of 1 from the card menus starts the replay; any other value resumes the
        // editor where it stood.
        if (dwParam == 1) WatchReplay();
        return;
    }
    if (dwStateLost != GS_CArenaGameState) return;
    BuildEditWorld();
    // The toys need the world built just above. If the edit buffer is refused, the arena falls
    // back to the podium alone.
    if (!g_pArenaLayoutPack->EditBufferToObjects()) cleanArena();
    if (g_pArenaBoundaryBoxes) g_pArenaBoundaryBoxes->create();
    if (g_pArenaCursor) {
        g_pArenaCursor->create();
        if (CArenaPropCursorActor* p = saGetArenaCursorActor()) p->setCursorTypeCursor();
    }
    if (g_pArenaCamera) g_pArenaCamera->create(ESACTcameraType_edit);
    SetFlowStatus(SA_EASF_menu_topLevel);
    // The freeze is set on the camera actor, so it has to follow create(). The show is skipped
    // here and the player lands in the top menu.
    FreezeCamera(true);
    saArenaEffectsSwitch(0);
    SetScreen("MAIN");
    hw::trace::Report("CArenaEditState: back from the drive, %u toy groups rebuilt from the edit buffer\n",
                g_pArenaObjects ? g_pArenaObjects->GetGroupCount() : 0u);
}

void CArenaEditState::OnRender3D(CBasicRenderer* pRenderer) {
    g_pSystem->m_GameWorld.OnRender3D(pRenderer);
    if (CMission* pMission = CMission::GetInstance()) pMission->OnRender3D(pRenderer);
    // The preview car is drawn only while one exists, at the start position found for its own
    // vehicle id.
    if (m_pViewArenaGeomVehicle && g_pArenaObjects) {
        MAv3 pos(0.0f, 0.0f, 0.0f);
        float orientY = 0.0f;
        g_pArenaObjects->getCarStartPos(&pos, &orientY, m_pViewArenaGeomVehicle->GetVehicleId());
        // The height from getCarStartPos is dropped: (3, 1.5, 8) is drawn at (3, 0, 8).
        pos = MAv3(pos.x(), 0.0f, pos.z());
        m_pViewArenaGeomVehicle->Render(pos, orientY);
    }
}

void CArenaEditState::OnRender2D(CBasicRenderer* pRenderer) {
    if (CMission* pMission = CMission::GetInstance()) pMission->OnRender2D(pRenderer);
    const SA_EASFarenaSubFlow f = m_SA_EASF_arenaSubFlow;
    // This is a range test on the enum's order, 1 to 8, and UpdateWith uses the same one, so a new
    // menu sub-flow must be numbered inside it. Free move (9) draws no menu unless the pad is
    // missing.
    if (piMenus && ((f >= SA_EASF_menu_topLevel && f <= SA_EASF_menu_confirmCar) || m_bNoPad)) piMenus->DrawScene();
    // The allowances show in sub-flows 1 to 6, 9, 10, 13 and 14. They are hidden in the show, in
    // car select and on the way to either the first menu or car select.
    const bool bAllowances = f != SA_EASF_vanity && f != SA_EASF_menu_carSelect && f != SA_EASF_menu_confirmCar &&
                             f != SA_EASF_vanity_to_menuTopLevel && f != SA_EASF_edit_to_carSelect;
    if (bAllowances && g_pArenaToyAllowances) g_pArenaToyAllowances->render();
    const bool bEditing = f == SA_EASF_menu_toyOptions || f == SA_EASF_edit_freeMove || f == SA_EASF_edit_toyPosition ||
                          f == SA_EASF_freeMove_to_toySelect;
    if (bEditing && piMenus) {
        // A shadow under the label, then the label.
        piMenus->DrawString("Edit Mode", 482, 402, 0, 1.0f, 1.0f, 0, 0, 0, 255, 0);
        piMenus->DrawString("Edit Mode", 480, 400, 0, 1.0f, 1.0f, 37, 149, 197, 160, 0);
    }
}

// Changes and logs the sub-flow, nothing more: callers set the screen and freeze the camera
// themselves. Setting the current flow again logs nothing.
void CArenaEditState::SetFlowStatus(SA_EASFarenaSubFlow flow) {
    if (flow != m_SA_EASF_arenaSubFlow)
        hw::trace::Report("CArenaEditState: sub-flow %d -> %d\n", static_cast<int>(m_SA_EASF_arenaSubFlow), static_cast<int>(flow));
    m_SA_EASF_arenaSubFlow = flow;
}

void CArenaEditState::SetScreen(const char* pszLabel) {
    if (!piMenus) return;
    // Room for seven characters and the terminating zero. "MAIN" and "TOYE" fit; a longer label is
    // cut, so "CARSELECT" would become "CARSELE".
    char label[8] = {};
    std::snprintf(label, sizeof label, "%s", pszLabel);
    piMenus->SetScreen(label, true, false, false);
}

// A missing menu or a screen without a label counts as not being in car select.
bool CArenaEditState::CheckForCarSelectScreen() const {
    const char* pszLabel = piMenus ? piMenus->GetScreenLabel() : nullptr;
    return pszLabel && !strncasecmp(pszLabel, "CARS", 3);
}

// Does nothing without a camera actor, so callers need not check for one.
void CArenaEditState::FreezeCamera(bool bFreeze) const {
    if (CArenaCameraActor* p = saGetArenaCameraActor()) p->setFlagFreezeCam(bFreeze ? 1 : 0);
}
