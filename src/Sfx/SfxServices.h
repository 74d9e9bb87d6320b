// The effects their owners call: the particle effects (wheel spray, car smoke, bursts, sparks,
// smoke trails), the car debris, the explosion, the burning props, the tyre marks and the water;
// the shared ones are made and driven by the driver (Sfx/SfxDriver.h).
#pragma once

#include "Sfx/SfxBursts.h"
#include "Sfx/SfxCarSmoke.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxExplosion.h"
#include "Sfx/SfxFires.h"
#include "Sfx/SfxSkidmark.h"
#include "Sfx/SfxSmokeTrails.h"
#include "Sfx/SfxWheelSpray.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

#include "Sfx/SfxWater.h"

#include "Sfx/SfxDriver.h"
