/*
 * Adapts the screen library's handle-based calls to one static CFile. feFileOpen guards it: FEOpen
 * sets it, FEClose clears it, and seeks and reads fail without it.
 */
#include "System/FEFile.h"

#include "System/File.h"

namespace {
CFile s_feFile;
BOOL feFileOpen = 0;
}

int FEOpen(char* pName, int iMode) {
    if (feFileOpen) return -1;
    // A mode of 0x8001 becomes CFILE_READ | CFILE_ASYNC. Without the read bit no direction is
    // passed, so the open fails.
    int iFlags = ((iMode & FE_MODE_READ) ? CFILE_READ : 0) | ((iMode & FE_MODE_NOWAIT) ? CFILE_ASYNC : 0);
    if (!s_feFile.Open(pName, iFlags)) return -1;
    feFileOpen = 1;
    return FE_FILE_HANDLE;
}

int FESeek(int, int iOffset, int iWhence) {
    if (!feFileOpen) return -1;
    // Worked out in 64 bits so the sum cannot overflow, then clamped to the file: in a 100-byte
    // file, whence 2 with offset 30 gives 70.
    long long llLength = s_feFile.GetLength();
    long long llTarget;
    switch (iWhence) {
    case 0: llTarget = iOffset; break;
    case 1: llTarget = static_cast<long long>(s_feFile.GetPosition()) + iOffset; break;
    case 2: llTarget = llLength - iOffset; break; // back from the end, as the library expects
    default: return -1;
    }
    s_feFile.MoveTo(static_cast<unsigned>(llTarget < 0 ? 0 : llTarget > llLength ? llLength : llTarget));
    return static_cast<int>(s_feFile.GetPosition());
}

int FERead(int, void* pBuffer, int iSize) {
    if (!feFileOpen || iSize <= 0) return 0;
    return static_cast<int>(s_feFile.Read(pBuffer, static_cast<unsigned>(iSize)));
}

void FEClose(int) {
    s_feFile.Close();
    feFileOpen = 0;
}

BOOL FEIsLoading(int) { return !s_feFile.HasCompleted(); }
