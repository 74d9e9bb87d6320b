// The arena's start-up hook: the engine's start-up calls it so that the arena's code is linked
// and its place in the start-up order is seen; it changes nothing.
#pragma once

void saArenaReferenceHack();
