// TEMPORARY: the least the level asks of the game flow until it exists: the in-game shadows
// switch. The water effect's stand-in is the effects' own.
#pragma once

#include "system/Types.h"

// The front end's in-game shadows option (on by default).
BOOL InGameShadowsEnabled();
void SetInGameShadowsEnabled(BOOL bOn);

// The water effect's model numbers: the level passes its A pair as the high-detail numbers and
// its B pair as the middle-detail ones (-1: no such model).
#include "Sfx/SfxServices.h"
