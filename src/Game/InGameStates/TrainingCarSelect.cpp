/*
 * Runs a car choice as a project screen whose items are answered by the shared car picker.
 * OnInitialise attaches the picker, loads the project with its sprite set and remembers the car in
 * use. Each frame's pad input goes to the menu, which calls back into TrainingCarMessageHandler;
 * that handler finds the state through g_pCurrentState and queries or changes the picker. A
 * decision only sets g_bRemoveGameState, and OnFinish then turns the picker's car and m_bCancel
 * into the state's result.
 */
#include "Game/InGameStates/TrainingCarSelect.h"

#include <cstdio>
#include <cstring>

#include "Frontend/CarSelectUI.h"
#include "Frontend/FEReply.h"
#include "Frontend/FEViewerState.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "System/Heap/Heap.h"
#include "System/Input.h"
#include "System/SystemUtilities.h"
#include "System/System.h"
#include "felib/Source/IFrontend.h"
#include "hw/trace.h"
#include "xavstr/ee/XAVStr.h"

IMPLEMENT_GAMESTATE(CTrainingGameCarSelect)

SCompiledTsdHeader* CTrainingGameCarSelect::m_pSpriteTSC = nullptr;
bool CTrainingGameCarSelect::m_bCancel = false;

namespace {

// Set when item 133 steps back from deciding to selecting, so that a following message 132 does
// not also cancel the whole screen. Message 132, item 37 and a new opening of the screen clear it.
bool bDontDropBack = false;

// The project's car items, in the order of the picker's slots they stand for.
constexpr unsigned short kFirstCarItem = 38, kLastCarItem = 73, kLastSlotItem = 93;
// Indexed by item minus 38 and holding each slot from 0 to 35 once: item 42 is index 4 and gives
// slot 2, item 73 is index 35 and gives slot 5. Slot 36 lies outside the table and belongs to item
// 93.
constexpr int kItemSlot[kLastCarItem - kFirstCarItem + 1] = {
    0, 1, 3, 4, 2, 7, 8, 9, 13, 14, 15, 17, 10, 29, 30, 31, 34, 11,
    12, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 33, 32, 35, 6, 5,
};

// The frontend calls plain functions, so the state is looked up here. The id check makes the cast
// valid and gives null while another state is on top, in which case the handler ignores the
// message.
CTrainingGameCarSelect* Current() {
    return g_pCurrentState && g_pCurrentState->GetStateID() == CTrainingGameCarSelect::STATE_ID
               ? static_cast<CTrainingGameCarSelect*>(g_pCurrentState)
               : nullptr;
}

// Puts the car remembered at opening back into the picker, undoing any browsing. Since that can be
// a valid car, m_bCancel is what tells OnFinish that nothing was chosen.
void Cancel(CTrainingGameCarSelect* pState) {
    CTrainingGameCarSelect::m_bCancel = true;
    pState->m_pCarSelector->SetSelectedCar(pState->m_vehicleStore);
    PlaySound(IDS_FE_CANCEL);
    g_bRemoveGameState = 1;
}

} // namespace

int TrainingCarSlotOfItem(unsigned short item) {
    if (item >= kFirstCarItem && item <= kLastCarItem) return kItemSlot[item - kFirstCarItem];
    return item == kLastSlotItem ? 36 : -1;
}

// Cuts the last four characters of the base name without checking that they are an extension; a
// base name of four characters or fewer becomes empty. For FRONTEND\MEDIA\ARENA\ARENAB.FEP the
// directory part is 21 characters and the base 10 - 4 = 6, giving
// FRONTEND\MEDIA\ARENA\GRAPHICS\ARENAB.TSC.
void TrainingCarSpriteSetName(const char* pszProject, char* pszOut, unsigned uSize) {
    const char* pszBase = std::strrchr(pszProject, '\\');
    pszBase = pszBase ? pszBase + 1 : pszProject;
    const int dirLen = static_cast<int>(pszBase - pszProject);
    int baseLen = static_cast<int>(std::strlen(pszBase));
    baseLen = baseLen > 4 ? baseLen - 4 : 0; // without ".FEP"
    std::snprintf(pszOut, uSize, "%.*sGRAPHICS\\%.*s.TSC", dirLen, pszProject, baseLen, pszBase);
}

// Returns null, with pSpriteSet null too, when no frontend can be created. Otherwise the caller
// takes over both the interface and the sprite set and must release them, as OnFinish does.
IFrontend* InitaliseTrainingCarSelectMenu(const char* pszProject, SCompiledTsdHeader*& pSpriteSet) {
    pSpriteSet = nullptr;
    IFrontend* pFrontend = CreateFEInterface();
    if (!pFrontend) return nullptr;
    // Static because its address is handed to the frontend, which draws through these routines
    // after this function has returned.
    static FE_OVERLOAD_ROUTINES s_Routines = {&TrainingCarDrawMenuSprite, &InGameMenuDrawPoly, &InGameMenuTexturePosRequest};
    char acProject[64];
    std::snprintf(acProject, sizeof acProject, "%s", pszProject);
    pFrontend->Initalise(acProject, &TrainingCarMessageHandler, &s_Routines, 640, 512, 0);
    char acSprites[80];
    TrainingCarSpriteSetName(pszProject, acSprites, sizeof acSprites);
    pSpriteSet = loadTsc(acSprites);
    return pFrontend;
}

void TrainingCarDrawMenuSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo) {
    DrawMenuSpriteFromSet(CTrainingGameCarSelect::m_pSpriteTSC, pSprite, pInfo);
}

void DrawMenuSpriteFromSet(const SCompiledTsdHeader* pSet, FE_SPRITE* pSprite, externalTextureInfo* pInfo) {
    if (!pSet || !pSprite) return;
    // The picture number in the texture info takes precedence; the sprite's own is used only when
    // no info is passed.
    const unsigned id = pInfo ? pInfo->textID : pSprite->texID;
    // A picture past the set has nothing to be drawn with.
    if (id >= tsm(pSet)->numMaterials) return;
    FEDrawSprite(pSprite, pInfo, materialFromTsc(pSet, id));
}

// Car items go straight to the picker and return, so the switch on commands below never sees them.
// Message 130 asks for an item's state and 129 for a car's sprite, both answered through pData;
// 131 carries commands.
void TrainingCarMessageHandler(unsigned short message, unsigned short item, unsigned short* pData) {
    CTrainingGameCarSelect* pState = Current();
    if (!pState || !pState->m_pCarSelector) return;
    CCarSelectUI& picker = *pState->m_pCarSelector;
    const int slot = TrainingCarSlotOfItem(item);
    if (slot >= 0) {
        if (message == 130) picker.CheckCarAvailable(slot, pData);
        else if (message == 129) picker.SetCarSpriteData(slot, pData);
        return;
    }
    if (message == 130 && item >= 131 && item <= 133) {
        if (!pData) return;
        pData[0] = 0xFFFC;
        const bool bDeciding = picker.SelectMode == CSUI_DECIDING;
        // While selecting, items 131, 132 and 133 answer 1, 2 and 1; while deciding they answer 1,
        // 1 and 0.
        pData[2] = item == 131 ? 1 : item == 132 ? (bDeciding ? 1 : 2) : (bDeciding ? 0 : 1);
        return;
    }
    if (message == 131) {
        switch (item) {
        case 95:
        case 96:
            // Item 96 passes true and item 95 false, for the two directions. The sound plays only
            // if the picker reports a move.
            if (picker.CarSelectionMove(item == 96)) PlaySound(IDS_FE_SELECT);
            break;
        case 132:
            if (picker.GetSelectedCar() < 0) {
                PlaySound(IDS_FE_CANCEL);
            } else {
                PlaySound(IDS_FE_OK);
                picker.SetMode(CSUI_DECIDING);
            }
            break;
        case 133:
            picker.SetMode(CSUI_SELECTING);
            PlaySound(IDS_FE_CANCEL);
            bDontDropBack = true;
            break;
        case 74:
            // Only a car the career holds can be driven.
            if (picker.GetSelectedCar() < 0) {
                PlaySound(IDS_FE_CANCEL);
                break;
            }
            PlaySound(IDS_FE_OK);
            hw::trace::Report("CTrainingGameCarSelect: vehicle %d picked, the test starts again with it\n", picker.GetSelectedCar());
            // m_bCancel stays false here, so OnFinish returns the picker's car.
            g_bRemoveGameState = 1;
            break;
        case 37:
            // Backs out of the screen only from selecting; in deciding mode this command just
            // clears the flag.
            if (picker.SelectMode == CSUI_SELECTING) Cancel(pState);
            bDontDropBack = false;
            break;
        case 75:
            // Restores the remembered car but, unlike Cancel, leaves m_bCancel false, so OnFinish
            // returns the picker's car as long as it reports one.
            picker.SetSelectedCar(pState->m_vehicleStore);
            g_bRemoveGameState = 1;
            break;
        default: break;
        }
        return;
    }
    if (message == 132) {
        // The flag swallows one such message after a step back; the next one, if still selecting,
        // cancels.
        if (picker.SelectMode == CSUI_SELECTING && !bDontDropBack) Cancel(pState);
        bDontDropBack = false;
    }
}

CTrainingGameCarSelect::~CTrainingGameCarSelect() = default;

DWORD CTrainingGameCarSelect::OnInitialise(void*, DWORD) {
    if (gs_pXAVStr) gs_pXAVStr->stop();
    // The message handler drops everything while the state has no picker, so it is attached before
    // the menu that sends the messages is built.
    m_pCarSelector = &carSelector;
    m_pMenu = InitaliseTrainingCarSelectMenu(TRAINING_CAR_PROJECT, m_pSpriteTSC);
    if (m_pMenu) {
        char label[] = "CARS";
        m_pMenu->SetScreen(label, true, false, false);
        m_pMenu->SetPadValues(MENU_SELECT, MENU_CANCEL, MENU_PREVIOUS, MENU_NEXT, MENU_UP, MENU_DOWN, 0x8000);
    }
    m_vehicleStore = GetTrainingGameCar();
    m_pCarSelector->Init(CAR_X, CAR_Y);
    m_pCarSelector->SetSelectedCar(m_vehicleStore);
    m_bCancel = false;
    bDontDropBack = false;
    // The press that opened the screen must not also choose in it.
    CInput* pInput = GetInput();
    if (pInput && pInput->IsPresent(PST_PAD1)) GetMenuInput(PST_PAD1);
    return 1;
}

void CTrainingGameCarSelect::OnUpdate() {
    CInput* pInput = GetInput();
    UpdateWithInput(pInput && pInput->IsPresent(PST_PAD1) ? GetMenuInput(PST_PAD1) : 0x8000);
}

void CTrainingGameCarSelect::UpdateWithInput(unsigned pad) {
    if (m_pMenu) {
        static const int kSounds[5] = {-1, IDS_FE_SELECT, IDS_FE_OK, IDS_FE_CANCEL, IDS_FE_ERROR};
        const int result = m_pMenu->HandleUserInput(pad);
        // The menu's result indexes the sound table; 0 and values outside 1 to 4 stay silent, so
        // the -1 entry is never played.
        if (result >= 1 && result <= 4) PlaySound(kSounds[result]);
    } else {
        // Without its project the screen cannot be answered: the choice is cancelled.
        m_bCancel = true;
        g_bRemoveGameState = 1;
    }
    if (m_pCarSelector) m_pCarSelector->Update();
}

void CTrainingGameCarSelect::OnRender3D(CBasicRenderer* pRenderer) { g_pSystem->m_GameWorld.OnRender3D(pRenderer); }

void CTrainingGameCarSelect::OnRender2D(CBasicRenderer*) {
    if (m_pMenu) m_pMenu->DrawScene();
}

DWORD CTrainingGameCarSelect::OnFinish() {
    const int car = m_pCarSelector ? m_pCarSelector->GetSelectedCar() : -1;
    // The menu goes before the sprite set it draws from, and the renderer lets go of the set
    // before its memory is freed. Clearing the static pointer then makes the draw routine do
    // nothing.
    if (m_pMenu) DeleteFEInterface(m_pMenu);
    m_pMenu = nullptr;
    releaseTscFromRenderer(m_pSpriteTSC);
    if (m_pSpriteTSC) HeapFree(m_pSpriteTSC, __LINE__, "CTrainingGameCarSelect::m_pSpriteTSC");
    m_pSpriteTSC = nullptr;
    // A cancel outranks the picker's car: with car 7 selected the result is 7, or
    // CAR_SELECT_CANCELLED if m_bCancel is set.
    if (m_bCancel || car < 0) return CAR_SELECT_CANCELLED;
    return static_cast<DWORD>(car);
}
