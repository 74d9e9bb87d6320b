/*
 * Keeps the first reported fault in one static buffer and asks the system to exit; an empty buffer
 * means that no fault is kept.
 */
#include "System/ContentFault.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "System/FileName.h"
#include "System/IMG.h"
#include "System/System.h"

const char kContentNotOnDisc[] = "the file is not in the disc archive";

namespace {
char s_szText[512] = "";
}

void ContentFault(const char* pszFile, const char* pszFormat, ...) {
    if (!s_szText[0]) {
        const int n = std::snprintf(s_szText, sizeof s_szText, "%s: ", pszFile && *pszFile ? pszFile : "(no file)");
        va_list ap;
        va_start(ap, pszFormat);
        // snprintf returns the length it wanted, so a name too long for the buffer leaves no room
        // and the reason is dropped.
        if (n > 0 && static_cast<size_t>(n) < sizeof s_szText)
            std::vsnprintf(s_szText + n, sizeof s_szText - static_cast<size_t>(n), pszFormat, ap);
        va_end(ap);
    }
    if (g_pSystem) g_pSystem->Exit(ERR_NOFILE);
}

const char* ContentFaultText() { return s_szText; }

void ContentFaultClear() { s_szText[0] = 0; }

BOOL ContentFileOnDisc(const char* pszName) {
    char szDiscName[FILENAME_SIZE];
    if (!CreateFilename(szDiscName, pszName)) return 0;
    // The directory holds the name without "cdrom0:\" and ";1".
    const size_t uLength = std::strlen(szDiscName);
    // The prefix takes 8 characters and the suffix 2, so a name needs more than 10.
    if (uLength <= 10) return 0;
    szDiscName[uLength - 2] = 0;
    return IMGGetXAVFileInformation(szDiscName + 8, nullptr, nullptr, nullptr);
}
