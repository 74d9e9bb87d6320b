// TEMPORARY: see ArenaReferenceHack.h.
#include "Game/Arena/ArenaReferenceHack.h"

#include "hw/trace.h"

void saArenaReferenceHack() { hw::trace::Record("saArenaReferenceHack"); }
