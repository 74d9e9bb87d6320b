// The player's car object as the in-play state keeps it (null outside play, in a trailer, or when
// the player is not a car): the nodes that call the car directly reach it through here.
#pragma once

#include "Actors/Car.h"

inline Car* GetPlayerCar() { return gs_pPlayerCar; }
