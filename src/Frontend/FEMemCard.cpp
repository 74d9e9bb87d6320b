// The front end's card requests: a mode per operation and a status within it. A request puts up
// its waiting screen and arms a 24-frame countdown; the operation runs when the countdown reaches
// 4, so its screen has been seen. A card change re-decides the question screens of a mode.
#include <cstdio>
#include <cstring>

#include "Frontend/FEMemCardData.h"
#include "Frontend/FEOptions.h"
#include "Frontend/FEStateLinks.h"
#include "Frontend/FEViewerState.h"
#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/SaveGameFiles.h"
#include "Game/Savers.h"
#include "System/Memory.h"
#include "felib/Source/IFrontend.h"
#include "xavstr/ee/XAVStr.h"

// The arrays here run in parallel: one index names the same career in the list and in the damage
// marks, and only the first iNumKestravaSaves entries count. The replay arrays work likewise, by
// film and then by row.
char kestravaDirList[FE_MAX_CAREERS][32];
int iNumKestravaSaves = 0;
bool bKestravaDamaged[FE_MAX_CAREERS];
char replayDirList[7][FE_MAX_REPLAYS][32];
bool bReplayDamaged[7][FE_MAX_REPLAYS];
int iNumFilmReplaySaves[7];
bool bIsTrailerValid[6];
unsigned g_CareerSpaceNeeded = 0;
unsigned g_ConfigSpaceNeeded = 0;
unsigned g_iSpaceRemaining = 0;
CCareer careerCopy;

void ReadCareerListing() {
    std::memset(kestravaDirList, 0, sizeof kestravaDirList);
    int n = felink::CareerListing(kestravaDirList, FE_MAX_CAREERS);
    // A negative count from the listing is taken as no careers and a larger one is cut to the
    // array: -1 gives 0 and 9 gives 6. Loops up to iNumKestravaSaves rely on this to stay in
    // bounds.
    iNumKestravaSaves = n < 0 ? 0 : n > FE_MAX_CAREERS ? FE_MAX_CAREERS : n;
    // Each 32-byte slot is forced to end in a terminator, since the names are later compared and
    // printed as C strings.
    for (auto& name : kestravaDirList) name[sizeof name - 1] = '\0';
    // After a new listing an index may name another career, so the old marks must go;
    // CheckCareerFiles has to run again to set them.
    for (bool& b : bKestravaDamaged) b = false;
}

void CheckCareerFiles() {
    for (int i = 0; i < iNumKestravaSaves; ++i)
        bKestravaDamaged[i] = g_careerSaver.GetCareerFileState(kestravaDirList[i]) == CareerSaver::FILE_DAMAGED;
}

// The match is exact, case included, and looks at the last listing read, so a career written since
// then is not found until ReadCareerListing runs again.
bool CareerIsOnCard(const char* pszName) {
    for (int i = 0; i < iNumKestravaSaves; ++i)
        if (std::strcmp(kestravaDirList[i], pszName) == 0) return true;
    return false;
}

// ---- Card information ------------------------------------------------------------------------

void CFEViewerState::UpdateCardInfo() {
    m_bConfigPresent = g_configSaver.IsConfigPresent();
    g_ConfigSpaceNeeded = g_configSaver.CalcConfigSpace();
    ReadCareerListing();
    if (!g_IMemory) {
        m_bIsCardPresent = false;
        g_iSpaceRemaining = 0;
        return;
    }
    // Any card operation still running is finished first, so that presence and free blocks are
    // read from a settled card.
    g_IMemory->WaitForCompletion();
    m_bIsCardPresent = g_IMemory->IsDevicePresent();
    // Free space is block size times free blocks, so 300 free blocks of 512 give 153600. It is
    // compared directly with the space a career or the options need, so all three must use the
    // same unit.
    g_iSpaceRemaining = g_IMemory->GetBlockSize() * g_IMemory->GetNumBlocksFree();
}

// The replays and trailers looked up are those of the career now in Career, so this must run again
// after another career is loaded, as HandleLoadCareer does.
void CFEViewerState::UpdateKestravaInfo() {
    const char* pszCareer = Career.PlayerName;
    std::memset(replayDirList, 0, sizeof replayDirList);
    for (int film = 0; film < 7; ++film) {
        int n = felink::ReplayListing(pszCareer, film, replayDirList[film], FE_MAX_REPLAYS);
        iNumFilmReplaySaves[film] = n < 0 ? 0 : n > FE_MAX_REPLAYS ? FE_MAX_REPLAYS : n;
        for (auto& name : replayDirList[film]) name[sizeof name - 1] = '\0';
        // The loop covers every slot, not just the listed ones, so marks left by a longer earlier
        // list are cleared. The count is tested first, so the damage check is asked only about
        // listed names.
        for (int i = 0; i < FE_MAX_REPLAYS; ++i)
            bReplayDamaged[film][i] = i < iNumFilmReplaySaves[film] && felink::IsReplayDamaged(pszCareer, film, replayDirList[film][i]);
    }
    // There are seven films with replays but only six trailer flags, so film 6 must not be used as
    // an index into bIsTrailerValid.
    for (int film = 0; film < 6; ++film) bIsTrailerValid[film] = felink::IsTrailerValid(pszCareer, film);
}

// Runs once a frame: the card's information is refreshed first, then the countdown ticks, then the
// current mode's handler runs. A handler told of a change therefore decides on the new card's
// data. The forced read on the first frame leaves bChanged as it was, so it does not pass for a
// card change.
void CFEViewerState::UpdateMemoryCard() {
    bool bChanged = false;
    if (g_IMemory) {
        g_IMemory->Poll();
        bChanged = g_IMemory->HasDeviceChanged(false);
    }
    // The card check before the menus consumed the change that told it of the card, so the first
    // frame reads the card as it is.
    if (bChanged || !m_bCardInfoRead) {
        m_bCardInfoRead = true;
        UpdateCardInfo();
        UpdateKestravaInfo();
    }
    if (m_memcardReqTimer) --m_memcardReqTimer;
    switch (m_memcardMode) {
    case FE_MC_MODE_NEW_CAREER: HandleNewCareer(bChanged); break;
    case FE_MC_MODE_LOAD_CAREER: HandleLoadCareer(bChanged); break;
    case FE_MC_MODE_LOAD_CONFIG: HandleLoadConfig(bChanged); break;
    case FE_MC_MODE_SAVE_CONFIG: HandleSaveConfig(bChanged); break;
    case FE_MC_MODE_LOAD_REPLAY: HandleLoadReplay(bChanged); break;
    default: break;
    }
}

// The test is for equality, so a request falls due in a single frame: set to 24, the count reads 4
// after twenty ticks and 3 on the next. Handlers that succeed without changing their status depend
// on this not to run the operation twice. A count resting at 0 is not due.
bool CFEViewerState::RequestIsDue() { return m_memcardReqTimer == REQUEST_RUN_AT; }

// ---- Modes -----------------------------------------------------------------------------------

void CFEViewerState::SetNewCareerMode() {
    // Picks the screen or request that fits the card, testing in order for a career of the same
    // name, a full list, formatting and free space. HandleNewCareer calls it again when the card
    // changes under a question screen.
    m_memcardMode = FE_MC_MODE_NEW_CAREER;
    // A countdown left from an earlier request is dropped; a request made further down arms its
    // own.
    m_memcardReqTimer = 0;
    g_CareerSpaceNeeded = felink::CalcCareerSpace(playerName);
    // The free space read with the card's information can be stale (a listing the last write
    // invalidated reads as no space at all); measuring the career refreshed the listing.
    if (g_IMemory) g_iSpaceRemaining = g_IMemory->GetBlockSize() * g_IMemory->GetNumBlocksFree();
    const bool bExists = CareerIsOnCard(playerName);
    if (bExists && m_bIsCardPresent) {
        // The status still holds the outcome of the last attempt. If that save failed and the
        // career is on the card, the overwrite starts at once instead of asking the question
        // again.
        if (m_memcardStatus == FE_MC_STATE_SAVE_ERROR) {
            RequestOverwriteCareer();
        } else {
            ShowScreen("NGOV", false, false, true);
            m_memcardStatus = FE_MC_STATE_OVERWRITE_CHECK;
        }
    } else if (!bExists && iNumKestravaSaves >= FE_MAX_CAREERS) {
        // The limit applies to new names only. With six careers listed, a seventh name stops here,
        // while one of the six goes to the overwrite question above.
        ShowScreen("NDTO", false, false, true);
        m_memcardStatus = FE_MC_STATE_MAXIMUM_SAVES;
    } else if (m_bIsCardPresent) {
        if (!g_IMemory || !g_IMemory->IsDeviceFormatted()) {
            ShowScreen("NGUF", false, false, true);
            m_memcardStatus = FE_MC_STATE_UNFORMATTED;
        } else if (g_iSpaceRemaining < g_CareerSpaceNeeded) {
            // Space exactly equal to the need is enough; only less than that stops the save.
            ShowScreen("NGIS", false, false, false);
            m_memcardStatus = FE_MC_STATE_NO_SPACE;
        } else {
            RequestNewCareer();
        }
    } else {
        ShowScreen("NGNC", false, false, false);
        m_memcardStatus = FE_MC_STATE_NO_CARD;
    }
}

// Entering the mode starts no load. The status stays at no action until HandleMemCardAccept takes
// a row, and until then a card change leaves the screen.
void CFEViewerState::SetLoadCareerMode() {
    if (gs_pXAVStr) gs_pXAVStr->stop();
    // The list says which careers cannot be loaded: their folders stay on the card as they are.
    CheckCareerFiles();
    m_memcardMode = FE_MC_MODE_LOAD_CAREER;
    m_memcardStatus = FE_MC_STATE_NO_ACTION;
}

void CFEViewerState::SetConfigLoadMode() {
    m_memcardMode = FE_MC_MODE_LOAD_CONFIG;
    m_memcardStatus = FE_MC_STATE_NO_ACTION;
}

void CFEViewerState::SetLoadReplayMode() {
    m_memcardMode = FE_MC_MODE_LOAD_REPLAY;
    m_memcardStatus = FE_MC_STATE_NO_ACTION;
    if (gs_pXAVStr) gs_pXAVStr->stop();
}

void CFEViewerState::SetConfigSaveMode() {
    // This must be worked out before the mode is set on the next line. It is true when the mode is
    // entered from another one and false when a card change or a retry decides the screen again.
    const bool bFlag = m_memcardMode != FE_MC_MODE_SAVE_CONFIG;
    m_memcardMode = FE_MC_MODE_SAVE_CONFIG;
    const bool bFormatted = g_IMemory && g_IMemory->IsDeviceFormatted();
    if (m_bIsCardPresent && bFormatted) {
        // Unlike the new-career mode, space is checked before a retry, so a failed save on a card
        // that is now too full gets the space screen instead of another attempt.
        if (g_iSpaceRemaining < g_ConfigSpaceNeeded) {
            ShowScreen("SCNS", false, bFlag, false);
            m_memcardStatus = FE_MC_STATE_NO_SPACE;
        } else if (m_memcardStatus == FE_MC_STATE_SAVE_ERROR) {
            RequestConfigSave();
        } else {
            ShowScreen("SAVE", false, bFlag, true);
            m_memcardStatus = FE_MC_STATE_OVERWRITE_CHECK;
        }
    } else if (m_bIsCardPresent) {
        if (m_memcardStatus == FE_MC_STATE_FORMAT_ERROR) {
            // After a failed format, coming back here formats again without repeating the
            // question, just as a failed save is retried above.
            RequestFormat();
        } else {
            ShowScreen("SCFO", false, bFlag, true);
            m_memcardStatus = FE_MC_STATE_UNFORMATTED;
        }
    } else {
        ShowScreen("SCNO", false, bFlag, true);
        m_memcardStatus = FE_MC_STATE_NO_CARD;
    }
}

void CFEViewerState::LeaveMemcardMode() {
    // The mode must be tested before it is cleared below, or the record saved at name entry would
    // not be put back. The other modes leave Career alone.
    if (m_memcardMode == FE_MC_MODE_NEW_CAREER) Career = careerCopy;
    m_memcardMode = FE_MC_MODE_NOT_ACTIVE;
    m_memcardStatus = FE_MC_STATE_NO_ACTION;
    m_memcardReqTimer = 0;
}

// ---- Requests --------------------------------------------------------------------------------

void CFEViewerState::BeginCardRequest(const char* pszLabel, bool bClearStack, bool bResetButtons, MEMCARD_STATUS eStatus) {
    // Screen, status and countdown are set together because the handlers need both of the last
    // two: the status says which operation to run and the countdown when. A second request
    // restarts the wait from the full count.
    ShowScreen(pszLabel, bClearStack, false, bResetButtons);
    m_memcardStatus = eStatus;
    m_memcardReqTimer = REQUEST_FRAMES;
}

void CFEViewerState::RequestNewCareer() {
    BeginCardRequest("NGSD", false, false, FE_MC_STATE_REQ_SAVE);
}

// The waiting screen is the same as for a new career; the status alone makes HandleNewCareer call
// OverwriteCareer instead of CreateCareer.
void CFEViewerState::RequestOverwriteCareer() {
    BeginCardRequest("NGSD", false, false, FE_MC_STATE_REQ_OVERWRITE);
}

// The career's name must already be in m_kestravaToLoad, where HandleMemCardAccept copies it.
void CFEViewerState::RequestLoadCareer() {
    BeginCardRequest("LOST", true, false, FE_MC_STATE_REQ_LOAD);
}

void CFEViewerState::RequestLoadReplay(int iIndex) {
    // Only the row is kept, not the name. A card change during the countdown re-reads the lists,
    // and HandleLoadReplay then takes whatever name stands in that row.
    m_loadIndex = iIndex;
    BeginCardRequest("RLWA", false, true, FE_MC_STATE_REQ_LOAD);
}

void CFEViewerState::RequestConfigLoad() {
    m_memcardMode = FE_MC_MODE_LOAD_CONFIG;
    BeginCardRequest("SLWA", false, false, FE_MC_STATE_REQ_LOAD);
}

void CFEViewerState::RequestConfigSave() {
    BeginCardRequest("SCWA", false, false, FE_MC_STATE_REQ_SAVE);
}

// The mode is left as it is, because the mode's own handler decides which save follows a
// successful format.
void CFEViewerState::RequestFormat() {
    BeginCardRequest("Form", false, false, FE_MC_STATE_REQ_FORMAT);
}

const char* CFEViewerState::GetCardFilename(int iIndex) {
    if (m_memcardMode == FE_MC_MODE_LOAD_CAREER) {
        if (iIndex < 0 || iIndex >= iNumKestravaSaves) return "";
        // Each row has its own buffer, so texts of different rows can be held at the same time.
        // The longest, 31 characters plus the 10 of the suffix and a terminator, takes 42 of the
        // 48 bytes.
        static char s_acShown[FE_MAX_CAREERS][48];
        return ListedName(s_acShown[iIndex], kestravaDirList[iIndex], bKestravaDamaged[iIndex]);
    }
    if (m_memcardMode == FE_MC_MODE_LOAD_REPLAY) {
        // A film outside 0 to 6 falls back to film 0: both -1 and 7 give 0. HandleMemCardAccept
        // and HandleLoadReplay use the same rule, so the row shown and the row loaded belong to
        // the same list.
        const int film = filmoLevel >= 0 && filmoLevel < 7 ? filmoLevel : 0;
        if (iIndex < 0 || iIndex >= iNumFilmReplaySaves[film]) return "";
        static char s_acShown[FE_MAX_REPLAYS][48];
        return ListedName(s_acShown[iIndex], replayDirList[film][iIndex], bReplayDamaged[film][iIndex]);
    }
    return " ";
}

void CFEViewerState::HandleMemCardAccept(int iIndex) {
    if (m_memcardMode == FE_MC_MODE_LOAD_CAREER) {
        // A row past the list is ignored. The damage mark is not consulted: such a career is still
        // requested, and LoadCareer's result decides.
        if (iIndex < 0 || iIndex >= iNumKestravaSaves) return;
        // The name is copied, so a listing re-read during the countdown cannot change which career
        // is loaded. Zeroing the buffer and copying one byte less than its size keeps it
        // terminated.
        std::memset(m_kestravaToLoad, 0, sizeof m_kestravaToLoad);
        std::strncpy(m_kestravaToLoad, kestravaDirList[iIndex], sizeof m_kestravaToLoad - 1);
        RequestLoadCareer();
    } else if (m_memcardMode == FE_MC_MODE_LOAD_REPLAY) {
        const int film = filmoLevel >= 0 && filmoLevel < 7 ? filmoLevel : 0;
        if (iIndex < 0 || iIndex >= iNumFilmReplaySaves[film]) return;
        RequestLoadReplay(iIndex);
    }
}

// ---- Each frame's handlers -------------------------------------------------------------------

void CFEViewerState::HandleFormat(void (CFEViewerState::*pfnNext)()) {
    // UpdateMemoryCard has already ticked this frame, so a format's countdown falls by two: from
    // 24 it reaches 4 after ten frames instead of twenty. The distance between the two values must
    // stay even, or the equality test would step over 4.
    if (m_memcardReqTimer) --m_memcardReqTimer;
    if (!RequestIsDue()) return;
    bool bOk = false;
    if (g_IMemory) g_IMemory->WaitForCompletion();
    if (g_IMemory && g_IMemory->IsDevicePresent()) {
        if (g_IMemory->IsDeviceFormatted()) {
            // Formatted meanwhile (another card, or another format): nothing to do before the save.
            bOk = true;
        } else if (g_IMemory->Format()) {
            // Format only reports that the work was started; whether it succeeded is known once it
            // has completed.
            g_IMemory->WaitForCompletion();
            bOk = g_IMemory->GetResult();
        }
    }
    if (bOk) {
        // The free space and listing date from before the format, so they are read again before
        // the follow-up request, which shows its own screen and starts a new countdown.
        UpdateCardInfo();
        (this->*pfnNext)();
    } else {
        std::printf("memory card: could not format the card in slot 1 [device %s]\n",
                    g_IMemory ? MCErrorName(g_IMemory->GetLastError()) : "none");
        ShowScreen("FOFA", false, false, true);
        m_memcardStatus = FE_MC_STATE_FORMAT_ERROR;
    }
}

void CFEViewerState::HandleNewCareer(bool bChanged) {
    switch (m_memcardStatus) {
    case FE_MC_STATE_NO_CARD:
    case FE_MC_STATE_NO_SPACE:
    case FE_MC_STATE_UNFORMATTED:
    case FE_MC_STATE_OVERWRITE_CHECK:
    case FE_MC_STATE_MAXIMUM_SAVES:
        // Only the question and notice screens react to a card change. Once a request is counting
        // down it goes ahead, and a missing or different card shows up in its result.
        if (bChanged) SetNewCareerMode();
        break;
    case FE_MC_STATE_REQ_SAVE:
    case FE_MC_STATE_REQ_OVERWRITE: {
        if (!RequestIsDue()) break;
        // The defaults overwrite the live record before the save is tried, so the whole record is
        // kept here and put back if the save fails.
        const CCareer before = Career;
        Career.SetGameDefaults();
        Career.SetToyAndCarDefaults();
        const int result = m_memcardStatus == FE_MC_STATE_REQ_SAVE ? felink::CreateCareer(playerName)
                                                                   : felink::OverwriteCareer(playerName);
        if (result != 0) {
            Career = before;
            ShowScreen("NGSE", false, false, true);
            m_memcardStatus = FE_MC_STATE_SAVE_ERROR;
        } else {
            felink::MarkCareerValid();
            g_bRemoveGameState = 1;
        }
        break;
    }
    case FE_MC_STATE_REQ_FORMAT: HandleFormat(&CFEViewerState::RequestNewCareer); break;
    default: break;
    }
}

namespace {
// A pending load runs on and reports its own failure, and the error screen stays up to be read; in
// any other status the list shown belongs to the old card, so the load modes drop back.
bool LeavesOnChange(MEMCARD_STATUS s) { return s != FE_MC_STATE_LOAD_ERROR && s != FE_MC_STATE_REQ_LOAD; }
} // namespace

void CFEViewerState::HandleLoadCareer(bool bChanged) {
    if (bChanged && LeavesOnChange(m_memcardStatus)) {
        if (pFEInterface) pFEInterface->DropBack(1);
        m_memcardMode = FE_MC_MODE_NOT_ACTIVE;
        m_memcardStatus = FE_MC_STATE_NO_ACTION;
        return;
    }
    if (m_memcardStatus != FE_MC_STATE_REQ_LOAD || !RequestIsDue()) return;
    if (felink::LoadCareer(m_kestravaToLoad) != 0) {
        ShowScreen("LOFA", false, false, true);
        m_memcardStatus = FE_MC_STATE_LOAD_ERROR;
        return;
    }
    // These follow the load because the replay lists and the unlocks are worked out from the
    // career just read; run earlier, they would describe the previous one.
    UpdateCardInfo();
    UpdateKestravaInfo();
    UnlockGames();
    ShowScreen("LOOK", true, false, false);
    felink::MarkCareerValid();
    m_memcardMode = FE_MC_MODE_NOT_ACTIVE;
    m_memcardStatus = FE_MC_STATE_NO_ACTION;
}

void CFEViewerState::HandleLoadConfig(bool bChanged) {
    if (bChanged && LeavesOnChange(m_memcardStatus)) {
        if (pFEInterface) pFEInterface->DropBack(1);
        m_memcardMode = FE_MC_MODE_NOT_ACTIVE;
        m_memcardStatus = FE_MC_STATE_NO_ACTION;
        return;
    }
    if (m_memcardStatus != FE_MC_STATE_REQ_LOAD || !RequestIsDue()) return;
    if (g_configSaver.LoadConfig() != 0) {
        ShowScreen("LCFa", false, false, true);
        m_memcardStatus = FE_MC_STATE_LOAD_ERROR;
        return;
    }
    ShowScreen("LCOk", false, false, false);
    // The loaded options become the restore point first, so that a later cancel returns to them
    // and not to the ones held before the load. The start camera is handed over by its own call.
    SetDefaultUserOptions();
    SetUserOptions();
    ApplyPlayerCameraOption();
    m_memcardMode = FE_MC_MODE_NOT_ACTIVE;
    m_memcardStatus = FE_MC_STATE_NO_ACTION;
}

void CFEViewerState::HandleLoadReplay(bool bChanged) {
    if (bChanged && LeavesOnChange(m_memcardStatus)) {
        if (pFEInterface) pFEInterface->DropBack(1);
        m_memcardMode = FE_MC_MODE_NOT_ACTIVE;
        m_memcardStatus = FE_MC_STATE_NO_ACTION;
        return;
    }
    if (m_memcardStatus != FE_MC_STATE_REQ_LOAD || !RequestIsDue()) return;
    const int film = filmoLevel >= 0 && filmoLevel < 7 ? filmoLevel : 0;
    const char* pszReplay =
        m_loadIndex >= 0 && m_loadIndex < iNumFilmReplaySaves[film] ? replayDirList[film][m_loadIndex] : "";
    if (felink::LoadReplay(Career.PlayerName, film, pszReplay) != 0) {
        ShowScreen("RLER", false, false, true);
        m_memcardStatus = FE_MC_STATE_LOAD_ERROR;
        // The lists are read again after a failure, so the row that could not be loaded is shown
        // as the card now has it.
        UpdateCardInfo();
        UpdateKestravaInfo();
        return;
    }
    exitReason = FE_EXIT_PLAY_GAME;
    SetRecordReplayMode(0);
    g_bRemoveGameState = 1;
}

void CFEViewerState::HandleSaveConfig(bool bChanged) {
    switch (m_memcardStatus) {
    case FE_MC_STATE_NO_CARD:
    case FE_MC_STATE_NO_SPACE:
    case FE_MC_STATE_UNFORMATTED:
    case FE_MC_STATE_OVERWRITE_CHECK:
        if (bChanged) SetConfigSaveMode();
        break;
    case FE_MC_STATE_REQ_SAVE:
        if (!RequestIsDue()) break;
        if (g_configSaver.CreateConfig() != 0) {
            ShowScreen("SCFA", false, false, true);
            m_memcardStatus = FE_MC_STATE_SAVE_ERROR;
        } else {
            ShowScreen("SCOK", false, false, true);
            // The card is polled and its work finished before it is read again, so the listing and
            // free space take in the file just written.
            if (g_IMemory) {
                g_IMemory->Poll();
                g_IMemory->WaitForCompletion();
            }
            UpdateCardInfo();
            UpdateKestravaInfo();
            m_memcardMode = FE_MC_MODE_NOT_ACTIVE;
            m_memcardStatus = FE_MC_STATE_NO_ACTION;
        }
        break;
    case FE_MC_STATE_REQ_FORMAT: HandleFormat(&CFEViewerState::RequestConfigSave); break;
    default: break;
    }
}

// Only locked entries are changed, so a course already open keeps its state and calling this again
// for the same career does nothing more.
void UnlockGames() {
    // A city film's race track opens at its last stunt, the arena's once all six cities' are open,
    // and the first barrel chase at the rank that opens the skill games.
    bool bAllCities = true;
    for (int film = LONDON_FILM; film <= MONACO_FILM; ++film) {
        const FilmLauncher& row = filmoLevelLauncherGubbins[film];
        // The career must be past the film's last entry: if that entry's level is 12, then 12 does
        // not open the track and 13 does. The row needs at least one entry for this index to be
        // valid.
        const bool bDone = Career.LevelNum > row.entries[row.count - 1].level;
        u32& track = SaveGameFiles.m_aTrackGameLockStatus[film];
        if (bDone && track == SA_ELS_Locked) track = SA_ELS_Newly_Unlocked;
        // The status is read after the line above may have changed it, so a city opened in this
        // pass counts towards the arena, as does one opened earlier.
        bAllCities = bAllCities && track != SA_ELS_Locked;
    }
    u32& arenaTrack = SaveGameFiles.m_aTrackGameLockStatus[CSaveGameFiles::NUM_TRACKS - 1];
    if (bAllCities && arenaTrack == SA_ELS_Locked) arenaTrack = SA_ELS_Newly_Unlocked;
    u32& barrel = SaveGameFiles.m_aBarrelGameLockStatus[0];
    const bool bSkilled = Career.PlayerRankAtStartOfFilm >= CScoringState::RANK_OPEN_SKILL_MINIGAMES;
    if (bSkilled && barrel == SA_ELS_Locked) barrel = SA_ELS_Newly_Unlocked;
}
