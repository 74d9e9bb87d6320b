/*
 * Stores the in-game shadows switch only; nothing is built or released here.
 */
#include "Level/LevelServices.h"

void SetInGameShadowsEnabled(BOOL bOn) { gs_bInGameShadows = bOn; }
