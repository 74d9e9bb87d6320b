// TEMPORARY stand-in for the arena's replay cameras until they land: in a replay under the
// automatic camera, one camera request (the track camera at a fixed point near the sample
// layout's podium) each time the automatic camera takes over.
#pragma once

#include "Game/Arena/ArenaHooks.h"

SReplayCamReturn saReplayCamerasStandIn(const SReplayCamParams& params);
