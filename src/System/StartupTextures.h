// The three permanent texture sets that start-up loads: the task icons, the overlay images and
// the won-toy floor. One that the disc leaves out is done without (its pictures are not drawn);
// one that is on the disc but refused, or an overlay set without every image the game draws from
// it, stops start-up with the file and the reason.
#pragma once

#include "system/Types.h"

// Loads groups 4, 0 and 6 in that order; 0 with the start-up failure set when one is refused.
BOOL LoadStartupTextureSets();
