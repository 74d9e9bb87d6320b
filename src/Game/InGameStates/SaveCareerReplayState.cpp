/*
 * Runs the memory card browser that saves, overwrites, deletes and loads replays and arena
 * layouts, on menus borrowed from the play or the arena editor. The menu library calls a static
 * handler for item states, texts and presses; the handler finds the running state object and
 * passes the call on. Presses move through slot selection and name entry to a request, which shows
 * a working screen and starts a countdown. UpdateWithInput runs the matching card operation when
 * the countdown reaches its mark, then reads the card again. Selection mode and info message are
 * set through pending copies that take effect at the start of the next update.
 */
#include "Game/InGameStates/SaveCareerReplayState.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Frontend/FECommands.h"
#include "Frontend/FEMemCardData.h"
#include "Frontend/FEReply.h"
#include "Frontend/FEViewerState.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/ArenaSavers.h"
#include "Game/Career.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/Savers.h"
#include "System/Input.h"
#include "System/SystemUtilities.h"
#include "System/System.h"
#include "System/language/LocalText.h"
#include "felib/Source/IFrontend.h"
#include "xavstr/ee/XAVStr.h"

IMPLEMENT_GAMESTATE(CSaveCareerReplayState)

namespace {

// Counted in calls of GetUserSaveName, which increments before it tests. Starting from 12, the
// first call gives 13 and shows the letter at once; it stays for counts 13 to 24 (12 calls) and is
// hidden for 0 to 12 (13 calls).
constexpr unsigned char kBlinkStart = 12, kBlinkShowFrom = 13, kBlinkPeriod = 25;
// Passed in place of a film number when career replays are listed or checked for damage; creating
// and overwriting pass the current film instead.
constexpr int kFilmOfAllReplays = 255;

// The seven text ids of each information block's lines (the seventh always 0).
const ELocalTextId m_saveCareerReplayInfoMessageId[CSaveCareerReplayState::INFO_END][7] = {
    {T_EMPTY, T_EMPTY, T_EMPTY, T_EMPTY, T_EMPTY, T_EMPTY, T_EMPTY},
    {T_Select_file_to_overwrite1, T_Select_file_to_overwrite2, T_Select_file_to_overwrite3, T_Select_file_to_overwrite4,
     T_Select_file_to_overwrite5, T_Select_file_to_overwrite6, T_EMPTY},
    {T_Insufficient_space_on_memory_card1, T_Insufficient_space_on_memory_card2, T_Insufficient_space_on_memory_card3,
     T_Insufficient_space_on_memory_card4, T_Insufficient_space_on_memory_card5, T_Insufficient_space_on_memory_card6, T_EMPTY},
    {T_Incorrect_memory_card1, T_Incorrect_memory_card2, T_Incorrect_memory_card3, T_Incorrect_memory_card4,
     T_Incorrect_memory_card5, T_Incorrect_memory_card6, T_EMPTY},
    {T_Select_file_to_delete1, T_Select_file_to_delete2, T_Select_file_to_delete3, T_Select_file_to_delete4,
     T_Select_file_to_delete5, T_Select_file_to_delete6, T_EMPTY},
    {T_There_is_no_memory_card1, T_There_is_no_memory_card2, T_There_is_no_memory_card3, T_There_is_no_memory_card4,
     T_There_is_no_memory_card5, T_There_is_no_memory_card6, T_EMPTY},
    {T_Select_file_to_load1, T_Select_file_to_load2, T_Select_file_to_load3, T_Select_file_to_load4, T_Select_file_to_load5,
     T_Select_file_to_load6, T_EMPTY},
    {T_The_memory_card_is_unformatted1, T_The_memory_card_is_unformatted2, T_The_memory_card_is_unformatted3,
     T_The_memory_card_is_unformatted4, T_The_memory_card_is_unformatted5, T_The_memory_card_is_unformatted6, T_EMPTY},
};

// State replies: 4 for an item the player may choose, 2 for a disabled one.
constexpr int kAvailable = 4, kDisabled = 2;

// Fills words 0 and 2 of the library's reply and leaves word 1 as it was. A null buffer is
// ignored.
void ReplyState(unsigned short* pData, int value) {
    if (!pData) return;
    pData[0] = FE_RETURN_STATE;
    pData[2] = static_cast<unsigned short>(value);
}

// Cuts text that is too long and still terminates it; a null source becomes an empty string.
void Copy(char* pOut, size_t size, const char* pszIn) { std::snprintf(pOut, size, "%s", pszIn ? pszIn : ""); }

// The mission number is fetched because the call requires it, then dropped. Without a system
// object the film is 0.
int CurrentFilm() {
    int mission = 0;
    return g_pSystem ? g_pSystem->GetFilmAndMissionNum(mission) : 0;
}

} // namespace

CSaveCareerReplayState::~CSaveCareerReplayState() = default;

// Gives null unless the state now running has this class's id, which is what makes the static_cast
// valid. The message handler has no object of its own and relies on this.
CSaveCareerReplayState* CSaveCareerReplayState::GetCurrentState() {
    return g_pCurrentState && g_pCurrentState->GetStateID() == STATE_ID ? static_cast<CSaveCareerReplayState*>(g_pCurrentState)
                                                                         : nullptr;
}

// ---- Life cycle ------------------------------------------------------------------------------

DWORD CSaveCareerReplayState::OnInitialise(void*, DWORD dwMode) {
    if (gs_pXAVStr) gs_pXAVStr->stop();
    m_bLoadOk = false;
    // dwMode is unsigned, so one upper bound is enough as long as MODE_LOAD_ARENA_REPLAY stays the
    // last mode. A mode added after it would be refused here.
    if (dwMode > MODE_LOAD_ARENA_REPLAY) {
        std::printf("CSaveCareerReplayState: no mode %lu\n", static_cast<unsigned long>(dwMode));
        return 0;
    }
    m_modeOfOperation = static_cast<eModeOfOperation>(dwMode);
    // The modes of a play borrow the play's menus; the arena's modes its editor's.
    const bool bPlay = m_modeOfOperation == MODE_SAVE_CAREER_REPLAY || m_modeOfOperation == MODE_SAVE_TRAINING_GAME_REPLAY;
    m_pFEInterface = bPlay ? CBasicGameState::m_pFrontendInterface : CArenaEditState::m_piSaveLoadMenus;
    if (!m_pFEInterface) {
        std::printf("CSaveCareerReplayState: no menus to show mode %d on\n", m_modeOfOperation);
        return 0;
    }
    // The label has to be taken before ShowMainScreen replaces the screen, since OnFinish returns
    // to it. At most four characters go into the zeroed buffer; with no label it stays empty and
    // OnFinish then sets no screen.
    const char* pszLabel = m_pFEInterface->GetScreenLabel();
    std::memset(m_dropbackLabel, 0, sizeof m_dropbackLabel);
    if (pszLabel) std::memcpy(m_dropbackLabel, pszLabel, strnlen(pszLabel, 4));
    ShowMainScreen();
    // The menus belong to another state, so its handler is kept and given back in OnFinish.
    m_oldMessageHandler = m_pFEInterface->SetMessageHandler(&SaveCareerReplayMessageHandler);
    m_nameEntryFailReason = NE_FAIL_NONE;
    m_bEnteringName = false;
    m_flashValue = 0;
    m_changeSelectionMode = m_selectionMode = SEL_NONE;
    m_requestReason = REQ_NOTHING;
    m_requestAction = 0;
    GetMemCardData();
    m_eChangeInfoMessage = m_eInfoMessage = INFO_NONE;
    return 1;
}

// The result is 1 only for an arena replay that was loaded. A loaded layout gives 0 like the save
// modes, so the state below can't tell from this value that a layout was read.
DWORD CSaveCareerReplayState::OnFinish() {
    if (!m_pFEInterface) return 0;
    // The old handler goes back first, so that it, and not this state's handler, is in place when
    // the former screen is set again.
    m_pFEInterface->SetMessageHandler(m_oldMessageHandler);
    if (m_dropbackLabel[0]) m_pFEInterface->SetScreen(m_dropbackLabel, true, false, false);
    return m_modeOfOperation == MODE_LOAD_ARENA_REPLAY && m_bLoadOk ? 1 : 0;
}

// Keeps the scene of the state below drawn behind the menus.
void CSaveCareerReplayState::OnRender3D(CBasicRenderer* pRenderer) {
    if (m_pPreviousState) m_pPreviousState->OnRender3D(pRenderer);
}

void CSaveCareerReplayState::OnRender2D(CBasicRenderer*) {
    if (m_pFEInterface) m_pFEInterface->DrawScene();
}

void CSaveCareerReplayState::OnUpdate() {
    CInput* pInput = GetInput();
    // With no pad connected the input is 0x8000, which UpdateWithInput treats as no press when it
    // decides whether to clear a name complaint.
    UpdateWithInput(pInput && pInput->IsPresent(PST_PAD1) ? GetMenuInput(PST_PAD1) : 0x8000);
}

void CSaveCareerReplayState::UpdateWithInput(unsigned pad) {
    // Handlers write the pending copies while the menus are being processed, and they are taken
    // over here one update later. A press that starts a selection therefore doesn't change how
    // slots answer for the rest of the same update.
    m_eInfoMessage = m_eChangeInfoMessage;
    m_selectionMode = m_changeSelectionMode;
    // Cleared before this update's input is handled, so a complaint raised further down stays
    // readable until a later update brings a press.
    if (pad != 0 && pad != 0x8000) m_nameEntryFailReason = NE_FAIL_NONE;
    if (g_IMemory) {
        g_IMemory->Poll();
        if (g_IMemory->HasDeviceChanged(false)) {
            // A question about a file, or a name for one, belongs to the card that was there.
            const char* pszLabel = m_pFEInterface->GetScreenLabel();
            // Only these screens are abandoned when the card changes. On others, such as SAVI
            // while a save is counting down, the screen and the request stay and just the listing
            // is refreshed.
            for (const char* pszAsking : {"NAME", "DELE", "SAPI", "LOPI", "FOCA", "OVER"}) {
                if (!pszLabel || std::strncmp(pszLabel, pszAsking, 4) != 0) continue;
                ShowMainScreen();
                // Both copies are set, because the take-over at the top of this update has already
                // happened and the old mode would otherwise still apply to the input handled
                // below.
                m_changeSelectionMode = m_selectionMode = SEL_NONE;
                m_requestReason = REQ_NOTHING;
                m_requestAction = 0;
                m_bEnteringName = false;
                break;
            }
            GetMemCardData();
        }
    }
    // The delay lets the working screen be drawn before the card operation holds up the frame. The
    // operation runs once, when the count hits REQUEST_RUN_AT; any remaining count runs out
    // without effect unless a new request restarts it.
    if (m_requestAction) {
        if (--m_requestAction == REQUEST_RUN_AT) {
            RunRequest();
            // The operation may have added or removed a file, so the listing, the free space and
            // the damage flags are out of date.
            GetMemCardData();
        }
    }
    // These two buttons edit the name directly and play their own sounds. If both are down,
    // removing wins.
    if (m_bEnteringName) {
        if (pad & MENU_RESERVED1) RemoveLetterFromSaveName();
        else if (pad & MENU_RESERVED2) AddLetterToSaveName(m_currentLetter);
    }
    static const int kSounds[5] = {-1, IDS_FE_SELECT, IDS_FE_OK, IDS_FE_CANCEL, IDS_FE_ERROR};
    const int result = m_pFEInterface->HandleUserInput(pad);
    // Results 1 to 4 index the sound table, and 0 or anything outside is silent. The flag is
    // tested after the menus ran, because name entry plays its own sounds and the same input may
    // just have started it.
    if (!m_bEnteringName && result >= 1 && result <= 4) PlaySound(kSounds[result]);
}

// ---- The card --------------------------------------------------------------------------------

bool CSaveCareerReplayState::CardPresent() const { return g_IMemory && g_IMemory->IsDevicePresent(); }
bool CSaveCareerReplayState::CardFormatted() const { return g_IMemory && g_IMemory->IsDeviceFormatted(); }

// Rebuilds what the browser knows about the card: files, damage flags, space needed and left, and
// whether the card belongs to this career. The mode picks the saver, and the default branch serves
// both arena replay modes. The space and name checks elsewhere work on these cached values, so
// they must be refreshed after anything that changes the card.
void CSaveCareerReplayState::GetMemCardData() {
    std::memset(fileListing, 0, sizeof fileListing);
    switch (m_modeOfOperation) {
    case MODE_SAVE_CAREER_REPLAY:
        m_numFiles = g_careerSaver.GetReplayListing(Career.PlayerName, static_cast<eFilms>(kFilmOfAllReplays), fileListing, MAX_FILES);
        m_iSpaceNeeded = g_careerSaver.CalcReplaySpace(Career.PlayerName);
        break;
    case MODE_SAVE_ARENA_LAYOUT:
    case MODE_LOAD_ARENA_LAYOUT:
        m_numFiles = g_arenaSaver.GetLayoutListing(fileListing, MAX_FILES);
        m_iSpaceNeeded = g_arenaSaver.CalcLayoutSpace();
        break;
    case MODE_SAVE_TRAINING_GAME_REPLAY:
        m_numFiles = g_trainingSaver.GetReplayListing(fileListing, MAX_FILES);
        m_iSpaceNeeded = g_trainingSaver.CalcReplaySpace();
        break;
    default:
        m_numFiles = g_arenaSaver.GetReplayListing(fileListing, MAX_FILES);
        m_iSpaceNeeded = g_arenaSaver.CalcReplaySpace();
        break;
    }
    // The career saver answers 1 without looking when the career's folder cannot be reached.
    if (m_numFiles < 0 || m_numFiles > MAX_FILES || (m_numFiles > 0 && !fileListing[0].filename[0])) m_numFiles = 0;
    // The names are later compared and copied as C strings, so each is terminated whatever the
    // saver wrote.
    for (MUEntry& e : fileListing) e.filename[sizeof e.filename - 1] = 0;
    // Looked up once here, so drawing a slot's name just reads a flag. Slots past the last file
    // are cleared, and the loop needs m_numFiles to be within range already.
    for (int i = 0; i < MAX_FILES; ++i) m_bDamaged[i] = i < m_numFiles && IsListedFileDamaged(fileListing[i].filename);
    // Held in bytes, as GetInfoText divides by 1024 for display: 200 free blocks of 1024 bytes
    // give 204800, shown as 200. Without a memory interface it is 0.
    m_iSpaceRemaining = g_IMemory ? g_IMemory->GetBlockSize() * g_IMemory->GetNumBlocksFree() : 0;
    // Only career replays are tied to a particular card; in the other modes this is true for
    // whatever card is in.
    m_correctCard = m_modeOfOperation != MODE_SAVE_CAREER_REPLAY || g_careerSaver.IsSameCareer(Career.PlayerName);
    // A stale message is dropped. The option checks set it again the next time the menus ask for
    // item states, if its cause remains.
    m_eChangeInfoMessage = m_eInfoMessage = INFO_NONE;
}

// ---- Screens and requests ----------------------------------------------------------------------

void CSaveCareerReplayState::ShowScreen(const char* pszLabel, bool bClearStack, bool bPushCurrent, bool bResetButtons) {
    char label[5];
    Copy(label, sizeof label, pszLabel);
    m_pFEInterface->SetScreen(label, bClearStack, bPushCurrent, bResetButtons);
}

// Clears the screen stack, so backing out can't return to a question about a file that is no
// longer relevant.
void CSaveCareerReplayState::ShowMainScreen() {
    if (IsLoadMode()) ShowScreen("LOAR", true, false, true);
    else ShowScreen("SARE", true, false, false);
}

// Does no card work itself. It shows the working screen and arms the countdown, and
// UpdateWithInput calls RunRequest later.
void CSaveCareerReplayState::BeginRequest(const char* pszLabel, bool bClearStack, bool bPushCurrent, bool bResetButtons,
                                          eRequestAction action) {
    ShowScreen(pszLabel, bClearStack, bPushCurrent, bResetButtons);
    m_requestReason = action;
    m_requestAction = REQUEST_FRAMES;
}

// Returns to no selection after an operation, whether it worked or not. m_saveName and
// m_StoredFile are kept, so the same request can be made again from a failure screen.
void CSaveCareerReplayState::EndRequest() {
    m_changeSelectionMode = m_selectionMode = SEL_NONE;
    m_requestReason = REQ_NOTHING;
}

// The common way out when a request can't go ahead. It drops selection and countdown, returns to
// the main screen and reads the card again; the option checks then supply the message that
// explains the refusal.
void CSaveCareerReplayState::RequestChecker() {
    ShowMainScreen();
    m_changeSelectionMode = m_selectionMode = SEL_NONE;
    m_requestReason = REQ_NOTHING;
    m_requestAction = 0;
    GetMemCardData();
}

// The order matters: an unformatted card leads to the offer to format, and must be caught before
// the space test, which would send the player back to the main screen. Free space exactly equal to
// the need is enough.
void CSaveCareerReplayState::RequestSave() {
    if ((m_modeOfOperation == MODE_SAVE_CAREER_REPLAY && !m_correctCard) || !CardPresent()) return RequestChecker();
    if (!CardFormatted()) return ShowScreen("FOCA", true, false, true);
    if (m_iSpaceRemaining < m_iSpaceNeeded) return RequestChecker();
    BeginRequest("SAVI", true, false, false, REQ_SAVE);
}

// Offers no formatting, unlike RequestSave, since a card without a format can't hold the file that
// is to be replaced.
void CSaveCareerReplayState::RequestOverwrite() {
    if (m_modeOfOperation == MODE_SAVE_CAREER_REPLAY && !m_correctCard) return RequestChecker();
    // The new file is saved before the old one goes: the card must hold both for a moment.
    if (!CardPresent() || !CardFormatted() || m_iSpaceRemaining < m_iSpaceNeeded) return RequestChecker();
    BeginRequest("OVSA", true, false, false, REQ_OVERWRITE);
}

// A negative slot repeats the last one chosen, which SRI_LOAD_AGAIN uses. The slot is checked
// against the present listing, as the card may have been read again in between. m_saveName
// receives the whole listed file name here, not a name typed by the player.
void CSaveCareerReplayState::RequestLoad(int slot) {
    if (slot < 0) slot = m_iLoadSlot;
    if (slot < 0 || slot >= m_numFiles) return RequestChecker();
    Copy(m_saveName, sizeof m_saveName, fileListing[slot].filename);
    m_iLoadSlot = slot;
    BeginRequest("LOAD", false, false, false, REQ_LOAD);
}

// The card is looked at again because it may have been swapped since the question was shown. One
// that is already formatted is left as it is and the save goes on, with a question first if the
// name is taken on that card.
void CSaveCareerReplayState::RequestFormat() {
    if (!CardPresent()) return RequestChecker();
    if (!CardFormatted()) return BeginRequest("FORM", true, false, false, REQ_FORMAT);
    char full[64];
    FullName(full);
    if (IsListed(full)) {
        ShowScreen("OVER", true, true, true);
        Copy(m_StoredFile, sizeof m_StoredFile, full);
        return;
    }
    RequestSave();
}

// The name is checked against the listing again. This also stops an empty slot, whose stored name
// is empty and so never counts as listed.
void CSaveCareerReplayState::RequestDelete() {
    if (!IsListed(m_StoredFile)) return RequestChecker();
    BeginRequest("DELS", true, false, true, REQ_DELETE);
}

// With no reason set, nothing runs. That is how a count left over after EndRequest or a refusal
// stays without effect.
void CSaveCareerReplayState::RunRequest() {
    switch (m_requestReason) {
    case REQ_SAVE: SaveFile(); break;
    case REQ_DELETE: DeleteFile(); break;
    case REQ_OVERWRITE: OverwriteFile(); break;
    case REQ_LOAD: LoadFile(); break;
    case REQ_FORMAT: FormatCard(); break;
    default: break;
    }
}

// ---- Operations --------------------------------------------------------------------------------

void CSaveCareerReplayState::SaveFile() {
    // Starts as an error, so a mode without a case here ends on the failure screen and not on the
    // success one.
    eMCStatus e = mcCardError;
    switch (m_modeOfOperation) {
    case MODE_SAVE_CAREER_REPLAY:
        e = g_careerSaver.CreateReplay(Career.PlayerName, static_cast<eFilms>(CurrentFilm()), m_saveName);
        break;
    case MODE_SAVE_ARENA_LAYOUT: e = g_arenaSaver.CreateLayout(m_saveName); break;
    case MODE_SAVE_ARENA_REPLAY: e = g_arenaSaver.CreateReplay(m_saveName); break;
    case MODE_SAVE_TRAINING_GAME_REPLAY: e = g_trainingSaver.CreateReplay(m_saveName); break;
    default: break;
    }
    if (e != mcOK) ShowScreen("RSFA", true, false, true);
    else ShowScreen("SAOK", true, false, false);
    EndRequest();
}

// m_saveName is the new name as typed, while m_StoredFile is the full name from the listing of the
// file to be replaced. FinishNameEntry lets both stand for the same file.
void CSaveCareerReplayState::OverwriteFile() {
    eMCStatus e = mcCardError;
    switch (m_modeOfOperation) {
    case MODE_SAVE_CAREER_REPLAY:
        e = g_careerSaver.OverwriteReplay(Career.PlayerName, static_cast<eFilms>(CurrentFilm()), m_saveName, m_StoredFile);
        break;
    case MODE_SAVE_ARENA_LAYOUT: e = g_arenaSaver.OverwriteLayout(m_saveName, m_StoredFile); break;
    case MODE_SAVE_ARENA_REPLAY: e = g_arenaSaver.OverwriteReplay(m_saveName, m_StoredFile); break;
    case MODE_SAVE_TRAINING_GAME_REPLAY: e = g_trainingSaver.OverwriteReplay(m_saveName, m_StoredFile); break;
    default: break;
    }
    if (e != mcOK) ShowScreen("OVFA", true, false, true);
    else ShowScreen("OVOK", true, false, false);
    EndRequest();
}

// The load modes have cases here too, because files can be deleted from their browser as well.
void CSaveCareerReplayState::DeleteFile() {
    eMCStatus e = mcCardError;
    switch (m_modeOfOperation) {
    case MODE_SAVE_CAREER_REPLAY: e = g_careerSaver.DeleteReplay(Career.PlayerName, m_StoredFile); break;
    case MODE_SAVE_ARENA_LAYOUT:
    case MODE_LOAD_ARENA_LAYOUT: e = g_arenaSaver.DeleteLayout(m_StoredFile); break;
    case MODE_SAVE_ARENA_REPLAY:
    case MODE_LOAD_ARENA_REPLAY: e = g_arenaSaver.DeleteReplay(m_StoredFile); break;
    case MODE_SAVE_TRAINING_GAME_REPLAY: e = g_trainingSaver.DeleteReplay(m_StoredFile); break;
    }
    if (e != mcOK) {
        ShowScreen("DEFA", true, false, true);
    } else {
        m_pFEInterface->DropBack(2);
        ShowScreen("DEOK", true, false, false);
    }
    EndRequest();
}

void CSaveCareerReplayState::LoadFile() {
    // Cleared first, so that a failed second attempt doesn't leave an earlier success for OnFinish
    // to report.
    m_bLoadOk = false;
    eMCStatus e = mcCardError;
    if (m_modeOfOperation == MODE_LOAD_ARENA_LAYOUT) e = g_arenaSaver.LoadLayout(m_saveName);
    else if (m_modeOfOperation == MODE_LOAD_ARENA_REPLAY) e = g_arenaSaver.LoadReplay(m_saveName);
    if (e != mcOK) {
        ShowScreen("LOFA", true, false, true);
    } else {
        ShowScreen("LOOK", true, false, false);
        m_bLoadOk = true;
    }
    EndRequest();
}

void CSaveCareerReplayState::FormatCard() {
    // Format only starts the job. Whether it worked is known from GetResult, after the wait.
    bool bOk = g_IMemory && g_IMemory->Format();
    if (bOk) {
        g_IMemory->WaitForCompletion();
        bOk = g_IMemory->GetResult();
    }
    if (!bOk) {
        ShowScreen("FOFA", true, false, true);
        EndRequest();
        return;
    }
    // The new format has to be noticed and the listing read before RequestSave runs, because that
    // tests the formatted state and the cached free space. The listing is read between the two
    // rounds.
    for (int i = 0; i < 2; ++i) {
        g_IMemory->Poll();
        g_IMemory->WaitForCompletion();
        if (i == 0) GetMemCardData();
    }
    m_requestReason = REQ_NOTHING;
    // Formatting was a step on the way to a save, so the save follows at once with the name
    // already entered. It restarts the countdown from within RunRequest, and EndRequest is left to
    // the save that follows.
    RequestSave();
}

// ---- File slots and options ----------------------------------------------------------------------

bool CSaveCareerReplayState::IsListed(const char* pszName) const {
    // An empty or null name is never listed, which callers use to reject empty slots. The
    // comparison is exact, including upper and lower case.
    if (!pszName || !*pszName) return false;
    for (int i = 0; i < m_numFiles; ++i)
        if (!std::strcmp(fileListing[i].filename, pszName)) return true;
    return false;
}

// Builds the name as the listing shows it. Career replays carry a prefix for the current film that
// the player doesn't type, so comparing m_saveName alone would miss duplicates.
void CSaveCareerReplayState::FullName(char (&out)[64]) const {
    const char* pszPrefix = m_modeOfOperation == MODE_SAVE_CAREER_REPLAY ? CareerSaver::GetReplayPrefix(CurrentFilm()) : "";
    std::snprintf(out, sizeof out, "%s%s", pszPrefix, m_saveName);
}

// While saving, the row after the last file stands for a new one. With 3 files, slots 0 to 2 ask
// about overwriting, slot 3 opens name entry and slot 4 onwards does nothing. With MAX_FILES files
// there is no such row, as the range check refuses it.
void CSaveCareerReplayState::HandleFileSelection(int slot) {
    if (slot < 0 || slot >= MAX_FILES) return;
    Copy(m_StoredFile, sizeof m_StoredFile, slot < m_numFiles ? fileListing[slot].filename : "");
    switch (m_selectionMode) {
    case SEL_DELETE: ShowScreen("DELE", false, true, true); break;
    case SEL_SAVE:
        if (slot < m_numFiles) {
            ShowScreen("OVER", false, true, true);
        } else if (slot == m_numFiles) {
            StartNameEntry();
            ShowScreen("NAME", false, true, false);
        }
        break;
    case SEL_LOAD: RequestLoad(slot); break;
    default: break;
    }
}

// With no selection under way each slot answers as available, but pressing one merely stores its
// name. During a selection only listed files count, plus the row for a new file when saving.
bool CSaveCareerReplayState::CheckSaveSlotActive(int slot) const {
    if (m_selectionMode == SEL_NONE) return true;
    if (slot >= 0 && slot < m_numFiles && fileListing[slot].filename[0]) return true;
    return m_selectionMode == SEL_SAVE && slot == m_numFiles;
}

// The mode picks the same saver, and for careers the same film value, as GetMemCardData uses for
// the listing.
bool CSaveCareerReplayState::IsListedFileDamaged(const char* pszName) const {
    switch (m_modeOfOperation) {
    case MODE_SAVE_CAREER_REPLAY:
        return g_careerSaver.IsReplayDamaged(Career.PlayerName, static_cast<eFilms>(kFilmOfAllReplays), pszName);
    case MODE_SAVE_ARENA_LAYOUT:
    case MODE_LOAD_ARENA_LAYOUT: return g_arenaSaver.IsLayoutDamaged(pszName);
    case MODE_SAVE_TRAINING_GAME_REPLAY: return g_trainingSaver.IsReplayDamaged(pszName);
    default: return g_arenaSaver.IsReplayDamaged(pszName);
    }
}

const char* CSaveCareerReplayState::GetReplaySaveName(int slot) const {
    // Each slot has its own buffer, so filling one row doesn't overwrite the text of another. The
    // text lasts until the same slot is asked for again.
    static char s_acShown[MAX_FILES][48];
    if (slot >= 0 && slot < m_numFiles) return ListedName(s_acShown[slot], fileListing[slot].filename, m_bDamaged[slot]);
    if (m_selectionMode == SEL_SAVE && slot == m_numFiles) return "- create new file -";
    return "";
}

// The comma expressions set the pending message and then return the state. An empty card disables
// the item without a message, and a selection under way keeps it available.
int CSaveCareerReplayState::CheckLoadOption() {
    if (m_selectionMode != SEL_NONE) return kAvailable;
    if (!CardPresent()) return m_eChangeInfoMessage = INFO_NO_CARD, kDisabled;
    if (!CardFormatted()) return m_eChangeInfoMessage = INFO_UNFORMATTED, kDisabled;
    return m_numFiles == 0 ? kDisabled : kAvailable;
}

// The first failing test decides which message appears. An unformatted card blocks career replays
// with the wrong-card message; in the other modes the item stays available, so that the player can
// go on to RequestSave, which offers to format.
int CSaveCareerReplayState::CheckSaveOption() {
    if (m_selectionMode != SEL_NONE) return kDisabled;
    if (!CardPresent()) return m_eChangeInfoMessage = INFO_NO_CARD, kDisabled;
    if (!CardFormatted()) {
        if (m_modeOfOperation == MODE_SAVE_CAREER_REPLAY) return m_eChangeInfoMessage = INFO_WRONG_CARD, kDisabled;
        return m_eChangeInfoMessage = INFO_UNFORMATTED, kAvailable;
    }
    if (!m_correctCard) return m_eChangeInfoMessage = INFO_WRONG_CARD, kDisabled;
    if (m_iSpaceRemaining < m_iSpaceNeeded) return m_eChangeInfoMessage = INFO_NO_SPACE, kDisabled;
    return kAvailable;
}

// Sets no message of its own; CheckSaveOption and CheckLoadOption already explain a missing or
// wrong card.
int CSaveCareerReplayState::CheckDeleteOption() const {
    return m_selectionMode == SEL_NONE && CardPresent() && m_correctCard && m_numFiles > 0 ? kAvailable : kDisabled;
}

// ---- Name entry ----------------------------------------------------------------------------------

void CSaveCareerReplayState::StartNameEntry() {
    PlaySound(IDS_FE_OK);
    m_bEnteringName = true;
    m_currentLetter = 'A';
    // One below the first count that shows the letter, so it is visible the next time the name is
    // drawn.
    m_flashValue = kBlinkStart;
    // Proposes the word for a save and the number of files, so with 3 files listed the name ends
    // in 3. The number isn't checked against the listing here; FinishNameEntry finds a duplicate.
    std::snprintf(m_saveName, sizeof m_saveName, "%s %d", lgGetText(T_Save), m_numFiles);
}

void CSaveCareerReplayState::StartOverwriteNameEntry() {
    // Has to come first, since it fills in the default name that the old file's name replaces
    // below.
    StartNameEntry();
    ShowScreen("NAME", false, true, false);
    const char* pszName = m_StoredFile;
    if (m_modeOfOperation == MODE_SAVE_CAREER_REPLAY) {
        // Skips past the first separator, as the prefix is added again by FullName: "AB - Jump" is
        // proposed as "Jump". A name without the separator is taken whole.
        const char* pszAfter = std::strstr(m_StoredFile, " - ");
        if (pszAfter) pszName = pszAfter + 3;
    }
    // Proposed as the player could have typed it.
    const size_t n = strnlen(pszName, MAX_NAME_LETTERS);
    std::memcpy(m_saveName, pszName, n);
    m_saveName[n] = 0;
}

void CSaveCareerReplayState::AddLetterToSaveName(char c) {
    const size_t len = std::strlen(m_saveName);
    // Refusing at MAX_NAME_LETTERS keeps the terminator written below at index MAX_NAME_LETTERS or
    // lower, so m_saveName needs one character more than that limit.
    if (len >= static_cast<size_t>(MAX_NAME_LETTERS)) {
        PlaySound(IDS_FE_CANCEL);
        m_nameEntryFailReason = NE_FAIL_TOO_LONG;
        return;
    }
    PlaySound(IDS_FE_OK);
    if (!CheckLetterOk(c)) return;
    m_saveName[len] = c;
    m_saveName[len + 1] = 0;
}

void CSaveCareerReplayState::RemoveLetterFromSaveName() {
    const size_t len = std::strlen(m_saveName);
    // Nothing to remove: the cancel sound is played and the name stays empty.
    if (!len) return PlaySound(IDS_FE_CANCEL);
    PlaySound(IDS_FE_OK);
    m_saveName[len - 1] = 0;
}

void CSaveCareerReplayState::NextLetter() {
    PlaySound(IDS_FE_SELECT);
    // Moves at least one step and passes over characters that can't be used in a name. Going
    // through unsigned char makes 255 wrap to 0, so the search covers all values; it ends only
    // because CheckLetterOk accepts some of them.
    do m_currentLetter = static_cast<char>(static_cast<unsigned char>(m_currentLetter) + 1);
    while (!CheckLetterOk(m_currentLetter));
    m_flashValue = kBlinkStart;
}

void CSaveCareerReplayState::PrevLetter() {
    PlaySound(IDS_FE_SELECT);
    // The same search downwards, with 0 wrapping to 255.
    do m_currentLetter = static_cast<char>(static_cast<unsigned char>(m_currentLetter) - 1);
    while (!CheckLetterOk(m_currentLetter));
    // Restarts the blink, so the newly chosen letter is seen at once even if it was in its hidden
    // phase.
    m_flashValue = kBlinkStart;
}

const char* CSaveCareerReplayState::GetUserSaveName() {
    static char s_acShown[40];
    // Each call moves the blink on, so its speed follows how often the menus ask for this text. A
    // second caller would make it blink faster.
    if (++m_flashValue >= kBlinkPeriod) m_flashValue = 0;
    // The letter being chosen is shown after the name, with a space drawn as an underscore so it
    // can be seen. At full length it is left out, since it couldn't be added.
    if (m_flashValue >= kBlinkShowFrom && std::strlen(m_saveName) < static_cast<size_t>(MAX_NAME_LETTERS))
        std::snprintf(s_acShown, sizeof s_acShown, "%s%c", m_saveName, m_currentLetter == ' ' ? '_' : m_currentLetter);
    else
        std::snprintf(s_acShown, sizeof s_acShown, "%s", m_saveName);
    return s_acShown;
}

// Accepting and cancelling go through the same name checks. A refused accept leaves the player in
// name entry with the reason shown, while a cancel ends name entry either way and starts no
// request.
void CSaveCareerReplayState::FinishNameEntry(bool bAccept) {
    eNameEntryFailReasons why = NE_FAIL_NONE;
    if (!m_saveName[0]) {
        why = NE_FAIL_NO_CHARS;
    } else {
        char full[64];
        FullName(full);
        // Keeping the old name is allowed when overwriting, but taking that of another file is
        // not. With the prefix "AB - " and "AB - Jump" being replaced, "Jump" passes, while "Spin"
        // is refused if "AB - Spin" is listed.
        if (m_selectionMode == SEL_OVERWRITE && std::strcmp(full, m_StoredFile) != 0 && IsListed(full))
            why = NE_FAIL_DUPLICATE_NAME;
        if (m_selectionMode == SEL_SAVE && IsListed(full)) why = NE_FAIL_DUPLICATE_NAME;
    }
    if (why != NE_FAIL_NONE) {
        m_nameEntryFailReason = why;
        PlaySound(IDS_FE_CANCEL);
        if (!bAccept) m_bEnteringName = false;
        return;
    }
    PlaySound(IDS_FE_OK);
    m_bEnteringName = false;
    if (!bAccept) return;
    // In any other mode nothing is requested, for instance after a card change has reset the
    // selection.
    if (m_selectionMode == SEL_SAVE) RequestSave();
    else if (m_selectionMode == SEL_OVERWRITE) RequestOverwrite();
}

const char* CSaveCareerReplayState::GetNameEntryInfo() const {
    switch (m_nameEntryFailReason) {
    case NE_FAIL_NO_CHARS: return lgGetText(T_Name_must_contain_some_characters);
    case NE_FAIL_TOO_LONG: return lgGetText(T_You_have_reached_the_maximum_number_of_characters);
    case NE_FAIL_DUPLICATE_NAME: return lgGetText(T_Invalid_name);
    default: return "";
    }
}

// ---- Texts ---------------------------------------------------------------------------------------

const char* CSaveCareerReplayState::GetInfoText(int line) {
    // Both lines with a figure share this buffer, so the text must be used before the next call.
    // The handler passes it to ConstructFEReturnData straight away.
    static char s_acLine[64];
    if (line < 0 || line > 5 || m_eInfoMessage <= INFO_NONE || m_eInfoMessage >= INFO_END) return "";
    const bool bArenaMode = m_modeOfOperation != MODE_SAVE_CAREER_REPLAY && m_modeOfOperation != MODE_SAVE_TRAINING_GAME_REPLAY;
    if (m_eInfoMessage == INFO_NO_CARD && bArenaMode && (line == 2 || line == 3)) return "";
    // With the list full there is no row for a new file, so this line of the message is left
    // blank.
    if (m_eInfoMessage == INFO_SAVE_OVERWRITE && line == 1 && m_numFiles >= MAX_FILES) return "";
    if (m_eInfoMessage == INFO_NO_SPACE && (line == 2 || line == 4)) {
        const bool bNeeded = line == 2;
        std::snprintf(s_acLine, sizeof s_acLine, "%s %u%s", lgGetText(bNeeded ? T_You_require : T_There_is_currently),
                      (bNeeded ? m_iSpaceNeeded : m_iSpaceRemaining) / 1024, lgGetText(T_KB));
        return s_acLine;
    }
    return lgGetText(m_saveCareerReplayInfoMessageId[m_eInfoMessage][line]);
}

const char* CSaveCareerReplayState::GetWorkingText() const {
    if (m_modeOfOperation == MODE_SAVE_ARENA_LAYOUT) return "SAVING THE LAYOUT";
    return m_modeOfOperation == MODE_SAVE_TRAINING_GAME_REPLAY ? "SAVING THE RUN" : "SAVING THE REPLAY";
}

// One browser screen serves every mode; its title names what the player came to save or load, as
// the menu item that opened it did.
const char* CSaveCareerReplayState::GetTitleText() const {
    switch (m_modeOfOperation) {
    case MODE_SAVE_ARENA_LAYOUT: return "SAVE LAYOUT";
    case MODE_SAVE_TRAINING_GAME_REPLAY: return "SAVE RUN";
    case MODE_LOAD_ARENA_LAYOUT: return "LOAD LAYOUT";
    case MODE_LOAD_ARENA_REPLAY: return "LOAD REPLAY";
    default: return "SAVE REPLAY";
    }
}

// ---- The library's callback ----------------------------------------------------------------------

void CSaveCareerReplayState::SaveCareerReplayMessageHandler(unsigned short message, unsigned short id, unsigned short* pData) {
    // The library may call while another state is running; the message is then ignored and pData
    // is left untouched.
    CSaveCareerReplayState* p = GetCurrentState();
    if (!p) return;
    const bool bSlot = id >= SRI_SLOT_LAST && id <= SRI_SLOT_FIRST;
    // Slot ids count downwards: SRI_SLOT_FIRST is slot 0 and the id one below it is slot 1. The
    // value means something only when bSlot is true.
    const int slot = SRI_SLOT_FIRST - id;
    if (message == FECM_REQUEST_STATE) {
        if (id == SRI_SAVE_MODE) ReplyState(pData, p->CheckSaveOption());
        else if (bSlot) ReplyState(pData, p->CheckSaveSlotActive(slot) ? kAvailable : kDisabled);
        else if (id == SRI_DELETE_MODE) ReplyState(pData, p->CheckDeleteOption());
        else if (id == SRI_LOAD_MODE) ReplyState(pData, p->CheckLoadOption());
        return;
    }
    if (message == FECM_REQUEST_VALUE) {
        const char* pszText = nullptr;
        if (bSlot) pszText = p->GetReplaySaveName(slot);
        else if (id == SRI_TEXT_NAME) pszText = p->GetUserSaveName();
        else if (id == SRI_TEXT_STORED_FILE) pszText = p->m_StoredFile;
        else if (id == SRI_TEXT_INFO_0) pszText = p->GetInfoText(0);
        else if (id >= SRI_TEXT_INFO_1 && id <= SRI_TEXT_INFO_5) pszText = p->GetInfoText(id - SRI_TEXT_INFO_1 + 1);
        else if (id == SRI_TEXT_NAME_INFO) pszText = p->GetNameEntryInfo();
        else if (id == SRI_TEXT_WORKING) pszText = p->GetWorkingText();
        else if (id == SRI_TEXT_TITLE) pszText = p->GetTitleText();
        // An id without a text leaves the buffer alone, while an empty string is still sent, which
        // is how a line is blanked.
        if (pszText && pData) ConstructFEReturnData(pszText, pData);
        return;
    }
    if (message != FECM_SEND_MESSAGE) return;
    if (bSlot) return p->HandleFileSelection(slot);
    switch (id) {
    case SRI_OVERWRITE_NAME:
        p->StartOverwriteNameEntry();
        // Takes effect at the next update. FinishNameEntry depends on it to choose overwriting and
        // to allow the old name.
        p->m_changeSelectionMode = SEL_OVERWRITE;
        break;
    case SRI_DELETE:
    case SRI_DELETE_TOO: p->RequestDelete(); break;
    case SRI_SAVE_MODE:
        p->m_eChangeInfoMessage = INFO_SAVE_OVERWRITE;
        p->m_changeSelectionMode = SEL_SAVE;
        break;
    // Only asks for this state to be removed; the handler itself tears nothing down.
    case SRI_END: g_bRemoveGameState = TRUE; break;
    case SRI_NAME_ACCEPT: p->FinishNameEntry(true); break;
    case SRI_PREV_LETTER: p->PrevLetter(); break;
    case SRI_NEXT_LETTER: p->NextLetter(); break;
    case SRI_NAME_CANCEL: p->FinishNameEntry(false); break;
    case SRI_DELETE_MODE:
        p->m_changeSelectionMode = SEL_DELETE;
        p->m_eChangeInfoMessage = INFO_DELETE;
        break;
    case SRI_CANCEL_SELECT:
        p->m_eChangeInfoMessage = INFO_NONE;
        p->m_changeSelectionMode = SEL_NONE;
        break;
    case SRI_SAVE: p->RequestSave(); break;
    case SRI_OVERWRITE: p->RequestOverwrite(); break;
    case SRI_LOAD_MODE:
        p->m_eChangeInfoMessage = INFO_LOAD_FILE;
        p->m_changeSelectionMode = SEL_LOAD;
        break;
    // Minus one makes RequestLoad use the slot remembered from the last attempt.
    case SRI_LOAD_AGAIN: p->RequestLoad(-1); break;
    case SRI_FORMAT:
    case SRI_FORMAT_TOO: p->RequestFormat(); break;
    case SRI_CANCEL_CHECK:
        PlaySound(IDS_FE_CANCEL);
        p->RequestChecker();
        break;
    case SRI_CANCEL_SOUND: PlaySound(IDS_FE_CANCEL); break;
    default: break;
    }
}
