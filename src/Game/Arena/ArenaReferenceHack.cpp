#include "Game/Arena/ArenaReferenceHack.h"

#include "hw/trace.h"

// Only the trace of the start-up order sees it.
void saArenaReferenceHack() { hw::trace::Record("saArenaReferenceHack"); }
