// TEMPORARY: see PlayerNameSeam.h.
#include "Frontend/PlayerNameSeam.h"

#include <cstdio>

namespace {
char gs_szPlayerName[8] = "";
}

const char* GetPlayerName() { return gs_szPlayerName; }
// Null gives the empty name; longer names are cut to seven characters and the terminator.
void SetPlayerNameForTests(const char* pszName) { std::snprintf(gs_szPlayerName, sizeof gs_szPlayerName, "%s", pszName ? pszName : ""); }
