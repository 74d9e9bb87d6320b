// TEMPORARY stand-in for the sound driver as start-up and the main loop use it: bus volumes,
// pausing, the per-frame updater and the permanent banks, each call noted for tests. Replaced by
// the sound subsystem's own driver and sound objects.
#pragma once

#include "system/ClassInfo.h"

class Sound {
public:
    // Buses 0-3; the volume is clamped to 0 ... 1.
    static void bus_set_vol(int iBus, float fVolume);
    static float bus_get_vol(int iBus);
    static void state_push();
    static void state_pop();
    // Loads entry `entry` of block file `block` into bank slot `slot`; clears a slot.
    static void bank_load(int iSlot, int iBlock, int iEntry);
    static void bank_clear(int iSlot);
};

// Holds a bus volume change as one step of the sound module's frame.
class SoundBusVolume {
public:
    SoundBusVolume() = default;
};

class Updateable {
public:
    static bool paused;
};

// The main loop's per-frame sound update, told the current camera.
class SoundFrameUpdate {
public:
    SoundFrameUpdate();
    ~SoundFrameUpdate();
    void operator()(HOBJECT hCamera);
};

void LoadPermanentSamples();
