// TEMPORARY: see HudPlayerCar.h.
#include "Mission/HudPlayerCar.h"

HudPlayerCar* g_pHudPlayerCar = nullptr;
