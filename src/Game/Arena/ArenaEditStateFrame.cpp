// The editor's frame: the pad, the menu, the camera and cursor, then the step of where the editor
// is (its sub-flow).
#include <cstdio>

#include "Frontend/CarSelectUI.h"
#include "Frontend/FEViewerState.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaObjects.h"
#include "Mission/ObjectApi.h"
#include "System/Input.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "hw/trace.h"

namespace {
// Runs one editor frame: reads pad 1, offers the press to the menu, updates camera and cursor,
// then steps the sub-flow. OnUpdate only gathers input, and UpdateWith fixes the order, so the
// tests in StepSubFlow see positions already updated this frame. StepSubFlow moves between
// sub-flows on presses, on the camera's arrival or at the end of a glide, and leaves a carried toy
// to StepToyPosition. A press goes to either the menu or the sub-flow step through the input word,
// not to both.
constexpr unsigned kNoPadInput = 0x8000;

// Only Select, Start and the four face buttons count; a stick or direction press does not end the
// show.
bool AnyRawButton(const _tagJOYPADSCAN& s) {
    return s.bSelect || s.bStart || s.iCross || s.iTriangle || s.iCircle || s.iSquare;
}

// Sets the position directly, without the clash tests of moveBy, so the glide onto a picked toy
// cannot be refused.
void PlaceCursorAt(const MAv3& pos) {
    if (g_pArenaCursor && g_pArenaCursor->m_HObjCursor) SetObjectPosition(g_pArenaCursor->m_HObjCursor, pos);
}

// The front-end sound of the menu's answer to a press.
void PlayMenuSound(int result) {
    // Entry 0 is a filler that is not played: results outside 1 to 4 are silent. A result of 3,
    // for example, plays IDS_FE_CANCEL.
    static const int kSounds[5] = {-1, IDS_FE_SELECT, IDS_FE_OK, IDS_FE_CANCEL, IDS_FE_ERROR};
    if (result >= 1 && result <= 4) PlaySound(kSounds[result]);
}
} // namespace

void CArenaEditState::OnUpdate() {
    CInput* pInput = GetInput();
    if (pInput && pInput->IsPresent(PST_PAD1)) {
        const unsigned menuInput = GetMenuInput(PST_PAD1);
        _tagJOYPADSCAN scan{};
        pInput->ReadPadData(&scan, PST_PAD1, 0);
        UpdateWith(menuInput, &scan);
    } else {
        UpdateWith(kNoPadInput, nullptr);
    }
}

void CArenaEditState::UpdateWith(unsigned menuInput, const _tagJOYPADSCAN* pScan) {
    m_bNoPad = pScan == nullptr;
    // A null scan overrides whatever word the caller passed, so no press gets through without a
    // pad.
    if (m_bNoPad) menuInput = kNoPadInput;
    const SA_EIMinfoMessages infoBefore = m_SA_EIM_infoMessage;

    bool bMenuHandled = false;
    // Taken before the menu runs, because its handler may change the sub-flow. The sound rule
    // below therefore goes by the screen the press was made on.
    const SA_EASFarenaSubFlow f = m_SA_EASF_arenaSubFlow;
    if (f >= SA_EASF_menu_topLevel && f <= SA_EASF_menu_confirmCar && piMenus) {
        // The old message is cleared before the menu handles the press, so one raised by that same
        // press stays up.
        if (menuInput && menuInput != kNoPadInput) m_SA_EIM_infoMessage = SA_EIM_EMPTY;
        const int result = piMenus->HandleUserInput(menuInput);
        if (f != SA_EASF_menu_carSelect && f != SA_EASF_menu_confirmCar) PlayMenuSound(result);
        bMenuHandled = true;
    }

    // Without a pad the frame ends here and neither the cursor nor the sub-flow advances. The one
    // exception is the frame after focus returns, when m_bIgnoreNoPad lets it pass.
    if (m_bNoPad && !m_bIgnoreNoPad) {
        // Frozen: only the opening show's camera goes on.
        if (piMenus && !bMenuHandled) piMenus->HandleUserInput(kNoPadInput);
        if (m_SA_EASF_arenaSubFlow == SA_EASF_vanity && g_pArenaCamera) g_pArenaCamera->update();
        return;
    }
    m_bIgnoreNoPad = false;

    if (m_pCarSelector) m_pCarSelector->Update();
    // On a frame let through without a pad, a zeroed scan stands for no buttons pressed.
    const _tagJOYPADSCAN scan = pScan ? *pScan : _tagJOYPADSCAN{};
    CArenaPropCursorActor* pCursor = saGetArenaCursorActor();
    // Read before the cursor's update, so the test below sees the flag go from clear to set and
    // logs once rather than on each held frame.
    const bool bWasHeld = pCursor && pCursor->m_bSupressClashSample;
    if (g_pArenaCamera) g_pArenaCamera->update();
    if (g_pArenaCursor) g_pArenaCursor->update();
    // A carried toy stopped by a boundary or another toy: once a stretch, as its sound.
    if (pCursor && pCursor->getCursorToyGroup() && pCursor->m_bSupressClashSample && !bWasHeld) {
        const MAv3 at = pCursor->getCursorToyGroup()->GetPosition();
        hw::trace::Report("CArenaEditState: the carried toy is held back at (%.1f, %.1f)\n", at.x(), at.z());
    }
    // A press the menu has taken is passed on as 0. Otherwise a Cross that picks a toy from the
    // menu could, with the sub-flow now at toy position, also drop it in the same frame.
    StepSubFlow(bMenuHandled ? 0u : menuInput, scan);

    if (m_SA_EIM_infoMessage != infoBefore && m_SA_EIM_infoMessage != SA_EIM_EMPTY)
        hw::trace::Report("CArenaEditState: \"%s\"\n", GetInfoMessage());
}

void CArenaEditState::StepSubFlow(unsigned menuInput, const _tagJOYPADSCAN& scan) {
    CArenaCameraActor* pCamera = saGetArenaCameraActor();
    CArenaPropCursorActor* pCursor = saGetArenaCursorActor();
    const bool bCross = (menuInput & MENU_SELECT) != 0, bTriangle = (menuInput & MENU_CANCEL) != 0;
    switch (m_SA_EASF_arenaSubFlow) {
    case SA_EASF_vanity:
        // Counts down one a frame: from 50, the buttons are first looked at on the 51st step.
        if (m_vanityPause > 0) {
            --m_vanityPause;
            break;
        }
        if (AnyRawButton(scan)) {
            if (pCursor) pCursor->setCursorTypeCursor();
            if (pCamera) pCamera->setCameraType(ESACTcameraType_edit);
            SetFlowStatus(SA_EASF_vanity_to_menuTopLevel);
            saArenaEffectsSwitch(0);
        }
        break;
    case SA_EASF_edit_freeMove: {
        // Called every frame, not just on a press, because it also tints the toy under the cursor.
        CArenaActorGroup* pHit = pCursor ? pCursor->checkCollision() : nullptr;
        // A hit implies a cursor, so pCursor needs no test here. The current position is kept as
        // the start of the glide.
        if (bCross && pHit) {
            SetFlowStatus(SA_EASF_freeMove_to_toySelect);
            m_pUseGroup = pHit;
            m_fTransition = 0.0f;
            m_vecOldPos = pCursor->GetCursorPosition();
        } else if (bCross || bTriangle) {
            // Cross over empty floor and Triangle both lead back to the top menu; with a toy under
            // the cursor only Triangle gets here.
            SetFlowStatus(SA_EASF_menu_topLevel);
            // Removes the selectable tint checkCollision gave the toy, as free move no longer runs
            // to update it.
            if (pHit) pHit->setToyColourState(SA_ETCS_toyColourState_normal);
            FreezeCamera(true);
            PlaySound(bTriangle ? IDS_FE_CANCEL : IDS_FE_OK);
            SetScreen("MAIN");
        }
        break;
    }
    case SA_EASF_edit_toyPosition: StepToyPosition(menuInput, scan); break;
    case SA_EASF_vanity_to_menuTopLevel:
        // This case and the next two wait until the camera reports the wanted type before moving
        // on; meanwhile Cross asks it to hurry.
        if (pCamera && pCamera->getCameraType() == ESACTcameraType_edit) {
            if (pCursor) pCursor->setCursorTypeCursor();
            FreezeCamera(true);
            saArenaEffectsSwitch(0);
            SetScreen("MAIN");
            SetFlowStatus(SA_EASF_menu_topLevel);
        } else if (scan.iCross && pCamera) {
            pCamera->speedUpSwoop();
        }
        break;
    case SA_EASF_edit_to_carSelect:
        if (pCamera && pCamera->getCameraType() == ESACTcameraType_vehicle) SetFlowStatus(SA_EASF_menu_carSelect);
        else if (bCross && pCamera) pCamera->speedUpSwoop();
        break;
    case SA_EASF_carSelect_to_freeMove:
        if (pCamera && pCamera->getCameraType() == ESACTcameraType_edit) {
            SetFlowStatus(SA_EASF_menu_topLevel);
            FreezeCamera(true);
            SetScreen("MAIN");
        } else if (bCross && pCamera) {
            pCamera->speedUpSwoop();
        }
        break;
    case SA_EASF_freeMove_to_toySelect:
        // Steps of 0.1 make the glide last about ten frames. At 0.3, a cursor that began at x = 10
        // with the toy at x = 20 stands at 13.
        m_fTransition += kGlideStep;
        if (m_fTransition >= 1.0f) {
            if (m_pUseGroup) m_pUseGroup->setToyColourState(SA_ETCS_toyColourState_selected);
            // The last step does not place the cursor itself; it hands over the group, which the
            // cursor carries from then on.
            if (pCursor) pCursor->setCursorTypeToyGroup(m_pUseGroup);
            SetFlowStatus(SA_EASF_menu_toyOptions);
            FreezeCamera(true);
            SetScreen("TOYE");
        } else if (m_pUseGroup) {
            PlaceCursorAt(m_vecOldPos + (m_pUseGroup->GetPosition() - m_vecOldPos) * m_fTransition);
        }
        break;
    default: break; // the menus' sub-flows: the menu did it all
    }
}

void CArenaEditState::StepToyPosition(unsigned menuInput, const _tagJOYPADSCAN& scan) {
    CArenaPropCursorActor* pCursor = saGetArenaCursorActor();
    CArenaActorGroup* pCarried = pCursor ? pCursor->getCursorToyGroup() : nullptr;
    // Tested afresh each frame, after the cursor has moved, so a press is judged by where the toy
    // stands now.
    const bool bClash = pCarried && g_pArenaObjects && g_pArenaObjects->checkCollisionAgainst(pCarried, true);
    if (pCursor) pCursor->setColourState();
    const bool bCross = (menuInput & MENU_SELECT) != 0;
    // Triangle is read from the pad itself: a menu-word triangle would also reach the menu shown next.
    const bool bTriangle = !bCross && scan.iTriangle != 0;
    // Opens the options with the toy still on the cursor: nothing is dropped or deleted here.
    auto toOptions = [this] {
        SetFlowStatus(SA_EASF_menu_toyOptions);
        FreezeCamera(true);
        SetScreen("TOYE");
    };
    if (bCross && bClash) hw::trace::Report("CArenaEditState: the carried toy clashes with a placed one: not dropped\n");
    switch (m_toyPositionPrevious) {
    case EToyPositionPrevious_MainMenu:
        if (bCross && !bClash) {
            DropToy();
        } else if (bTriangle) {
            // The heading is read before DeleteToy, because the group cannot be relied on
            // afterwards.
            const float orientY = pCarried ? pCarried->GetOrientY() : 0.0f;
            // If the deletion is refused, the sub-flow stays and the toy is still being
            // positioned.
            if (DeleteToy()) {
                // The next new toy carries on at the cancelled one's heading.
                if (pCursor) pCursor->SetLastToyOrientY(orientY);
                FreezeCamera(true);
                SetFlowStatus(SA_EASF_menu_topLevel);
                SetScreen("MAIN");
            }
        }
        break;
    case EToyPositionPrevious_Duplicate:
        // For a duplicate both buttons lead to the options, and a clash blocks both, so the copy
        // must first be moved clear.
        if ((bCross || bTriangle) && !bClash) toOptions();
        break;
    case EToyPositionPrevious_Move:
        // For a move, Cross drops the toy and Triangle returns to its options. Both wait until the
        // toy stands free of the others.
        if (bCross && !bClash) DropToy();
        else if (bTriangle && !bClash) toOptions();
        break;
    }
}
