// The editor's menu: its project and sprites, the items that stand for toys and cars, and the
// callback that answers the menu's questions and carries out its commands.
#include <cstdio>
#include <cstring>

#include "Frontend/CarSelectUI.h"
#include "Frontend/FEReply.h"
#include "Frontend/FEViewerState.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaToyAllowances.h"
#include "Game/Arena/GeometryVehicle.h"
#include "Game/Arena/arenab.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/SaveCareerReplayState.h"
#include "Game/InGameStates/TrainingCarSelect.h"
#include "Renderer/CompiledTextureSet.h"
#include "System/SystemUtilities.h"
#include "System/language/LocalText.h"
#include "felib/Source/IFrontend.h"
#include "hw/trace.h"

namespace {

// One row ties a toy group to its two menu items, so the lookups further down can search one table
// in either direction. SA_ETG_Podium must have no row here: those lookups and the cursor code use
// it to mean "no toy".
struct SToyItems {
    SAETGtoyGroupTypeId group;
    // The command on this item creates the toy; a state request on it asks whether the toy is
    // locked.
    unsigned short place;
    // This item is asked two things: a state request asks whether the toy is newly unlocked, a
    // value request whether the allowances refuse another one.
    unsigned short status;
};
// Every placeable toy group's place item and new-status item.
constexpr SToyItems kToyItems[] = {
    {SA_ETG_Ramp_Low, IDM_RAMP_LOW, IDM_NEW_RAMP_LOW},
    {SA_ETG_Ramp_Low_Landing, IDM_RAMP_LOWLANDER, IDM_NEW_RAMP_LOWLANDER},
    {SA_ETG_Crate, IDM_TOY_CRATE, IDM_NEW_TOY_CRATE},
    {SA_ETG_Barrel, IDM_TOY_BARREL, IDM_NEW_TOY_BARREL},
    {SA_ETG_Barrier, IDM_TOY_BARRIER, IDM_NEW_TOY_BARRIER},
    {SA_ETG_Crate_Stack, IDM_TOY_CRATE_STACK, IDM_NEW_TOY_CRATE_STACK},
    {SA_ETG_Car_Horizontal, IDM_TOY_CAR, IDM_NEW_TOY_CAR},
    {SA_ETG_Flick_Ramp, IDM_RAMP_FLICK, IDM_NEW_RAMP_FLICK},
    {SA_ETG_Ramp_Medium, IDM_RAMP_MEDIUM, IDM_NEW_RAMP_MED},
    {SA_ETG_Ramp_Medium_Landing, IDM_RAMP_MEDLANDER, IDM_NEW_RAMP_MEDLANDER},
    {SA_ETG_Barrel_Stack, IDM_TOY_BARREL_STACK, IDM_NEW_TOY_B_STACK},
    {SA_ETG_Pipe_Ramp, IDM_RAMP_PIPE, IDM_NEW_RAMP_PIPE},
    {SA_ETG_Ramp_High, IDM_RAMP_HIGH, IDM_NEW_RAMP_HIGH},
    {SA_ETG_Car_Vertical, IDM_TOY_VERT_CAR, IDM_NEW_VERT_CAR},
    {SA_ETG_Van, IDM_TOY_VAN, IDM_NEW_TOY_VAN},
    {SA_ETG_Spiral_Ramp, IDM_TOY_SPIRAL, IDM_NEW_RAMP_SPIRAL},
    {SA_ETG_Hoop, IDM_SPEC_HOOP, IDM_NEW_SPEC_HOOP},
    {SA_ETG_Bus, IDM_TOY_BUS, IDM_NEW_TOY_BUS},
    {SA_ETG_Ramp_Low_With_Pyro, IDM_RAMP_LOW_PYRO, IDM_NEW_RAMP_LOWPYRO},
    {SA_ETG_Car_Stack, IDM_SMASH_CARSTACK, IDM_NEW_SMASH_CARSTACK},
    {SA_ETG_Ramp_Medium_With_Pyro, IDM_RAMP_MED_PYRO, IDM_NEW_RAMP_MEDPYRO},
    {SA_ETG_Flaming_Gate, IDM_SPEC_GATE, IDM_NEW_SPEC_GATE},
    {SA_ETG_Flatbed_Truck_With_Pyro, IDM_SPEC_FLATBED, IDM_NEW_SPEC_FLATBED},
    {SA_ETG_Ramp_High_With_Pyro, IDM_RAMP_HIGH_PYRO, IDM_NEW_RAMP_HIGHPYRO},
    {SA_ETG_Wheelie_Ramp, IDM_TOY_WHEELIE, IDM_NEW_RAMP_WHEELIE},
    {SA_ETG_Ground_Pyro, IDM_SPEC_PYROTICTAC, IDM_NEW_SPEC_PYRO},
    {SA_ETG_Loop_Small, IDM_SPEC_SMALL_LOOP, IDM_NEW_SPEC_SMALL_LOOP},
    {SA_ETG_Ramp_Vertical_With_Pyro, IDM_RAMP_VERT_PYRO, IDM_NEW_RAMP_VERTPYRO},
    {SA_ETG_Billboard_Truck, IDM_TOY_BILLBOARD, IDM_NEW_TOY_BILL},
    {SA_ETG_Cannon_Jump, IDM_RAMP_CANNON, IDM_NEW_RAMP_CANNON},
    {SA_ETG_Trailer, IDM_SPEC_TRAILER, IDM_NEW_SPEC_TRAILER},
    {SA_ETG_Loop_Big, IDM_SPEC_BIG_LOOP, IDM_NEW_SPEC_BIG_LOOP},
    {SA_ETG_Car_Launcher, IDM_SPEC_CAR_LAUNCHER, IDM_NEW_SPEC_CAR_LAUNCHER},
};

// Writes elements 0 and 2 and leaves element 1 as it was, so a non-null buffer needs room for at
// least three unsigned shorts. A null buffer is ignored, which lets the callers pass theirs on
// untested.
void ReplyValue(unsigned short* pData, unsigned short value) {
    if (!pData) return;
    pData[0] = FE_RETURN_STATE;
    pData[2] = value;
}

CArenaPropCursorActor* Cursor() { return saGetArenaCursorActor(); }
// Null when there is no cursor actor, so callers test this one result and need not check the
// cursor as well.
CArenaActorGroup* Carried() {
    CArenaPropCursorActor* p = Cursor();
    return p ? p->getCursorToyGroup() : nullptr;
}
// Despite the name of the call it makes, a nonzero result means the toy is refused, and its bits
// say why (see getToyFailReason). Without an allowances object the result is 0 and nothing is
// refused.
u8 ToyRefusal(SAETGtoyGroupTypeId type) { return g_pArenaToyAllowances ? g_pArenaToyAllowances->toyAvailable(type) : 0; }
void UnfreezeCamera() {
    if (CArenaCameraActor* p = saGetArenaCameraActor()) p->setFlagFreezeCam(0);
}
void CameraTo(ESACTcameraType type) {
    if (CArenaCameraActor* p = saGetArenaCameraActor()) p->setCameraType(type);
}

// Stops at the first newly unlocked group; an empty list gives false.
bool AnyNewlyUnlocked(const SAETGtoyGroupTypeId* pList, int n) {
    for (int i = 0; i < n; ++i)
        if (CArenaAccessStatus::getStatusToy(pList[i]) == SA_ELS_Newly_Unlocked) return true;
    return false;
}

// The picker's entry and the vehicle it stands for.
void ReportChoice(const CCarSelectUI& picker, const char* pszWhat) {
    const int entry = picker.m_selectedCar;
    // The entry is checked against the range before it indexes the mapping, so an entry outside it
    // is reported as vehicle -1.
    const int vehicle = entry >= 0 && entry < picker.NUM_SELECTABLE_CARS ? CCarSelectUI::VEHICLE_ID_MAPPING[entry] : -1;
    hw::trace::Report("CArenaEditState: %s car %d, vehicle %d\n", pszWhat, entry, vehicle);
}

// Carries out one menu command. Items with a row in kToyItems are taken first and go to the toy
// path; the switch sees only what the table does not know, and an unknown item does nothing.
void RunCommand(CArenaEditState& editor, unsigned short item) {
    CCarSelectUI* pPicker = editor.m_pCarSelector;
    const SAETGtoyGroupTypeId toy = saArenaGroupOfPlaceItem(item);
    if (toy != SA_ETG_Podium) return editor.onMenuCommandToyFromMenu(toy);
    switch (item) {
    case IDM_CLEAR_ARENA:
        PlaySound(IDS_FE_CANCEL);
        cleanArena();
        hw::trace::Report("CArenaEditState: the arena cleared\n");
        break;
    case IDM_PLAY_ARENA:
        bMemoryCardLoadSucess = false;
        if (pPicker) pPicker->Init(288, 360);
        CameraTo(ESACTcameraType_vehicle);
        // LeaveCarSelect is the way back from here: it returns the camera to the edit type and the
        // flow to free movement.
        editor.SetFlowStatus(SA_EASF_edit_to_carSelect);
        break;
    case IDM_SAVE_ARENA: SetGameState(GS_CSaveCareerReplayState, nullptr, CSaveCareerReplayState::MODE_SAVE_ARENA_LAYOUT); break;
    case IDM_LOAD_ARENA: SetGameState(GS_CSaveCareerReplayState, nullptr, CSaveCareerReplayState::MODE_LOAD_ARENA_LAYOUT); break;
    case IDM_LOAD_REPLAY: SetGameState(GS_CSaveCareerReplayState, nullptr, CSaveCareerReplayState::MODE_LOAD_ARENA_REPLAY); break;
    // Only a flag is raised here; the editor is not taken down inside its own menu callback.
    case IDM_EXIT_ARENA: g_bRemoveGameState = 1; break;
    case IDM_LEAVE_CARSELECT: editor.LeaveCarSelect(); break;
    case IDM_ACCEPT_CAR:
        editor.AcceptCar();
        PlaySound(IDS_FE_OK);
        break;
    case IDM_REJECT_CAR: editor.RejectCar(); break;
    case IDM_DUPLICATE_TOY: {
        // A copy counts against the allowances like a new toy, so the refusal is tested before
        // DuplicateToy, which does not test it itself. With nothing carried the group is
        // SA_ETG_Podium, and DuplicateToy returns without making anything.
        const u8 bits = ToyRefusal(saGetCursorToyGroupId());
        if (bits) editor.SetToyInfoMessage(getToyFailReason(bits));
        else editor.DuplicateToy();
        break;
    }
    case IDM_DELETE_TOY:
        // DeleteToy returns false when there was no toy to delete; the camera and the flow status
        // then stay as they are.
        if (editor.DeleteToy()) {
            UnfreezeCamera();
            editor.SetFlowStatus(SA_EASF_edit_freeMove);
        }
        break;
    case IDM_MOVE_TOY: editor.MoveToy(); break;
    case IDM_DROP_TOY:
    // Leaving the toy menu takes the same path as dropping, so a carried toy is put down where it
    // is and not removed.
    case IDM_EXIT_TOYEDIT_MENU: editor.DropToy(); break;
    case IDM_SELECT_CAR:
        // GetSelectedCar gives -1 when the highlighted car cannot be picked, and that must not
        // reach the cast to VEHICLE_ID.
        if (pPicker && pPicker->GetSelectedCar() != -1) editor.SelectCar(static_cast<VEHICLE_ID>(pPicker->GetSelectedCar()));
        break;
    case IDM_NEXT_CAR:
    case IDM_PREV_CAR:
        // The comparison gives the direction: true for next, false for previous. The sound and the
        // trace follow only when the picker says the choice moved.
        if (pPicker && pPicker->CarSelectionMove(item == IDM_NEXT_CAR)) {
            PlaySound(IDS_FE_SELECT);
            ReportChoice(*pPicker, "the choice moves to");
        }
        break;
    case IDM_CAR_PICKED:
        if (!pPicker) break;
        if (pPicker->GetSelectedCar() == -1) {
            PlaySound(IDS_FE_CANCEL);
            ReportChoice(*pPicker, "not won, not picked:");
        } else {
            PlaySound(IDS_FE_OK);
            // The vehicle is recorded and its preview made before the picker turns to deciding, so
            // AcceptCar has a car type to use.
            editor.SelectCar(static_cast<VEHICLE_ID>(pPicker->GetSelectedCar()));
            pPicker->SetMode(CSUI_DECIDING);
        }
        break;
    case IDM_CAR_SLECTOR:
        PlaySound(IDS_FE_CANCEL);
        // Only the picker's mode goes back; the preview and the chosen car type remain until
        // another pick or until car select ends.
        if (pPicker) pPicker->SetMode(CSUI_SELECTING);
        break;
    case IDM_EDIT_ARENA:
        UnfreezeCamera();
        editor.SetFlowStatus(SA_EASF_edit_freeMove);
        break;
    default: break;
    }
}

// Answers a state request by trying the item as a place item, then a status item, then a car
// entry, and last as one of the single items. The first match replies; an item that matches
// nothing leaves pData unwritten.
void AnswerState(const CArenaEditState& editor, unsigned short item, unsigned short* pData) {
    const CCarSelectUI* pPicker = editor.m_pCarSelector;
    const SAETGtoyGroupTypeId placed = saArenaGroupOfPlaceItem(item);
    if (placed != SA_ETG_Podium) return editor.CheckToyLockStatus(placed, pData);
    // The info text has no row of its own, so its state is answered as if IDM_NEW_RAMP_WHEELIE had
    // been asked: the lookup gives SA_ETG_Wheelie_Ramp, and the reply depends on whether that ramp
    // is newly unlocked.
    const SAETGtoyGroupTypeId status = saArenaGroupOfStatusItem(
        item == IDM_REQ_INFO_TEXT ? static_cast<unsigned short>(IDM_NEW_RAMP_WHEELIE) : item);
    if (status != SA_ETG_Podium) return editor.CheckToyNewlyUnLocked(status, pData);
    // A negative entry means the item is not a car. Entry 0 is a real car, so the test has to be
    // >= 0.
    const int entry = saArenaCarEntryOfItem(item);
    if (entry >= 0) {
        if (editor.m_pCarSelector) editor.m_pCarSelector->CheckCarAvailable(entry, pData);
        return;
    }
    switch (item) {
    // CheckDuplicateOption makes the same refusal test as the command, so the item's state agrees
    // with what choosing it would do.
    case IDM_DUPLICATE_TOY: ReplyValue(pData, editor.CheckDuplicateOption() ? 4 : 2); break;
    case IDM_DELETE_TOY: ReplyValue(pData, saGetCursorToyGroupId() != SA_ETG_Podium ? 4 : 2); break;
    // The picker's row is always the highlighted one.
    case IDM_REQ_CURRENT_GAME: ReplyValue(pData, 1); break;
    // This item and the next follow the picker's mode together: while deciding they answer 1 and
    // 0, while selecting 2 and 1, and without a picker 2 and 0.
    case IDM_CAR_PICKED: ReplyValue(pData, pPicker && pPicker->SelectMode == CSUI_DECIDING ? 1 : 2); break;
    case IDM_CAR_SLECTOR: ReplyValue(pData, pPicker && pPicker->SelectMode == CSUI_SELECTING ? 1 : 0); break;
    case IDM_DUMMY: ReplyValue(pData, 2); break;
    default: break;
    }
}

// The frontend's draw routine has no parameter for a sprite set, so this wrapper supplies the
// editor's static one.
void ArenaDrawMenuSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo) {
    DrawMenuSpriteFromSet(CArenaEditState::spriteTSC, pSprite, pInfo);
}

// Fills the polygon entry of the routine table with a function that draws nothing.
void ArenaDrawMenuPoly(POLY*, externalTextureInfo*) {}

} // namespace

// Several bits may be set at once, and the order of the tests decides which reason is shown. 0x61
// gives the car launcher message, 0x21 the vehicle limit and 0x01 the toy limit; 0, or 0x80 alone,
// gives SA_EIM_EMPTY.
SA_EIMinfoMessages getToyFailReason(unsigned char bits) {
    if (bits & 0x40) return SA_EIM_CARLAUNCHER;
    if (bits & 0x20) return SA_EIM_CAR_LIMIT;
    if (bits & 0x1F) return SA_EIM_TOY_LIMIT;
    return SA_EIM_EMPTY;
}

// Returns int and not unsigned short so that -1 can say the group has no item; test for it before
// narrowing the result to an item number.
int saArenaPlaceItemOfGroup(SAETGtoyGroupTypeId group) {
    for (const SToyItems& t : kToyItems)
        if (t.group == group) return t.place;
    return -1;
}
int saArenaStatusItemOfGroup(SAETGtoyGroupTypeId group) {
    for (const SToyItems& t : kToyItems)
        if (t.group == group) return t.status;
    return -1;
}
// The reverse lookup reports a miss as SA_ETG_Podium, not -1. RunCommand and AnswerState rely on
// that to tell toy items from the rest.
SAETGtoyGroupTypeId saArenaGroupOfPlaceItem(unsigned short item) {
    for (const SToyItems& t : kToyItems)
        if (t.place == item) return t.group;
    return SA_ETG_Podium;
}
SAETGtoyGroupTypeId saArenaGroupOfStatusItem(unsigned short item) {
    for (const SToyItems& t : kToyItems)
        if (t.status == item) return t.group;
    return SA_ETG_Podium;
}
// The editor's car items share their numbering with the training car select, so a change to that
// mapping changes this menu too.
int saArenaCarEntryOfItem(unsigned short item) { return TrainingCarSlotOfItem(item); }

// No cursor and no carried toy both come back as SA_ETG_Podium, so callers have one value to test.
SAETGtoyGroupTypeId saGetCursorToyGroupId() {
    const CArenaActorGroup* p = Carried();
    return p ? p->getToyGroupType() : SA_ETG_Podium;
}

bool isNewlyUnlockedToysRamps() { return AnyNewlyUnlocked(saRampMenu, SA_RAMP_MENU_COUNT); }
bool isNewlyUnlockedToysSmashable() { return AnyNewlyUnlocked(saSmashMenu, SA_SMASH_MENU_COUNT); }
bool isNewlyUnlockedToysSpecial() { return AnyNewlyUnlocked(saSpecialMenu, SA_SPECIAL_MENU_COUNT); }
bool isNewlyUnlockedToysAny() {
    return isNewlyUnlockedToysRamps() || isNewlyUnlockedToysSmashable() || isNewlyUnlockedToysSpecial();
}

IFrontend* InitaliseArenaMenu(SCompiledTsdHeader*& tsc) {
    // Cleared first, so a failure to create the frontend leaves the caller with null and not an
    // old pointer.
    tsc = nullptr;
    IFrontend* pFrontend = CreateFEInterface();
    if (!pFrontend) return nullptr;
    // Static because the frontend is given its address: the table still exists after this function
    // returns.
    static FE_OVERLOAD_ROUTINES s_Routines = {&ArenaDrawMenuSprite, &ArenaDrawMenuPoly, nullptr};
    char acProject[64];
    std::snprintf(acProject, sizeof acProject, "%s", ARENA_EDITOR_PROJECT);
    pFrontend->Initalise(acProject, &ArenaMessageHandler, &s_Routines, 640, 512, 0);
    pFrontend->SetPadValues(MENU_SELECT, MENU_CANCEL, MENU_PREVIOUS, MENU_NEXT, MENU_UP, MENU_DOWN, 0x8000);
    char acSprites[80];
    TrainingCarSpriteSetName(ARENA_EDITOR_PROJECT, acSprites, sizeof acSprites);
    // The set's name is built from the same project name as the menu, so the sprites and the
    // project change together.
    tsc = loadTsc(acSprites);
    return pFrontend;
}

// The callback acts on the live editor, never on whatever state is on top. Questions are answered
// whenever an editor lives; commands only while it is on top, since they push and pop states
// (one from under the card menus would pop the card menus instead).
void ArenaMessageHandler(unsigned short message, unsigned short item, unsigned short* data) {
    // Looked up afresh on each message, so the callback holds no pointer to an editor that has
    // gone. With no live editor the reply buffer is left untouched.
    CArenaEditState* pEditor = CArenaEditState::GetLiveEditor();
    if (!pEditor) return;
    switch (message) {
    case FECM_REQUEST_VALUE:
        if (item == IDM_REQ_INFO_TEXT) {
            // The buffer is tested here because this path skips ReplyValue, which makes that test
            // for the other replies.
            if (data) ConstructFEReturnData(pEditor->GetInfoMessage(), data);
        } else if (const SAETGtoyGroupTypeId g = saArenaGroupOfStatusItem(item); g != SA_ETG_Podium) {
            // The same status item means something else in a state request, where AnswerState
            // reports whether the toy is newly unlocked.
            pEditor->CheckToyFullStatus(g, data);
        }
        break;
    case FECM_REQUEST_POSITION: {
        const int entry = saArenaCarEntryOfItem(item);
        if (entry >= 0 && data && pEditor->m_pCarSelector) pEditor->m_pCarSelector->SetCarSpriteData(entry, data);
        break;
    }
    case FECM_REQUEST_STATE: AnswerState(*pEditor, item, data); break;
    case FECM_SEND_MESSAGE:
        if (g_pCurrentState == pEditor) RunCommand(*pEditor, item);
        break;
    default: break; // the fall-back message and anything else: nothing
    }
}

// SA_EIM_EMPTY and any value not listed give an empty string, so the caller gets a valid pointer
// and not null.
const char* CArenaEditState::GetInfoMessage() const {
    switch (m_SA_EIM_infoMessage) {
    case SA_EIM_LOCKED: return lgGetText(T_Toy_Is_Locked_Progress_further_in_the_game_to_unlock);
    case SA_EIM_CARLAUNCHER: return lgGetText(T_Sorry_You_cant_place_any_more_car_launchers);
    case SA_EIM_CAR_LIMIT: return lgGetText(T_Sorry_Vehicle_limit_reached);
    case SA_EIM_TOY_LIMIT: return lgGetText(T_Sorry_Toy_limit_reached);
    case SA_EIM_NO_SPACE: return lgGetText(T_There_is_not_space_for_this_toy_here_move_your_cursor);
    default: return "";
    }
}

// Replies 0 only when the toy is locked and IsGameLocked() is true; otherwise 1. When
// IsGameLocked() is false, a locked toy therefore answers 1 as well.
void CArenaEditState::CheckToyLockStatus(SAETGtoyGroupTypeId group, unsigned short* pData) const {
    ReplyValue(pData, CArenaAccessStatus::getStatusToy(group) == SA_ELS_Locked && IsGameLocked() ? 0 : 1);
}

// The sense is inverted from what the name suggests: 0 means newly unlocked, 1 means not.
// IsGameLocked() must hold too, as in CheckToyLockStatus.
void CArenaEditState::CheckToyNewlyUnLocked(SAETGtoyGroupTypeId group, unsigned short* pData) const {
    ReplyValue(pData, CArenaAccessStatus::getStatusToy(group) == SA_ELS_Newly_Unlocked && IsGameLocked() ? 0 : 1);
}

// Replies 0 when the toy is not locked but the allowances refuse it. A locked toy answers 1 even
// if a limit is reached, so it is not reported as full.
void CArenaEditState::CheckToyFullStatus(SAETGtoyGroupTypeId group, unsigned short* pData) const {
    ReplyValue(pData, CArenaAccessStatus::getStatusToy(group) != SA_ELS_Locked && ToyRefusal(group) ? 0 : 1);
}

// ---- Toys --------------------------------------------------------------------------------------

void CArenaEditState::onMenuCommandToyFromMenu(SAETGtoyGroupTypeId group) {
    // The status is read before the toy is made and used again at the end, where it decides
    // whether the newly unlocked mark is cleared.
    const SAELSlockStatus status = CArenaAccessStatus::getStatusToy(group);
    const u8 bits = ToyRefusal(group);
    // The lock comes before the limits: a toy that is both locked and over a limit gives the
    // locked message.
    if (status == SA_ELS_Locked) return SetToyInfoMessage(SA_EIM_LOCKED);
    if (bits) return SetToyInfoMessage(getToyFailReason(bits));
    // The two car items stand for families, so a random member is drawn into type. The menu's own
    // group is kept apart because the access status belongs to it and not to the member drawn.
    SAETGtoyGroupTypeId type = group;
    if (group == SA_ETG_Car_Horizontal) type = getRandomToy_HorizontalCar();
    else if (group == SA_ETG_Car_Vertical) type = getRandomToy_VerticalCar();
    // If creation fails, the newly unlocked mark stays and the previous position state is
    // unchanged.
    if (!createNewToyAtCursor(type)) return;
    m_toyPositionPrevious = EToyPositionPrevious_MainMenu;
    // The first successful placement clears the mark, so the next status request no longer reports
    // the toy as new.
    if (status == SA_ELS_Newly_Unlocked) CArenaAccessStatus::setStatusToy(group, SA_ELS_Unlocked);
}

// Shared by the menu and duplicate paths. It does not check locks or allowances, so callers must
// do that first. It returns false, with the flow status untouched, when there is no cursor or no
// group could be made.
bool CArenaEditState::createNewToyAtCursor(SAETGtoyGroupTypeId type) {
    CArenaPropCursorActor* pCursor = Cursor();
    CArenaActorGroup* pNew = pCursor ? pCursor->createToyAtCursor(type) : nullptr;
    if (!pNew) return false;
    // The cursor is handed the new group before the flow turns to positioning, so that state
    // begins with a toy to move.
    pCursor->setCursorTypeToyGroup(pNew);
    UnfreezeCamera();
    SetFlowStatus(SA_EASF_edit_toyPosition);
    const MAv3 at = pNew->GetPosition();
    hw::trace::Report("CArenaEditState: toy group %d placed at the cursor (%.1f, %.1f), %u groups\n", static_cast<int>(type),
                at.x(), at.z(), g_pArenaObjects ? g_pArenaObjects->GetGroupCount() : 0u);
    return true;
}

void CArenaEditState::DuplicateToy() {
    // Keep this pointer before making the copy: createNewToyAtCursor hands the cursor the new
    // group, after which Carried() no longer leads to the original.
    CArenaActorGroup* pCopied = Carried();
    if (!pCopied || pCopied->getToyGroupType() == SA_ETG_Podium) return;
    SAETGtoyGroupTypeId type = pCopied->getToyGroupType();
    // The carried toy may already be one of the random cars, so this tests for the family and not
    // for one group. A fresh draw follows, so the copy may be a different car from the original.
    if (isToyAVariety_CarHorizontal(type)) type = getRandomToy_HorizontalCar();
    else if (isToyAVariety_CarVertical(type)) type = getRandomToy_VerticalCar();
    if (!createNewToyAtCursor(type)) return;
    // The original stays behind in the arena, so it loses the tint of a carried toy. This waits
    // until the copy exists; if creation fails, the original is still carried and keeps its tint.
    pCopied->setToyColourState(SA_ETCS_toyColourState_normal);
    UnfreezeCamera();
    m_toyPositionPrevious = EToyPositionPrevious_Duplicate;
    SetFlowStatus(SA_EASF_edit_toyPosition);
}

bool CArenaEditState::CheckDuplicateOption() const {
    const SAETGtoyGroupTypeId type = saGetCursorToyGroupId();
    return type != SA_ETG_Podium && !ToyRefusal(type);
}

bool CArenaEditState::DeleteToy() {
    CArenaActorGroup* pCarried = Carried();
    if (!pCarried || pCarried->getToyGroupType() == SA_ETG_Podium || !g_pArenaObjects) return false;
    // The cursor lets go before the group is deleted, or it would be left holding a pointer to a
    // deleted toy. Cursor() cannot be null here, because Carried() found a group through it.
    Cursor()->setCursorTypeCursor();
    g_pArenaObjects->deleteToyGroup(pCarried);
    PlaySound(IDS_FE_CANCEL);
    hw::trace::Report("CArenaEditState: toy group deleted, %u groups\n", g_pArenaObjects->GetGroupCount());
    return true;
}

// Nothing is created or released: the cursor keeps the group it has, and only the flow returns to
// positioning.
void CArenaEditState::MoveToy() {
    UnfreezeCamera();
    m_toyPositionPrevious = EToyPositionPrevious_Move;
    SetFlowStatus(SA_EASF_edit_toyPosition);
}

void CArenaEditState::DropToy() {
    // Without a cursor there is nothing to put down, but the camera, the flow status and the sound
    // below still follow, so the menu can be left either way.
    if (CArenaPropCursorActor* pCursor = Cursor()) {
        // The dropped toy loses the tint it was carried with.
        if (CArenaActorGroup* pCarried = pCursor->getCursorToyGroup()) {
            pCarried->setToyColourState(SA_ETCS_toyColourState_normal);
            const MAv3 at = pCarried->GetPosition();
            hw::trace::Report("CArenaEditState: toy group %d dropped at (%.1f, %.1f) heading %.4f\n",
                        static_cast<int>(pCarried->getToyGroupType()), at.x(), at.z(), pCarried->GetOrientY());
        }
        // Only the cursor's hold ends; the group stays in the arena, unlike in DeleteToy. The tint
        // and the trace come first because they need the group the cursor still carries.
        pCursor->setCursorTypeCursor();
    }
    UnfreezeCamera();
    SetFlowStatus(SA_EASF_edit_freeMove);
    PlaySound(IDS_FE_OK);
}

// ---- Car select ----------------------------------------------------------------------------------

void CArenaEditState::SelectCar(VEHICLE_ID vehicle) {
    hw::trace::Report("CArenaEditState: vehicle %u picked, its preview on the podium\n", static_cast<unsigned>(vehicle));
    SetFlowStatus(SA_EASF_menu_confirmCar);
    // Set before the early return below, so AcceptCar uses the latest pick even when the preview
    // is kept.
    saGetCarTypeIdFromVEHICLEID(&m_carTypeIdSelected, static_cast<int>(vehicle));
    // Picking the same vehicle again keeps the preview that is already there and does not build it
    // anew.
    if (m_pViewArenaGeomVehicle && m_pViewArenaGeomVehicle->GetVehicleId() == vehicle) return;
    // The old preview must go first: the next line overwrites the only pointer to it held here.
    DestroyPreview();
    m_pViewArenaGeomVehicle = new CGeometryVehicle(vehicle);
}

void CArenaEditState::AcceptCar() {
    // The arena objects get the chosen car type before the switch to the game state at the end.
    if (g_pArenaObjects) g_pArenaObjects->setCarType(m_carTypeIdSelected);
    // Accepting a car, not just previewing it, is what clears its newly unlocked mark.
    if (CArenaAccessStatus::getStatusCar(m_carTypeIdSelected) == SA_ELS_Newly_Unlocked)
        CArenaAccessStatus::setStatusCar(m_carTypeIdSelected, SA_ELS_Unlocked);
    DestroyPreview();
    exitToInGameState(SAEFT_FinishPlay);
}

// Only the screen changes; the preview and the chosen car type stay, and the next SelectCar
// replaces them or reuses the preview.
void CArenaEditState::RejectCar() { SetScreen("CARS"); }

// Undoes what IDM_PLAY_ARENA set up, without a car being accepted: the arena objects' car type and
// the cars' unlock marks are left alone.
void CArenaEditState::LeaveCarSelect() {
    DestroyPreview();
    PlaySound(IDS_FE_CANCEL);
    SetFlowStatus(SA_EASF_carSelect_to_freeMove);
    CameraTo(ESACTcameraType_edit);
}
