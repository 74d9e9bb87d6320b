/*
 * Runs the main menus from start to exit. OnInitialise loads the menu project and the two music
 * banks, UpdateWithInput hands each frame's pad word to the library, and the library calls back
 * into FE_MessageHandler: 128 asks for an item's text, 130 for its state, and 131 carries out its
 * command. The callback and the option hooks carry no object, so they find the state through
 * g_pCurrentState. A command that leaves the menus sets exitReason and g_bRemoveGameState;
 * OnFinish then takes the setup down and returns that reason.
 */
#include "Frontend/FEViewerState.h"

#include <cstring>
#include <strings.h>

#include "Frontend/FECareerServices.h"
#include "Frontend/FEArenaTables.h"
#include "Frontend/FECommands.h"
#include "Frontend/FEMemCardData.h"
#include "Frontend/FENotice.h"
#include "Frontend/FEOptions.h"
#include "Frontend/FEReply.h"
#include "Frontend/FEStateLinks.h"
#include "Frontend/UserOptions.h"
#include "Game/Career.h"
#include "Game/SaveGameFiles.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "SoundObj/SoundLoader.h"
#include "SoundObj/SoundObj.h"
#include "System/Input.h"
#include "System/System.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "xavstr/ee/XAVStr.h"

IMPLEMENT_GAMESTATE(CFEViewerState)

namespace {

// The library calls back with no object: the answers go to the state on top, and only when that
// is the front end.
CFEViewerState* CurrentFrontend() {
    // The ID is compared before the cast, so a call that arrives while another state is on top
    // gets null instead of a wrongly typed pointer.
    if (!g_pCurrentState || g_pCurrentState->GetStateID() != CFEViewerState::STATE_ID) return nullptr;
    return static_cast<CFEViewerState*>(g_pCurrentState);
}

// Turns the result of HandleUserInput into a sound. The two numberings differ (result 1 is sound
// 3, result 3 is sound 0), so the result cannot be used as the sound ID; other results are silent.
void PlayResultSound(int iResult) {
    switch (iResult) {
    case 1: PlaySound(IDS_FE_SELECT); break;
    case 2: PlaySound(IDS_FE_OK); break;
    case 3: PlaySound(IDS_FE_CANCEL); break;
    case 4: PlaySound(IDS_FE_ERROR); break;
    default: break;
    }
}

// Stores the offset in the options before ShowScreenOffset runs. MoveScreenPosition still passes
// the offset to the library itself.
void SetScreenOffsetOption(int x, int y) {
    userOptions.m_ScreenXOffset = x;
    userOptions.m_ScreenYOffset = y;
    ShowScreenOffset();
}

// While the front end runs, the options reach its music voices and its picture position.
void HookMusicVolume(float fVolume) {
    if (CFEViewerState* pState = CurrentFrontend()) pState->SetFEMusicVolume(fVolume);
}
void HookScreenOffset(int x, int y) {
    CFEViewerState* pState = CurrentFrontend();
    if (pState && pState->GetInterface()) pState->GetInterface()->SetScreenOffset(x, y);
}

// Writes words 0 and 2 and leaves word 1 alone, so the buffer needs at least three words. A null
// buffer is accepted and gets no reply.
void ReplyState(unsigned short* pData, unsigned short uState) {
    if (!pData) return;
    pData[0] = 0xFFFC;
    pData[2] = uState;
}

} // namespace

// ---- Life cycle ------------------------------------------------------------------------------

CFEViewerState::~CFEViewerState() = default;

DWORD CFEViewerState::OnInitialise(void*, DWORD) {
    // Holds the driver (and its block files) over the whole start.
    SoundLoader<BLK_FILE_COMMON> loader;
    setWobblyTextFlag(false);
    if (g_pSystem) g_pSystem->UnloadWorld();
    SoundObjBase::list_purge();
    idleTimer = 0;
    // Cleared ahead of the early return below, so that a failed start leaves null pointers, which
    // SetFEMusicVolume and OnFinish accept.
    m_musicLeft = m_musicRight = nullptr;
    m_bNewGameRequested = false;
    m_eMemcardRequest = FE_MC_REQ_NONE;
    m_memcardReqTimer = 0;
    m_memcardMode = FE_MC_MODE_NOT_ACTIVE;
    m_memcardStatus = FE_MC_STATE_NO_ACTION;
    m_nameEntryFail = NE_FAIL_NONE;
    m_bIsCardPresent = m_bConfigPresent = false;
    LEVEL_ID = 0;
    myPad = 0;
    m_loadIndex = 0;
    std::memset(m_kestravaToLoad, 0, sizeof m_kestravaToLoad);
    pFEInterface = nullptr;

    m_bCardInfoRead = false;
    ReadCareerListing();

    m_xavcb = nullptr;
    if (gs_pXAVStr) {
        gs_pXAVStr->video(false);
        // The returned value is kept because OnFinish hands it back to set_vstate_cback; until
        // then the null callback stands.
        m_xavcb = reinterpret_cast<void*>(gs_pXAVStr->set_vstate_cback(nullptr));
    }
    CSystem::clear_videostate_changed();
    setRenderingGame(false);

    // A project that does not load whole stops the run from the library, naming the file; the
    // state stays meanwhile, so the hub does not start another front end in its place.
    static const char kProject[] = "FRONTEND\\MAINFE\\REZADE.FEP";
    pFEInterface = CreateFEInterface();
    // Leaves before the banks, hooks and music are set up. UpdateWithInput and OnFinish test
    // pFEInterface, so they can still run after this.
    if (!pFEInterface) return 0;

    loader.snd()->bank_load(IDB_FRONTEND_MUSIC_L, BLK_FILE_COMMON, OFFB_FEND_MUSIC_LEFT, nullptr, nullptr);
    loader.snd()->bank_load(IDB_FRONTEND_MUSIC_R, BLK_FILE_COMMON, OFFB_FEND_MUSIC_RIGHT, nullptr, nullptr);

    // The library gets a writable copy of the const path; sizeof counts the closing NUL, so the
    // copy is terminated. It lasts only until this function returns.
    char acProject[sizeof kProject];
    std::memcpy(acProject, kProject, sizeof kProject);
    pFEInterface->Initalise(acProject, &FE_MessageHandler, nullptr, 640, 512, 0);
    pFEInterface->SetPadValues(MENU_SELECT, MENU_CANCEL, MENU_PREVIOUS, MENU_NEXT, MENU_UP, MENU_DOWN, NO_PAD);
    // What the state that ran before could not do is said first.
    if (const char* pszNotice = FrontendNoticeScreen(TakeFrontendNotice())) ShowScreen(pszNotice, true, false, true);

    SoundBusVolume()(2, 0.0f);

    // The music objects do not exist yet, so a volume hook called by the option calls below
    // changes nothing; the constructors take the volume afterwards.
    g_FEOptionsHooks = {&HookMusicVolume, &HookScreenOffset};
    ResetDefaultUserOptions();
    SetUserOptions();
    ApplyPlayerCameraOption();

    // Read after the options have been applied, so both voices start at the volume those calls
    // left.
    const float fMusic = GetMusicVolume();
    m_musicLeft = new FEMusicSound(IDB_FRONTEND_MUSIC_L, 0, SF_LEFTONLY, fMusic);
    m_musicRight = new FEMusicSound(IDB_FRONTEND_MUSIC_R, 0, SF_RIGHTONLY, fMusic);
    return 1;
}

void CFEViewerState::OnUpdate() {
    CInput* pInput = GetInput();
    // A missing pad gives NO_PAD, which is not zero, so code that looks for a button press must
    // exclude it by name.
    unsigned int uPad = pInput && pInput->IsPresent(PST_PAD1) ? GetMenuInput(PST_PAD1) : NO_PAD;
    UpdateWithInput(uPad);
}

// One frame in a fixed order: idle count, input masking, card request, menu input, drawing. Either
// of the first exits skips the menus for that frame.
void CFEViewerState::UpdateWithInput(unsigned int uPad) {
    const char* pszLabel = pFEInterface ? pFEInterface->GetScreenLabel() : nullptr;
    // Only the first four letters count, in either case. A missing label resets the timer as
    // another screen does.
    if (pszLabel && strncasecmp(pszLabel, "MAIN", 4) == 0) ++idleTimer;
    else idleTimer = 0;
    // Tested before the pad word is looked at, so a press on the frame that brings the count to
    // 1,500 comes too late to stop the exit.
    if (idleTimer >= IDLE_FRAMES) {
        exitReason = FE_EXIT_PLAY_DEMO_MOVIE;
        g_bRemoveGameState = 1;
        return;
    }

    myPad = 0;
    // A pad word (not "no pad") that is not empty is the player's: the menus are not idle.
    if (uPad != NO_PAD && uPad != 0) idleTimer = 0;
    // Cancel is removed while a card request counts down, so the menus cannot back out of its
    // waiting screen. The idle test comes first, so the press still counts as activity.
    if ((uPad & MENU_CANCEL) && m_memcardReqTimer != 0) uPad &= ~static_cast<unsigned int>(MENU_CANCEL);
    // Tested after the mask: a cancel press that was just removed, with nothing else held, leaves
    // the refusal reason standing.
    if (uPad != 0) m_nameEntryFail = NE_FAIL_NONE;

    // The card requests run before the menus see the frame's input.
    UpdateMemoryCard();
    // The card request may have ended the state, and then the menus neither take input nor draw.
    if (g_bRemoveGameState) return;

    // Only the start button alone is hidden from the menus: 0x100 becomes 0, while 0x100 together
    // with another bit passes through whole.
    if (pFEInterface) PlayResultSound(pFEInterface->HandleUserInput(uPad == START_ONLY ? 0 : uPad));
    DrawFrontend();

    if (bResetDefaultOptions) {
        ResetDefaultUserOptions();
        SetMusicVolume(0.0f);
        SetVoiceVolume(0.0f);
        // Sets the effects volume to its current value, so it keeps the level left by the reset
        // while music and voice go to zero.
        SetEffectsVolume(GetEffectsVolume());
        bResetDefaultOptions = 0;
        // This global is a separate copy of the option, so it has to be refreshed after the reset.
        bChaseCameraAutoReverse = userOptions.m_bChaseCameraAutoReverse;
    }
    // Updated last, so while the menus run, a newly chosen film can still be told from the one of
    // the frame before.
    lastFilmoLevel = filmoLevel;
}

DWORD CFEViewerState::OnFinish() {
    // Unhooked first, so that a later option change cannot reach the sounds and interface deleted
    // below.
    g_FEOptionsHooks = {nullptr, nullptr};
    {
        // The inner block ends hold's lifetime before detach is created. The sounds are deleted
        // here, ahead of the clearing of their banks; deleting a null one does nothing.
        SoundHack hold;
        delete m_musicLeft;
        delete m_musicRight;
        m_musicLeft = m_musicRight = nullptr;
    }

    SoundFrameUpdate detach;
    detach(0);
    detach.snd()->bank_clear(IDB_FRONTEND_MUSIC_L);
    detach.snd()->bank_clear(IDB_FRONTEND_MUSIC_R);

    if (pFEInterface) {
        for (int i = 0; i < 2; ++i) {
            pFEInterface->BeginScene();
            pFEInterface->EndScene();
        }
        DeleteFEInterface(pFEInterface);
        // With the pointer null, DrawFrontend and the screen offset hook return early instead of
        // using the deleted interface.
        pFEInterface = nullptr;
    }
    if (g_pSystem) {
        g_pSystem->SetCamera(0);
        g_pSystem->ReInitFont();
    }
    int x = 0, y = 0;
    GetScreenOffset(x, y);
    // The game's picture position is the option's offset plus a fixed base: an offset of 0, 0
    // gives 16, 22.
    setScreenOffsets(x + 16, y + 22);

    if (gs_pXAVStr) {
        gs_pXAVStr->set_vstate_cback(reinterpret_cast<XAVStr::VideoStateCback>(m_xavcb));
        setRenderingGame(true);
        gs_pXAVStr->stop();
        gs_pXAVStr->video(false);
    } else {
        setRenderingGame(true);
    }
    // The career hub copies the typed name: it must not end on the blinking letter.
    flashValue = 16;
    // OnInitialise does not assign exitReason, so any new way out of the menus must set it before
    // ending the state, or an earlier value is returned.
    return static_cast<DWORD>(exitReason);
}

void CFEViewerState::SetFEMusicVolume(float fVolume) {
    // Each voice is tested by itself because both are null until the end of OnInitialise and again
    // after OnFinish. They take the same volume, so left and right stay level.
    if (m_musicLeft) m_musicLeft->SetVolume(fVolume);
    if (m_musicRight) m_musicRight->SetVolume(fVolume);
}

void CFEViewerState::ShowScreen(const char* pszLabel, bool bClearStack, bool bPushCurrent, bool bResetButtons) {
    if (!pFEInterface) return;
    // Room for four letters and a NUL. strncpy adds no NUL when the label has four or more
    // letters, so it is written by hand; a longer label is cut. The label must not be null.
    char acLabel[5];
    std::strncpy(acLabel, pszLabel, 4);
    acLabel[4] = '\0';
    pFEInterface->SetScreen(acLabel, bClearStack, bPushCurrent, bResetButtons);
}

// ---- Module functions ------------------------------------------------------------------------

void DrawFrontend() {
    // Looks the state up afresh, so it can be called without an object and draws nothing unless
    // the front end is on top.
    CFEViewerState* pState = CurrentFrontend();
    IFrontend* pFE = pState ? pState->GetInterface() : nullptr;
    if (!pFE) return;
    pFE->BeginScene();
    pFE->DrawScene();
    pFE->EndScene();
}

// Unlike CurrentFrontend this does not compare the state ID, so callers must already know that the
// front end is on top.
CFEViewerState* GetFrontendState() { return static_cast<CFEViewerState*>(g_pCurrentState); }

int PlayStunt(int iFilm, int iStunt) {
    // The table lookup comes first, so a bad pair returns 0 with nothing changed. The lock is not
    // tested here; HandleMenuItem asks for it before calling.
    if (!SetFilmStunt(iFilm, iStunt)) return 0;
    exitReason = FE_EXIT_PLAY_GAME;
    SetRecordReplayMode(1);
    g_bRemoveGameState = 1;
    return 1;
}

void UnlockGame() {
    // The global flag drops along with the career's own locks, because IsGameLocked reads the flag
    // and not the career.
    gs_bGameLocked = 0;
    Career.CheatUnlockAllCars();
    Career.CheatUnlockAllToys();
    SaveGameFiles.CheatUnlockAllTrainingGames();
}

void StartScreenCentre() {
    CFEViewerState* pState = CurrentFrontend();
    if (pState && pState->GetInterface()) {
        int x = 0, y = 0;
        pState->GetInterface()->GetScreenOffset(&x, &y);
        // The library's present offset goes into the options before SetDefaultUserOptions runs;
        // CancelScreenCentre goes back by way of ResetDefaultUserOptions.
        SetScreenOffsetOption(x, y);
    }
    SetDefaultUserOptions();
}

void CancelScreenCentre() {
    ResetDefaultUserOptions();
    ShowScreenOffset();
    int x = 0, y = 0;
    // Read back after the reset, so the library is given the same offset that the options now
    // hold.
    GetScreenOffset(x, y);
    CFEViewerState* pState = CurrentFrontend();
    if (pState && pState->GetInterface()) pState->GetInterface()->SetScreenOffset(x, y);
}

void MoveScreenPosition(int dx, int dy) {
    int x = 0, y = 0;
    GetScreenOffset(x, y);
    x += dx;
    y += dy;
    // A move past a limit is refused whole, not clamped. In steps of 12 from 0, x reaches 240 on
    // the right and -144 on the left, since 252 and -156 fall outside.
    if (x < -155 || x > 243 || y < -41 || y > 67) {
        PlaySound(IDS_FE_CANCEL);
        return;
    }
    SetScreenOffsetOption(x, y);
    CFEViewerState* pState = CurrentFrontend();
    if (pState && pState->GetInterface()) pState->GetInterface()->SetScreenOffset(x, y);
    PlaySound(IDS_FE_SELECT);
}

// ---- The library's callback ------------------------------------------------------------------

namespace {

// The line of a card file list that says what the list lacks (FECommands.h), or 0 when the list
// has files: a replay list needs a career first, then a card, then the files themselves.
unsigned short MissingFromFileList(CFEViewerState* pState) {
    // The first thing lacking wins: in replay mode without a career the answer is the career line,
    // even when the card is missing too.
    if (pState->m_memcardMode == FE_MC_MODE_LOAD_REPLAY && !felink::IsCareerValid()) return FEI_CARD_INFO_NO_CAREER;
    if (!pState->m_bIsCardPresent) return FEI_CARD_INFO_NO_CARD;
    // Only slot 0 is looked at, so the list must be filled from the front. The name is read
    // without a null test, so an empty slot has to be an empty string.
    if (!*pState->GetCardFilename(0)) return FEI_CARD_INFO_NO_FILES;
    return 0;
}

// Items from 10 up: the card and name-entry services and the career stunts.
void HandleMenuItem(CFEViewerState* pState, unsigned short message, unsigned short id, unsigned short* pData) {
    // The first service to accept the item ends the chain, so an ID claimed by one of them does
    // not reach the later ones or the tests below.
    if (HandleCareerServiceItem(message, id, pData) || HandleTrainingItem(message, id, pData) ||
        HandleArenaTableItem(message, id, pData) || HandleOptionsItem(message, id, pData))
        return;
    if (message == 128) {
        const char* pszText = nullptr;
        if (id == FEI_TEXT_PLAYER_NAME) pszText = GetPlayerName();
        else if (id == FEI_TEXT_NAME_ENTRY_INFO) pszText = GetNameEntryInfo();
        else if (id >= FEI_TEXT_CARD_FILE_0 && id <= FEI_TEXT_CARD_FILE_LAST)
            pszText = pState->GetCardFilename(id - FEI_TEXT_CARD_FILE_0);
        else if (id == FEI_TEXT_SCORE_PERCENTAGE) pszText = GetCareerScorePercentage();
        // With no text or no buffer, nothing is written and the library's data stays as it came.
        if (pszText && pData) ConstructFEReturnData(pszText, pData);
        return;
    }
    if (message == 130 && id >= FEI_ACCEPT_FILE_0 && id <= FEI_ACCEPT_FILE_LAST) {
        // A slot past the listing is disabled (no blank file to choose), and so is every slot of a
        // replay list before a career is loaded.
        const bool bOpen = *pState->GetCardFilename(id - FEI_ACCEPT_FILE_0) && MissingFromFileList(pState) != FEI_CARD_INFO_NO_CAREER;
        ReplyState(pData, bOpen ? 4 : 2);
        return;
    }
    if (message == 130 && id >= FEI_CARD_INFO_NO_CARD && id <= FEI_CARD_INFO_NO_FILES) {
        // The line that names what is lacking gets 0 and the others 1. When files are present the
        // function returns 0, which matches no ID here, so each line gets 1.
        ReplyState(pData, MissingFromFileList(pState) == id ? 0 : 1);
        return;
    }
    if (id >= FEI_CAREER_STUNT_0 && id <= FEI_CAREER_STUNT_LAST) {
        // Each film owns eight IDs in a row: an offset of 17 is film 2, stunt 1. Films have fewer
        // than eight stunts, so PlayStunt still checks the pair.
        const int film = (id - FEI_CAREER_STUNT_0) / 8, stunt = (id - FEI_CAREER_STUNT_0) % 8;
        if (message == 130) GetCareerStuntLockStatus(film, stunt, pData);
        else if (message == 131 && GetCareerStuntLockStatus(film, stunt, nullptr) == 4) PlayStunt(film, stunt);
        return;
    }
    if (message != 131) return;
    switch (id) {
    case FEI_LOAD_CAREER_MODE: pState->SetLoadCareerMode(); break;
    case FEI_CONFIG_LOAD_MODE: pState->SetConfigLoadMode(); break;
    case FEI_CONFIG_LOAD: pState->RequestConfigLoad(); break;
    case FEI_CONFIG_SAVE_MODE: pState->SetConfigSaveMode(); break;
    case FEI_CONFIG_SAVE: pState->RequestConfigSave(); break;
    case FEI_LOAD_REPLAY_MODE: pState->SetLoadReplayMode(); break;
    case FEI_LEAVE_CARD_MODE: pState->LeaveMemcardMode(); break;
    case FEI_OVERWRITE_CAREER: pState->RequestOverwriteCareer(); break;
    case FEI_FORMAT_CARD: pState->RequestFormat(); break;
    case FEI_RETRY_NEW_CAREER: pState->SetNewCareerMode(); break;
    case FEI_NAME_SETUP: SetupNameEntry(); break;
    case FEI_NAME_NEXT_LETTER: NextNameLetter(); break;
    case FEI_NAME_PREV_LETTER: PrevNameLetter(); break;
    case FEI_NAME_ADD: AddToPlayerName(); break;
    case FEI_NAME_TRIM: TrimFromPlayerName(); break;
    case FEI_NAME_ACCEPT: AcceptNameEntry(); break;
    case FEI_NAME_CANCEL: CancelNameEntry(); break;
    case FEI_PLAY_TRAILER: PlayTrailer(); break;
    case FEI_STUNT_ARENA:
        exitReason = FE_EXIT_NEW_ARENA;
        g_bRemoveGameState = 1;
        break;
    default:
        // The file slots are a range of IDs, so they are tested here and passed on as an index
        // from 0.
        if (id >= FEI_ACCEPT_FILE_0 && id <= FEI_ACCEPT_FILE_LAST) pState->HandleMemCardAccept(id - FEI_ACCEPT_FILE_0);
        break;
    }
}

} // namespace

// Entry point for the library's calls. IDs from 10 up go to HandleMenuItem with any message; below
// 10 only 130 and 131 are taken.
void FE_MessageHandler(unsigned short message, unsigned short id, unsigned short* data) {
    CFEViewerState* pState = CurrentFrontend();
    if (!pState) return;
    if (id >= 10) {
        HandleMenuItem(pState, message, id, data);
        return;
    }
    if (message != 130 && message != 131) return;
    // Item 3 is reported as disabled here and has no case in the switch below.
    if (message == 130 && id == 3) {
        ReplyState(data, 2);
        return;
    }
    switch (id) {
    case 0:
        exitReason = FE_EXIT_PLAY_DEMO_MOVIE;
        g_bRemoveGameState = 1;
        break;
    // Film 1, stunt 0 of the launcher table is level 2, mission 0.
    case 1: PlayStunt(1, 0); break;
    case 4: StartScreenCentre(); break;
    case 5: CancelScreenCentre(); break;
    case 6: MoveScreenPosition(-12, 0); break;
    case 7: MoveScreenPosition(12, 0); break;
    case 8: MoveScreenPosition(0, -12); break;
    case 9: MoveScreenPosition(0, 12); break;
    default: break;
    }
}
