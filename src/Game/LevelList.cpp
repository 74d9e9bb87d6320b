// TEMPORARY: see LevelList.h.
#include "Game/LevelList.h"

#include "hw/trace.h"

BOOL CLevelList::s_bTrailerMode = 0;
const char* CLevelList::s_pszMissionName = nullptr;
BOOL CLevelList::s_bArena = 0;
int CLevelList::s_iLevelIndex = -1;

void CLevelList::Initialize() { hw::trace::Record("CLevelList::Initialize"); }

const char* CLevelList::GetMissionName() {
    if (s_bTrailerMode) return "Trailer";
    if (!s_pszMissionName) return "None";
    return s_pszMissionName;
}
