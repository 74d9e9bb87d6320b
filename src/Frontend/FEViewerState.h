// CFEViewerState: the game state of the main menus. It runs the main-menu project on the
// front-end library, feeds it the pad, draws it inside OnUpdate (the main loop's renderer is idle
// while the front end owns the screen), plays the menu sounds and answers the library's callback.
// It ends on a menu command that starts play or after 1,500 idle frames on "MAIN"; its result is
// the exit reason on which the routing hub picks the next state. It also carries the card
// requests of the menus (a small machine of modes and statuses, each request run a few frames
// after its waiting screen is up) and the player's name entry.
#pragma once

#include "Frontend/FrontendGlobals.h"
#include "System/Director/GameState.h"

class IFrontend;
class FEMusicSound;

enum MEMCARD_MODE {
    FE_MC_MODE_NOT_ACTIVE = 0,
    FE_MC_MODE_NEW_CAREER = 1,
    FE_MC_MODE_LOAD_CAREER = 2,
    FE_MC_MODE_LOAD_CONFIG = 3,
    FE_MC_MODE_SAVE_CONFIG = 4,
    FE_MC_MODE_LOAD_REPLAY = 5,
};

enum MEMCARD_STATUS {
    FE_MC_STATE_NO_ACTION = 0,
    FE_MC_STATE_NO_CARD = 1,
    FE_MC_STATE_NO_SPACE = 2,
    FE_MC_STATE_UNFORMATTED = 3,
    FE_MC_STATE_LOAD_ERROR = 4,
    FE_MC_STATE_FORMAT_ERROR = 5,
    FE_MC_STATE_SAVE_ERROR = 6,
    FE_MC_STATE_OVERWRITE_CHECK = 7,
    FE_MC_STATE_FORMATTING = 8,
    FE_MC_STATE_SAVING = 9,
    FE_MC_STATE_LOADING = 10,
    FE_MC_STATE_REQ_LOAD = 11,
    FE_MC_STATE_REQ_SAVE = 12,
    FE_MC_STATE_REQ_FORMAT = 13,
    FE_MC_STATE_REQ_OVERWRITE = 14,
    FE_MC_STATE_OK = 15,
    FE_MC_STATE_MAXIMUM_SAVES = 16,
};

enum eMemCardRequest {
    FE_MC_REQ_NONE = 0,
    FE_MC_REQ_CHECK = 1,
    FE_MC_REQ_NEW_CAREER = 2,
    FE_MC_REQ_OVERWRITE_CAREER = 3,
    FE_MC_REQ_FORMAT_CARD = 4,
    FE_MC_REQ_OVERWRITE_CHECK = 5,
    FE_MC_REQ_LOAD_KESTRAVA = 6,
    FE_MC_REQ_LOAD_CONFIG = 7,
    FE_MC_REQ_SAVE_CONFIG = 8,
};

// Why the front end's name entry refused a name (the career saver's own list has another 3).
enum eNameEntryFailReasons {
    NE_FAIL_NONE = 0,
    NE_FAIL_NO_CHARS = 1,
    NE_FAIL_TOO_LONG = 2,
    NE_FAIL_INVALID_NAME = 3,
    NE_FAIL_END = 4,
};

// Menu sounds of sound block 0.
enum { IDS_FE_CANCEL = 0, IDS_FE_ERROR = 1, IDS_FE_OK = 2, IDS_FE_SELECT = 3 };

class CFEViewerState : public CNormalState {
    DECLARE_GAMESTATE(CFEViewerState, 0x90)
public:
    enum { IDLE_FRAMES = 1500, REQUEST_FRAMES = 24, REQUEST_RUN_AT = 4 };
    enum : unsigned { NO_PAD = 0x8000, START_ONLY = 0x100 };

    ~CFEViewerState() override;
    DWORD OnFinish() override;
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer*) override {}
    void OnRender2D(CBasicRenderer*) override {}
    void OnFocusLost(DWORD) override {}
    void OnFocusState(DWORD, DWORD) override {}

    // One frame with the frame's menu input word (OnUpdate reads it from pad 1, or NO_PAD).
    void UpdateWithInput(unsigned int uPad);
    void SetFEMusicVolume(float fVolume);
    IFrontend* GetInterface() { return pFEInterface; }

    // ---- Card requests of the menus ----
    void UpdateMemoryCard();
    void UpdateCardInfo();
    void UpdateKestravaInfo();
    void SetNewCareerMode();
    void SetLoadCareerMode();
    void SetConfigLoadMode();
    void SetConfigSaveMode();
    void SetLoadReplayMode();
    void LeaveMemcardMode();
    void RequestNewCareer();
    void RequestOverwriteCareer();
    void RequestLoadCareer();
    void RequestLoadReplay(int iIndex);
    void RequestConfigLoad();
    void RequestConfigSave();
    void RequestFormat();
    const char* GetCardFilename(int iIndex);
    void HandleMemCardAccept(int iIndex);

    MEMCARD_MODE m_memcardMode;
    MEMCARD_STATUS m_memcardStatus;
    int LEVEL_ID;
    bool m_bIsCardPresent;
    bool m_bConfigPresent;
    bool m_bNewGameRequested;
    eMemCardRequest m_eMemcardRequest;
    int m_memcardReqTimer;
    char m_kestravaToLoad[32];
    eNameEntryFailReasons m_nameEntryFail;
    IFrontend* pFEInterface;
    int myPad;
    int idleTimer;
    void* m_xavcb;
    FEMusicSound* m_musicLeft;
    FEMusicSound* m_musicRight;
    int m_loadIndex;
    // The card has been read once since the state started (later reads follow card changes).
    bool m_bCardInfoRead;

private:
    void ShowScreen(const char* pszLabel, bool bClearStack, bool bPushCurrent, bool bResetButtons);
    // Shows a request's waiting screen and runs the request REQUEST_FRAMES frames later.
    void BeginCardRequest(const char* pszLabel, bool bClearStack, bool bResetButtons, MEMCARD_STATUS eStatus);
    bool RequestIsDue();
    void HandleNewCareer(bool bChanged);
    void HandleLoadCareer(bool bChanged);
    void HandleLoadConfig(bool bChanged);
    void HandleSaveConfig(bool bChanged);
    void HandleLoadReplay(bool bChanged);
    // Status 13 of the new-career and options-save modes: the card is formatted, then `pfnNext`.
    void HandleFormat(void (CFEViewerState::*pfnNext)());
};

void FE_MessageHandler(unsigned short message, unsigned short id, unsigned short* data);
void DrawFrontend();
CFEViewerState* GetFrontendState();
int PlayStunt(int iFilm, int iStunt);
void StartScreenCentre();
void CancelScreenCentre();
void MoveScreenPosition(int dx, int dy);
// Career locks off: every car, toy and training course of the career opened.
void UnlockGame();

// ---- Name entry and menu services ----
void SetupNameEntry();
void CancelNameEntry();
void AddToPlayerName();
void TrimFromPlayerName();
void NextNameLetter();
void PrevNameLetter();
bool CheckLetterOk(char c);
const char* GetPlayerName();
const char* GetNameEntryInfo();
void AcceptNameEntry();
// 4 open or 2 disabled, written as a state reply.
int GetCareerStuntLockStatus(int iFilm, int iStunt, unsigned short* pData);
// 1 when that course of the training game (1 barrel chase, 2 auto test, 3 stunt track) is
// locked; the reply is 2 only while the game's locks apply.
int GetTrainingGameLockStatus(int iSubtype, int iCourse, unsigned short* pData);
const char* GetCareerScorePercentage();
const char* GetMemoryCardFileName();
void PlayTrailer();
// Training launchers: the level list set to test n (1-based) of each training game; false (the
// list unchanged) when there is no such course.
bool PlayPrecisionTest(int n);
bool PlaySkillTest(int n);
bool PlaySpeedTest(int n);
// Test n of a training game from the front end, however often it was played before: the level
// list moved by the launcher, replays recorded and the front end left for the training loop;
// false (nothing changed) when the launcher names no test or the disc lacks its files.
bool PlayTrainingTest(bool (*pfnLaunch)(int), int n);
// The training buttons' items (131 play, 130 lock state); false for any other item.
bool HandleTrainingItem(unsigned short message, unsigned short id, unsigned short* pData);
// The renderer's clipped-green debug switch (renderer switch bit 4).
void ToggleGreenClip();
bool IsGreenClipOn();
// The hidden-name cheat: every film and career stunt open in the lock-state replies.
bool IsCheatOn();
void SetCheat(bool bOn);

extern int flashValue;
extern char playerName[8];
extern char defaultPlayerName[8];
extern char currentNameLetter;
extern bool bEnteringName;
extern char tempPlayerName[12];
extern int iFEMissionNumber;
