// TEMPORARY home of the arena's reference hook, which start-up calls and which has no effect.
// Replaced by the arena's own source when it lands.
#pragma once

void saArenaReferenceHack();
