// The burning props' emitter tunings, one row per emitter of each set (Sfx/SfxTuning.h).
#pragma once

#include "Sfx/SfxTuning.h"

struct SSfxFireSetTuning {
    SSfxEmitterTuning fire, sparks, smoke;
};

extern const SSfxFireSetTuning kSfxDrainFire;
extern const SSfxFireSetTuning kSfxHoopFire;
extern const SSfxFireSetTuning kSfxFenceFire;       // no sparks
extern const SSfxFireSetTuning kSfxLineFire;        // fire line and shed sides (pools and rates scaled)
extern const SSfxFireSetTuning kSfxStationBuilding; // petrol station building sides
extern const SSfxFireSetTuning kSfxStationPump;
extern const SSfxEmitterTuning kSfxTankFlash[3];    // fire 1, fire 2, smoke

// A line set of length L: pools 16 L, 2.5 L and 8 L (whole particles), fire 0.3 L +- 0.15 L a
// frame, sparks and smoke 0.075 L +- 0.0375 L.
SSfxFireSetTuning SfxScaledLineFire(float fLength);
