// CMemCardSaver, the common base of the savers: selects a save folder with its icon and title,
// loads and saves whole files with up to five attempts per step, reads every saved file back and
// compares it, and maps the device's errors to the savers' result codes. Every call blocks until
// the card has finished; the optional draw routine keeps the screen moving while it waits. A save
// that makes its folder and fails removes the folder again, and every failed load or save is
// logged with its folder, its file and the card's error. A creation marks the folder it makes as
// unfinished until its last write is done, so that start-up clears only what a creation cut short
// left, never a folder a player's saves are in.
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
    // The unfinished mark: the 1,024-byte file named like the folder (a system file whose bytes
    // carry nothing else) begins with it while a creation runs. Written in place, so marking and
    // unmarking need no card space beyond the folder's own.
    eMCStatus MarkFolderUnfinished(bool bUnfinished);
    // Whether the folder of the settings applied last carries the mark, or holds nothing at all
    // yet (a creation stopped before the mark was written: at most the mark's file, still empty).
    // False when the card cannot say.
    bool IsFolderMarkedUnfinished();
    // A save that may make its folder: a new folder is marked before the save's first write and
    // unmarked after its last; a failure removes it again, so a folder is made whole or not at
    // all, and one a stop cut short is known by its mark. An existing folder is saved into as it is.
    template <class Save> eMCStatus SaveCreatingFolder(Save save);

    // The file the following card steps are on, for the failure log (OpenFile notes its own).
    static void NoteFile(const char* pszName);
    // e, after printing "memory card: could not <what> (<folder>/<file>): ..." when it is not mcOK.
    static eMCStatus Report(eMCStatus e, const char* pszWhatFormat, ...) __attribute__((format(printf, 2, 3)));
    // The log line of a failed creation whose folder could not be removed.
    static void ReportFolderLeft();

    // How many times SetCardSettings built the system file (tests).
    static int s_iSysFilesBuilt;

    DRAWFUNC drawFunc = nullptr;
    static char lastDirName[32];
    static char lastIconName[32];
    static char lastIconTitle[32];
};

template <class Save> eMCStatus CMemCardSaver::SaveCreatingFolder(Save save) {
    if (FolderExists()) return save();
    eMCStatus e = MarkFolderUnfinished(true);
    if (e == mcOK) e = save();
    if (e == mcOK) e = MarkFolderUnfinished(false);
    if (e != mcOK && !RemoveFolder()) ReportFolderLeft();
    return e;
}
