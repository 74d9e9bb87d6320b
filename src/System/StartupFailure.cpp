/*
 * Holds one failure reason in a static buffer, cut at 1023 characters; an empty first character
 * means that none is set.
 */
#include "System/StartupFailure.h"

#include <cstdarg>
#include <cstdio>

namespace {
char s_szText[1024] = "";
}

void StartupFailureSet(const char* pszFormat, ...) {
    if (s_szText[0]) return;
    va_list ap;
    va_start(ap, pszFormat);
    std::vsnprintf(s_szText, sizeof s_szText, pszFormat, ap);
    va_end(ap);
}

const char* StartupFailureText() { return s_szText; }

void StartupFailureClear() { s_szText[0] = 0; }
