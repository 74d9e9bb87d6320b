/*
 * Builds the disc names that CFile::Open uses, stores a short prefix string, and measures files by
 * opening them briefly.
 */
#include "System/FileName.h"

#include "System/File.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
char s_szFilePrefix[32] = "";
}

void SetFilePrefix(const char* pPrefix) {
    if (!pPrefix || std::strlen(pPrefix) >= sizeof(s_szFilePrefix)) return;
    std::strcpy(s_szFilePrefix, pPrefix);
}

const char* GetFilePrefix() { return s_szFilePrefix; }

BOOL CreateFilename(char* pOut, const char* pName, unsigned uOutSize) {
    if (!pOut || !uOutSize) return 0;
    pOut[0] = 0;
    if (!pName) return 0;
    char szUpper[FILENAME_SIZE];
    size_t uLength = std::strlen(pName);
    if (uLength >= sizeof(szUpper)) return 0;
    // The loop runs to uLength inclusive so that the terminator is copied too.
    for (size_t i = 0; i <= uLength; ++i) szUpper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(pName[i])));
    int n = std::snprintf(pOut, uOutSize, "cdrom0:\\%s;1", szUpper);
    // snprintf returns the length it needed, so a cut-off name is detected and emptied. For
    // example, "a.dat" becomes "cdrom0:\A.DAT;1", which needs 16 bytes with its terminator.
    if (n < 0 || static_cast<unsigned>(n) >= uOutSize) {
        pOut[0] = 0;
        return 0;
    }
    return 1;
}

unsigned GetFileLength(const char* pName) {
    CFile file;
    if (!file.Open(pName, CFILE_READ)) return 0;
    return file.GetLength();
}
