// The player's name entry for a new career (a letter wheel, a blinking cursor, four hidden names
// that unlock content and keep the entry open) and the menu services that answer the career
// screens: lock states of stunts, score texts, the trailer launcher.
#include <cstdio>
#include <cstring>

#include "Frontend/FECommands.h"
#include "Frontend/FEMemCardData.h"
#include "Frontend/FEReply.h"
#include "Frontend/FEStateLinks.h"
#include "Frontend/FEViewerState.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/Career.h"
#include "Game/LevelList.h"
#include "Game/SaveGameFiles.h"
#include "Renderer/FrontEnd.h"
#include "System/FileName.h"
#include "System/SystemUtilities.h"
#include "System/language/LocalText.h"
#include "felib/Source/IFrontend.h"

char playerName[8] = "";
char defaultPlayerName[8] = "ULO";
char currentNameLetter = 'A';
int flashValue = 0;
bool bEnteringName = false;
char tempPlayerName[12] = "";
int iFEMissionNumber = 0;

namespace {

constexpr int MAX_NAME = 7;
// The card refuses '*', '?', '/' and '\\' in a name; the others the font cannot draw.
constexpr char illegalChars[9] = {'*', '?', '/', '\\', '_', '|', '}', '{', '@'};

// Six words of which the hidden names are parts; theTable picks each as (offset, length) into
// the words laid end to end, so no hidden name is stored whole.
constexpr char aWordFromChildren[6][16] = {"SPARKPLUGS", "TOYBOXES", "CLAPPERBOARD", "GARAGEDOOR", "SUPERFILMBUFF",
                                           "WHATEVERYTHING"};
constexpr unsigned char theTable[4][2] = {{16, 6}, {48, 6}, {69, 7}, {84, 5}};
const char* const kUnlockScreens[4] = {"ULTO", "ULCA", "ULFI", "ULME"};

int s_iCheat = 0;

CFEViewerState* Frontend() {
    if (!g_pCurrentState || g_pCurrentState->GetStateID() != CFEViewerState::STATE_ID) return nullptr;
    return static_cast<CFEViewerState*>(g_pCurrentState);
}

void SetFail(eNameEntryFailReasons e) {
    if (CFEViewerState* p = Frontend()) p->m_nameEntryFail = e;
}

// Hidden name k as assembled from the words, into out (at least 8 bytes).
void HiddenName(int k, char* out) {
    const char* words = &aWordFromChildren[0][0];
    std::memcpy(out, words + theTable[k][0], theTable[k][1]);
    out[theTable[k][1]] = '\0';
}

void ShowUnlockScreen(int k) {
    CFEViewerState* p = Frontend();
    if (!p || !p->GetInterface()) return;
    char label[5];
    std::memcpy(label, kUnlockScreens[k], 5);
    p->GetInterface()->SetScreen(label, true, false, false);
}

void StepLetter(int step) {
    unsigned char c = static_cast<unsigned char>(currentNameLetter);
    do c = static_cast<unsigned char>(c + step);
    while (!CheckLetterOk(static_cast<char>(c)));
    currentNameLetter = static_cast<char>(c);
    PlaySound(IDS_FE_SELECT);
    flashValue = 0;
}

} // namespace

bool CheckLetterOk(char c) {
    for (char bad : illegalChars)
        if (c == bad) return false;
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 32 && u <= 126;
}

// The name offered for a new career: the last one accepted (at first "ULO"), or, when the card
// already holds a career of that name, the first of it with a digit 2 to 9 at its end (in place
// of its seventh letter) that the card does not hold, so that accepting the offer never meets
// the overwrite question. A card holds at most six careers, so one of the eight is free.
static void OfferedName(char (&out)[8]) {
    std::snprintf(out, sizeof out, "%s", defaultPlayerName);
    if (!CareerIsOnCard(out)) return;
    const size_t at = std::strlen(out) < MAX_NAME ? std::strlen(out) : MAX_NAME - 1;
    for (char digit = '2'; digit <= '9'; ++digit) {
        out[at] = digit;
        out[at + 1] = '\0';
        if (!CareerIsOnCard(out)) return;
    }
    std::snprintf(out, sizeof out, "%s", defaultPlayerName);
}

void SetupNameEntry() {
    bEnteringName = true;
    currentNameLetter = 'A';
    OfferedName(playerName);
    flashValue = 0;
    careerCopy = Career;
}

void CancelNameEntry() {
    bEnteringName = false;
    std::snprintf(playerName, sizeof playerName, "%s", defaultPlayerName);
}

void AddToPlayerName() {
    const size_t n = std::strlen(playerName);
    if (n < MAX_NAME) {
        playerName[n] = currentNameLetter;
        playerName[n + 1] = '\0';
        PlaySound(IDS_FE_OK);
    } else {
        SetFail(NE_FAIL_TOO_LONG);
        PlaySound(IDS_FE_CANCEL);
    }
}

void TrimFromPlayerName() {
    const size_t n = std::strlen(playerName);
    if (n == 0) {
        PlaySound(IDS_FE_CANCEL);
        return;
    }
    playerName[n - 1] = '\0';
    PlaySound(IDS_FE_OK);
}

void NextNameLetter() { StepLetter(1); }
void PrevNameLetter() { StepLetter(-1); }

const char* GetPlayerName() {
    ++flashValue;
    if (flashValue < 13) {
        if (currentNameLetter == ' ')
            std::snprintf(tempPlayerName, sizeof tempPlayerName, "%s_", playerName);
        else
            std::snprintf(tempPlayerName, sizeof tempPlayerName, "%s%c", playerName, currentNameLetter);
    } else {
        std::snprintf(tempPlayerName, sizeof tempPlayerName, "%s", playerName);
    }
    if (flashValue >= 25) flashValue = 0;
    return tempPlayerName;
}

const char* GetNameEntryInfo() {
    CFEViewerState* p = Frontend();
    switch (p ? p->m_nameEntryFail : NE_FAIL_NONE) {
    case NE_FAIL_NO_CHARS: return lgGetText(T_Name_must_contain_some_characters);
    case NE_FAIL_TOO_LONG: return lgGetText(T_You_have_reached_the_maximum_number_of_characters);
    case NE_FAIL_INVALID_NAME: return lgGetText(T_Invalid_name);
    default: return "";
    }
}

void AcceptNameEntry() {
    for (int k = 0; k < 4; ++k) {
        char hidden[8];
        HiddenName(k, hidden);
        if (std::strcmp(hidden, playerName) != 0) continue;
        switch (k) {
        case 0: gs_iCheatUnlocks |= CHEAT_UNLOCK_TOYS; break;
        case 1: gs_iCheatUnlocks |= CHEAT_UNLOCK_CARS; break;
        case 2: s_iCheat = 1; break;
        default:
            SaveGameFiles.CheatUnlockAllTrainingGames();
            gs_iCheatUnlocks |= CHEAT_UNLOCK_CARS | CHEAT_UNLOCK_TOYS;
            s_iCheat = 1;
            break;
        }
        if (gs_iCheatUnlocks & CHEAT_UNLOCK_CARS) Career.CheatUnlockAllCars();
        if (gs_iCheatUnlocks & CHEAT_UNLOCK_TOYS) Career.CheatUnlockAllToys();
        ShowUnlockScreen(k);
        return;
    }
    bool bLetter = false;
    for (const char* p = playerName; *p; ++p)
        if (*p != ' ') bLetter = true;
    if (bLetter) {
        std::snprintf(defaultPlayerName, sizeof defaultPlayerName, "%s", playerName);
        std::snprintf(Career.PlayerName, sizeof Career.PlayerName, "%s", playerName);
        exitReason = FE_EXIT_NEW_GAME;
        bEnteringName = false;
        if (CFEViewerState* p = Frontend()) p->SetNewCareerMode();
        return;
    }
    PlaySound(IDS_FE_CANCEL);
    SetFail(playerName[0] ? NE_FAIL_INVALID_NAME : NE_FAIL_NO_CHARS);
}

bool IsCheatOn() { return s_iCheat != 0; }
void SetCheat(bool bOn) { s_iCheat = bOn ? 1 : 0; }

int GetCareerStuntLockStatus(int iFilm, int iStunt, unsigned short* pData) {
    const bool bLocked = !felink::IsStuntOpen(iFilm, iStunt) && IsGameLocked() && !s_iCheat;
    // A stunt whose files the disc lacks cannot be played, whatever the career has opened.
    const bool bClosed = bLocked || !felink::IsStuntOnDisc(iFilm, iStunt);
    const int state = bClosed ? 2 : 4;
    if (pData) {
        pData[0] = 0xFFFC;
        pData[2] = static_cast<unsigned short>(state);
    }
    return state;
}

int GetTrainingGameLockStatus(int iSubtype, int iCourse, unsigned short* pData) {
    // Barrel chase 1, auto test 2, stunt track 3; a course outside the tables is locked.
    SAELSlockStatus status = SA_ELS_Locked;
    const unsigned course = static_cast<unsigned>(iCourse);
    if (iCourse >= 0) {
        switch (iSubtype) {
        case AG_BARREL_CHASE: status = CArenaAccessStatus::getStatusBarrelChase(course); break;
        case AG_AUTO_TEST: status = CArenaAccessStatus::getStatusAutoTesting(course); break;
        case AG_RACE_TRACK: status = CArenaAccessStatus::getStatusStuntTrack(course); break;
        default: break;
        }
    }
    const bool bLocked = status == SA_ELS_Locked;
    if (pData) {
        pData[0] = 0xFFFC;
        pData[2] = static_cast<unsigned short>(bLocked && IsGameLocked() ? 2 : 4);
    }
    return bLocked ? 1 : 0;
}

const char* GetCareerScorePercentage() {
    static char s_text[16];
    const int film = filmoLevel >= 0 && filmoLevel < 7 ? filmoLevel : 0;
    // The arena row's stunts are the five shows, each a film of one stunt.
    int count = 0;
    const int* pPercentages = film < 6 ? CareerFilmPercentages(Career, film, &count)
                                       : CareerFilmPercentages(Career, ARENASTUNT1 + iFEMissionNumber, &count);
    const int stunt = film < 6 ? iFEMissionNumber : 0;
    const int pct = pPercentages && stunt >= 0 && stunt < count ? pPercentages[stunt] : 0;
    std::snprintf(s_text, sizeof s_text, film == 0 ? "%d %%" : "%d%%", pct);
    return s_text;
}

const char* GetMemoryCardFileName() { return ""; }

void PlayTrailer() {
    SetGameState(10235, nullptr, static_cast<DWORD>(filmoLevel));
    g_bRemoveGameState = 1;
}

// ---- Training launchers and the renderer toggle ----------------------------------------------

namespace {
int s_iRendererCheats = 0;
} // namespace

bool PlayPrecisionTest(int n) {
    gs_LevelList.SetLevel(gs_LevelList.GetMinigamePrecisionLevel());
    gs_LevelList.SetMission(n - 1);
    return true;
}

bool PlaySkillTest(int n) {
    gs_LevelList.SetLevel(gs_LevelList.GetMinigameSkillLevel());
    gs_LevelList.SetMission(n - 1);
    return true;
}

bool PlaySpeedTest(int n) {
    const int level = gs_LevelList.GetMinigameSpeedLevel(static_cast<unsigned>(n - 1));
    // A test past the last speed course names no level: the list stays where it was.
    if (level < 0) return false;
    gs_LevelList.SetLevel(level);
    gs_LevelList.SetMission(0);
    return true;
}

void ToggleGreenClip() {
    s_iRendererCheats ^= 4;
    setRendererCheats(s_iRendererCheats);
}

bool IsGreenClipOn() { return (s_iRendererCheats & 4) != 0; }

// ---- The front end's training choices ----------------------------------------------------------

namespace {

struct TrainingTests {
    unsigned subtype; // the lock tables' game type
    unsigned short firstItem;
    int count;
    bool (*pfnLaunch)(int);
};
constexpr TrainingTests kTrainingTests[3] = {
    {AG_AUTO_TEST, FEI_TRAINING_PRECISION_1, 5, &PlayPrecisionTest},
    {AG_RACE_TRACK, FEI_TRAINING_SPEED_1, 7, &PlaySpeedTest},
    {AG_BARREL_CHASE, FEI_TRAINING_SKILL_1, 3, &PlaySkillTest},
};

bool CurrentMissionOnDisc() {
    const char* pszLevel = gs_LevelList.GetLevelFilename();
    const char* pszMission = gs_LevelList.GetMissionFilename();
    if (!pszLevel || !pszMission) return false;
    char acLevel[64], acMission[64];
    std::snprintf(acLevel, sizeof acLevel, "levels\\%s", pszLevel);
    std::snprintf(acMission, sizeof acMission, "stunts\\%s", pszMission);
    return GetFileLength(acLevel) > 0 && GetFileLength(acMission) > 0;
}

} // namespace

bool PlayTrainingTest(bool (*pfnLaunch)(int), int n) {
    const int level = gs_LevelList.GetLevelIndex(), mission = gs_LevelList.GetMissionIndex();
    // The test played last leaves the list on it: the same choice again names it again, and is
    // played again. A launcher that names no test, or a test whose files the disc lacks (which
    // would end the run at its load), is refused and the level list left where it was.
    if (!pfnLaunch(n) || !CurrentMissionOnDisc()) {
        gs_LevelList.SetLevel(level);
        gs_LevelList.SetMission(mission);
        return false;
    }
    SetRecordReplayMode(1);
    exitReason = FE_EXIT_PLAY_ARENA_GAME;
    g_bRemoveGameState = 1;
    return true;
}

bool HandleTrainingItem(unsigned short message, unsigned short id, unsigned short* pData) {
    for (const TrainingTests& t : kTrainingTests) {
        if (id < t.firstItem || id >= t.firstItem + t.count) continue;
        const int n = id - t.firstItem + 1;
        if (message == 130) {
            GetTrainingGameLockStatus(static_cast<int>(t.subtype), n - 1, pData);
        } else if (message == 131) {
            // A locked course is refused even when its button is reached some other way.
            const bool bLocked = GetTrainingGameLockStatus(static_cast<int>(t.subtype), n - 1, nullptr) && IsGameLocked();
            if (bLocked || !PlayTrainingTest(t.pfnLaunch, n)) PlaySound(IDS_FE_CANCEL);
        }
        return true;
    }
    return false;
}
