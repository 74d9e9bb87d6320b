// CMemCardSaver, the common base of the savers: selects a save folder with its icon and title,
// loads and saves whole files with up to five attempts per step, reads every saved file back and
// compares it, and maps the device's errors to the savers' result codes. Every call blocks until
// the card has finished; the optional draw routine keeps the screen moving while it waits. A save
// that makes its folder and fails removes the folder again, and every failed load or save is
// logged with its folder, its file and the card's error.
#pragma once

#include "System/Memory.h"
#include "system/Types.h"

enum eMCStatus {
    mcOK = 0,
    mcCardRemoved = 1,
    mcUnformatted = 2,
    mcCardError = 3,
    mcCorruptData = 4,
    mcOutOfMemory = 5,
};

const char* MCStatusName(eMCStatus e);
const char* MCErrorName(MC_ERROR e);

class CMemCardSaver {
public:
    typedef void (*DRAWFUNC)();

    void SetDrawFunc(DRAWFUNC pfn) { drawFunc = pfn; }
    // True unless the device reports that the card was changed (the change flag stays set).
    bool SetCardSettings(const char* pszDir, const char* pszIcon, const char* pszTitle, int iTitleBreak);
    eMCStatus LoadFile(const char* pszName, char* pBuffer, unsigned uSize);
    eMCStatus SaveFile(const char* pszName, const char* pBuffer, unsigned uSize);
    eMCStatus OpenFile(const char* pszName, EAccessMode mode);
    eMCStatus ReadFile(char* pBuffer, int iSize);
    eMCStatus WriteFile(char* pBuffer, int iSize);
    eMCStatus CloseFile();
    void WaitForCompletion();
    eMCStatus WaitForResult();
    eMCStatus GetErrorReason();
    static u32 ChecksumGenerator(const unsigned char* pData, unsigned uSize);
    static eMCStatus MapError(MC_ERROR e);
    // Polls until the device is idle with the folder listed again, so a file just written has
    // its directory entry.
    static void RefreshListing();
    // Forgets the settings last applied (a new run or a test starts afresh).
    static void ForgetCardSettings();

    // Brings the folder's system files up to date; a failure the device took back (a half-written
    // file it deleted again) still fails, as mcCardError.
    eMCStatus SaveSystemFiles();
    // Whether the device is on the folder of the settings applied last (a folder name the device
    // refuses leaves it on the one before).
    static bool OnAppliedFolder();
    // Whether the folder of the settings applied last is on the card.
    bool FolderExists();
    // Deletes every file of that folder, then the folder: what a save that made the folder leaves
    // when it fails. False when something stayed (the card was pulled, a delete failed).
    bool RemoveFolder();
    // The file the following card steps are on, for the failure log (OpenFile notes its own).
    static void NoteFile(const char* pszName);
    // e, after printing "memory card: could not <what> (<folder>/<file>): ..." when it is not mcOK.
    static eMCStatus Report(eMCStatus e, const char* pszWhatFormat, ...) __attribute__((format(printf, 2, 3)));

    // How many times SetCardSettings built the system file (tests).
    static int s_iSysFilesBuilt;

    DRAWFUNC drawFunc = nullptr;
    static char lastDirName[32];
    static char lastIconName[32];
    static char lastIconTitle[32];
};
