// What the level reads of the game flow: the front end's in-game shadows switch (on by default).
// The water effect's stand-in is the effects' own.
#pragma once

#include "Frontend/FrontendGlobals.h"
#include "system/Types.h"

// For tests and developer switches: the front end itself never clears it.
void SetInGameShadowsEnabled(BOOL bOn);

// The water effect's model numbers: the level passes its A pair as the high-detail numbers and
// its B pair as the middle-detail ones (-1: no such model).
#include "Sfx/SfxServices.h"
