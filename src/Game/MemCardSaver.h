// CMemCardSaver, the common base of the savers: selects a save folder with its icon and title,
// loads and saves whole files with up to five attempts per step, reads every saved file back and
// compares it, and maps the device's errors to the savers' result codes. Every call blocks until
// the card has finished; the optional draw routine keeps the screen moving while it waits.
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

    // How many times SetCardSettings built the system file (tests).
    static int s_iSysFilesBuilt;

    DRAWFUNC drawFunc = nullptr;
    static char lastDirName[32];
    static char lastIconName[32];
    static char lastIconTitle[32];
};
