// CArenaEditState: the stunt arena's editor. The player watches the arena's opening show, then
// drives a spinning cursor over the floor, takes toys from the menus, places, turns, carries,
// duplicates and deletes them, chooses a car on the podium and drives the layout; the layout is
// kept on the card and loaded back through the card menus. While on top it owns the arena camera,
// the cursor, the boundary boxes, the edit physics and the menu "FRONTEND\MEDIA\ARENA\ARENAB.FEP".
//
// The menu's callback and the cursor reach the editor through a pointer to the live editor, set
// while it runs: the state on top of the stack is another one (the card menus, the drive) at
// times when they are still called.
#pragma once

#include "Actors/VehicleManager.h"
#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaEditFlow.h"
#include "Game/Arena/ArenaToyTables.h"
#include "System/Director/GameState.h"
#include "system/Maths.h"
#include "system/Types.h"

class CArenaActorGroup;
class CCarSelectUI;
class CGeometryVehicle;
class IFrontend;
struct _tagJOYPADSCAN;
struct SCompiledTsdHeader;

enum SA_EAFLarenaFlow { SA_EAFL_editor = 0, SA_EAFL_preset = 1, SA_EAFL_replay = 2 };
enum SAEFT_FinishType { SAEFT_FinishPlay = 0, SAEFT_FinishPlayExample = 1, SAEFT_FinishWatchReplay = 2 };
enum EToyPositionPrevious {
    EToyPositionPrevious_MainMenu = 0,
    EToyPositionPrevious_Duplicate = 1,
    EToyPositionPrevious_Move = 2,
};

constexpr const char* ARENA_EDITOR_PROJECT = "FRONTEND\\MEDIA\\ARENA\\ARENAB.FEP";

class CArenaEditState : public CGameState {
    DECLARE_GAMESTATE(CArenaEditState, 126)
public:
    // The frames of the opening show in which the buttons are not yet taken.
    enum { VANITY_PAUSE_FRAMES = 50 };
    // How far the cursor glides onto a picked toy each frame.
    static constexpr float kGlideStep = 0.1f;

    ~CArenaEditState() override;
    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    DWORD OnFinish() override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void OnFocusLost(DWORD dwNewState) override;
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;
    DWORD OnMenuCommand(DWORD, CMenu*, int) override { return 1; }

    // One frame with a menu input word (0x8000: no pad) and the pad scan (null: no pad).
    void UpdateWith(unsigned menuInput, const _tagJOYPADSCAN* pScan);

    // Toys.
    void onMenuCommandToyFromMenu(SAETGtoyGroupTypeId group);
    bool createNewToyAtCursor(SAETGtoyGroupTypeId type);
    void DuplicateToy();
    bool DeleteToy();
    void MoveToy();
    void DropToy();
    bool CheckDuplicateOption() const;
    // State replies (0xFFFC) for a toy group's place and new-status items.
    void CheckToyLockStatus(SAETGtoyGroupTypeId group, unsigned short* pData) const;
    void CheckToyNewlyUnLocked(SAETGtoyGroupTypeId group, unsigned short* pData) const;
    void CheckToyFullStatus(SAETGtoyGroupTypeId group, unsigned short* pData) const;

    // Car select.
    void SelectCar(VEHICLE_ID vehicle);
    void AcceptCar();
    void RejectCar();
    void LeaveCarSelect();

    // Hand-over to play.
    void exitToInGameState(SAEFT_FinishType type);
    void WatchReplay();

    const char* GetInfoMessage() const;
    void SetToyInfoMessage(SA_EIMinfoMessages message) { m_SA_EIM_infoMessage = message; }
    // Logged: the run's log shows where the editor goes.
    void SetFlowStatus(SA_EASFarenaSubFlow flow);
    SA_EASFarenaSubFlow GetFlowStatus() const { return m_SA_EASF_arenaSubFlow; }
    SA_EASFarenaSubFlow getArenaSubFlow() const { return m_SA_EASF_arenaSubFlow; }
    void SetToyPositionPrevious(EToyPositionPrevious p) { m_toyPositionPrevious = p; }
    EToyPositionPrevious GetToyPositionPrevious() const { return m_toyPositionPrevious; }
    bool CheckForCarSelectScreen() const;
    // The menu's screen by its label, the screens before it dropped.
    void SetScreen(const char* pszLabel);

    // The editor while one runs (set by OnInitialise, cleared by OnFinish), else null.
    static CArenaEditState* GetLiveEditor() { return m_pLiveEditor; }

    IFrontend* piMenus = nullptr;
    CCarSelectUI* m_pCarSelector = nullptr;
    bool m_bNoPad = false;
    bool m_bIgnoreNoPad = false;
    unsigned int m_vanityPause = VANITY_PAUSE_FRAMES;
    SA_EIMinfoMessages m_SA_EIM_infoMessage = SA_EIM_EMPTY;
    SAECTcarTypeId m_carTypeIdSelected = SA_ECT_Cutlass;
    CGeometryVehicle* m_pViewArenaGeomVehicle = nullptr;
    SA_EAFLarenaFlow m_SA_EAFL_arenaFlow = SA_EAFL_editor;
    SA_EASFarenaSubFlow m_SA_EASF_arenaSubFlow = SA_EASF_vanity;
    CArenaActorGroup* m_pUseGroup = nullptr;
    float m_fTransition = 0.0f;
    MAv3 m_vecOldPos{0.0f, 0.0f, 0.0f};
    SAEFT_FinishType m_finishType = SAEFT_FinishPlay;
    EToyPositionPrevious m_toyPositionPrevious = EToyPositionPrevious_MainMenu;

    static SCompiledTsdHeader* spriteTSC;
    // The card menus' library instance: the editor's own menu, lent while the editor runs (the
    // card menus take its screens and handler over and give them back).
    static IFrontend* m_piSaveLoadMenus;
    static SCompiledTsdHeader* m_pSaveLoadTSC;

private:
    // What the editor builds and takes down around a drive: edit physics, world, boundary boxes,
    // cursor and camera.
    void BuildEditWorld();
    void TearDownEditWorld();
    void DestroyPreview();
    void StepSubFlow(unsigned menuInput, const _tagJOYPADSCAN& scan);
    void StepToyPosition(unsigned menuInput, const _tagJOYPADSCAN& scan);
    void FreezeCamera(bool bFreeze) const;

    static CArenaEditState* m_pLiveEditor;
};

// The refusal bits of the toy allowances as the message the menu shows: car launchers first, then
// vehicles, then any other budget.
SA_EIMinfoMessages getToyFailReason(unsigned char bits);
// An empty arena: every toy gone, the podium placed again.
void cleanArena();
// The toy group the cursor carries (the podium when it carries none).
SAETGtoyGroupTypeId saGetCursorToyGroupId();
bool isNewlyUnlockedToysRamps();
bool isNewlyUnlockedToysSmashable();
bool isNewlyUnlockedToysSpecial();
bool isNewlyUnlockedToysAny();
void createArenaEditPhysicsEngine();
IFrontend* InitaliseArenaMenu(SCompiledTsdHeader*& tsc);
void ArenaMessageHandler(unsigned short message, unsigned short item, unsigned short* data);

// The menu's items for the toy groups: the place item and the new-status item of a group (-1 for
// the podium and the car varieties), and the group of an item (SA_ETG_Podium for none).
int saArenaPlaceItemOfGroup(SAETGtoyGroupTypeId group);
int saArenaStatusItemOfGroup(SAETGtoyGroupTypeId group);
SAETGtoyGroupTypeId saArenaGroupOfPlaceItem(unsigned short item);
SAETGtoyGroupTypeId saArenaGroupOfStatusItem(unsigned short item);
// The car picker's entry of an IDM_CAR_n item (n - 1), or -1.
int saArenaCarEntryOfItem(unsigned short item);
