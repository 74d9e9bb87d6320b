// The three permanent texture sets that start-up loads: the task icons, the overlay images and
// the won-toy floor. One that the disc leaves out or that is refused, or an overlay set without
// every image the game draws from it, stops start-up with the file and the reason: without them
// the debug font, the menus' bars and the head-up display would not be drawn.
#pragma once

#include "system/Types.h"

// Loads groups 4, 0 and 6 in that order; 0 with the start-up failure set when one is refused.
BOOL LoadStartupTextureSets();
