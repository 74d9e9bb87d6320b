// CSaveCareerReplayState: the memory-card file browser that saves, overwrites, deletes and loads
// replays and arena layouts. It is pushed over a state that owns a front-end library instance,
// takes over that instance's screens and message handler while it runs, lists up to six files of
// its kind, lets the player type a file name, runs each card operation 20 frames after the working
// screen that announces it, and gives the instance back on the screen it came from.
//
// Modes: 0 a career replay (the play's instance; the career's folder), 1 an arena layout, 2 an
// arena replay, 4 and 5 loading them (the arena editor's instance), 3 a training replay (the play's
// instance; the arena folder's "t-" files).
#pragma once

#include "System/Director/GameState.h"
#include "System/Memory.h"
#include "felib/Source/feTypes.h"

class IFrontend;

class CSaveCareerReplayState : public CNormalState {
    DECLARE_GAMESTATE(CSaveCareerReplayState, 0x270402)
public:
    enum eModeOfOperation {
        MODE_SAVE_CAREER_REPLAY = 0,
        MODE_SAVE_ARENA_LAYOUT = 1,
        MODE_SAVE_ARENA_REPLAY = 2,
        MODE_SAVE_TRAINING_GAME_REPLAY = 3,
        MODE_LOAD_ARENA_LAYOUT = 4,
        MODE_LOAD_ARENA_REPLAY = 5,
    };
    enum eRequestAction { REQ_NOTHING = 0, REQ_SAVE, REQ_DELETE, REQ_OVERWRITE, REQ_LOAD, REQ_FORMAT };
    enum eInfo {
        INFO_NONE = 0,
        INFO_SAVE_OVERWRITE,
        INFO_NO_SPACE,
        INFO_WRONG_CARD,
        INFO_DELETE,
        INFO_NO_CARD,
        INFO_LOAD_FILE,
        INFO_UNFORMATTED,
        INFO_END,
    };
    enum SELECTION_MODE { SEL_NONE = 0, SEL_SAVE, SEL_DELETE, SEL_OVERWRITE, SEL_SAVEOK, SEL_SAVEFAIL, SEL_LOAD };
    // Why the typed name was refused (the front end's name entry has its own list).
    enum eNameEntryFailReasons { NE_FAIL_NONE = 0, NE_FAIL_NO_CHARS, NE_FAIL_TOO_LONG, NE_FAIL_DUPLICATE_NAME, NE_FAIL_END };

    static constexpr int MAX_FILES = 6;
    static constexpr int MAX_NAME_LETTERS = 10;
    // A request's working screen is up for 20 frames before its operation runs.
    static constexpr int REQUEST_FRAMES = 24;
    static constexpr int REQUEST_RUN_AT = 4;

    ~CSaveCareerReplayState() override;
    DWORD OnFinish() override;
    DWORD OnInitialise(void* pParam, DWORD dwMode) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    // One frame with this menu input word (0x8000: no pad): the card, the request, the letters,
    // then the library.
    void UpdateWithInput(unsigned pad);

    static CSaveCareerReplayState* GetCurrentState();
    static void SaveCareerReplayMessageHandler(unsigned short message, unsigned short id, unsigned short* pData);

    void GetMemCardData();
    void RequestSave();
    void RequestOverwrite();
    void RequestLoad(int slot);
    void RequestFormat();
    void RequestDelete();
    void RequestChecker();
    void HandleFileSelection(int slot);
    bool CheckSaveSlotActive(int slot) const;
    // A slot's name as the browser shows it (marked when the file is damaged).
    const char* GetReplaySaveName(int slot) const;
    // Whether the listed file of this menu's kind is on the card but refused by its load's check.
    bool IsListedFileDamaged(const char* pszName) const;
    int CheckLoadOption();
    int CheckSaveOption();
    int CheckDeleteOption() const;
    void StartNameEntry();
    void StartOverwriteNameEntry();
    void AddLetterToSaveName(char c);
    void RemoveLetterFromSaveName();
    void NextLetter();
    void PrevLetter();
    const char* GetUserSaveName();
    void FinishNameEntry(bool bAccept);
    const char* GetNameEntryInfo() const;
    const char* GetInfoText(int line);
    const char* GetWorkingText() const;
    const char* GetTitleText() const;

    MUEntry fileListing[MAX_FILES] = {};
    // Files of the listing whose load would refuse them: their slots show the name marked damaged.
    bool m_bDamaged[MAX_FILES] = {};
    bool m_bLoadOk = false;
    char m_currentLetter = 'A';
    bool m_bEnteringName = false;
    // The name being typed (at most 10 letters), or the name of the file to load: a listed name may
    // be as long as a card file name.
    char m_saveName[32] = {};
    unsigned char m_flashValue = 0;
    IFrontend* m_pFEInterface = nullptr;
    FE_MESSAGE_HANDLER m_oldMessageHandler = nullptr;
    eInfo m_eChangeInfoMessage = INFO_NONE, m_eInfoMessage = INFO_NONE;
    eRequestAction m_requestReason = REQ_NOTHING;
    unsigned char m_requestAction = 0;
    char m_dropbackLabel[5] = {};
    unsigned int m_iSpaceRemaining = 0;
    unsigned int m_iSpaceNeeded = 0;
    bool m_correctCard = true;
    eModeOfOperation m_modeOfOperation = MODE_SAVE_CAREER_REPLAY;
    eNameEntryFailReasons m_nameEntryFailReason = NE_FAIL_NONE;
    SELECTION_MODE m_changeSelectionMode = SEL_NONE, m_selectionMode = SEL_NONE;
    int m_numFiles = 0;
    char m_StoredFile[64] = {};
    // The slot of the last load tried (RequestLoad(-1) tries it again).
    int m_iLoadSlot = 0;

private:
    void ShowScreen(const char* pszLabel, bool bClearStack, bool bPushCurrent, bool bResetButtons);
    void ShowMainScreen();
    void BeginRequest(const char* pszLabel, bool bClearStack, bool bPushCurrent, bool bResetButtons, eRequestAction action);
    void EndRequest();
    void RunRequest();
    void SaveFile();
    void OverwriteFile();
    void DeleteFile();
    void LoadFile();
    void FormatCard();
    bool IsListed(const char* pszName) const;
    // The name as the card's listing shows it: a career replay's carries its film's prefix.
    void FullName(char (&out)[64]) const;
    bool IsLoadMode() const { return m_modeOfOperation >= MODE_LOAD_ARENA_LAYOUT; }
    bool CardPresent() const;
    bool CardFormatted() const;
};
