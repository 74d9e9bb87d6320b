/*
 * Turns a module name into a disc path, notes that path in the hardware trace and passes it to the
 * loader.
 */
#include "System/LoadModule.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "System/FileName.h"
#include "hw/trace.h"
#include "sce/sif.h"

BOOL LoadModule(const char* pszName, int iArgLength, const char* pszArgs) {
    char szName[64];
    int i = 0;
    // Keeps at most 63 characters; a null name gives an empty one.
    for (; pszName && pszName[i] && i < static_cast<int>(sizeof szName) - 1; ++i)
        szName[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(pszName[i])));
    szName[i] = 0;

    char szPath[128];
    std::snprintf(szPath, sizeof szPath, "%sMODULES\\%s;1", GetFilePrefix(), szName);
    hw::trace::Record(std::string("LoadModule(") + szPath + ")");
    return sceSifLoadModule(szPath, iArgLength, pszArgs) >= 0;
}
