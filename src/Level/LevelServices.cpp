// TEMPORARY: see LevelServices.h.
#include "Level/LevelServices.h"

namespace {
BOOL gs_bInGameShadows = 1;
}

BOOL InGameShadowsEnabled() { return gs_bInGameShadows; }
void SetInGameShadowsEnabled(BOOL bOn) { gs_bInGameShadows = bOn; }
