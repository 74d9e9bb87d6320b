// TEMPORARY stand-in for the sound administrator, as far as the reverb goes: the settings in
// force, applied to the sound module through the driver and kept so that a node can put back
// what it found. Replaced by the sound administrator's own code.
#pragma once

#include "system/Types.h"

enum eRevMode {
    eReverb_Room = 1,
    eReverb_StudioA = 2,
    eReverb_StudioB = 3,
    eReverb_StudioC = 4,
    eReverb_Hall = 5,
    eReverb_Space = 6,
    eReverb_Pipe = 9,
};

// Saved and restored as these three 32-bit words (12 bytes).
struct REVERB_SETTINGS {
    s32 on;
    s32 mode; // an eRevMode
    float intensity;
};
static_assert(sizeof(REVERB_SETTINGS) == 12);

class SoundAdmin {
public:
    enum CreateParam { FLYBY = 0, IN_GAME = 1 };

    // The one administrator; the stand-in keeps one for the whole program, on the room reverb.
    static SoundAdmin* get(int iCreateParam);

    REVERB_SETTINGS* GetReverbSettings() { return &reverbSettings; }
    // Sends mode and intensity to the sound module, switches the reverb on or off, and keeps them.
    bool SetReverbSettings(const REVERB_SETTINGS* pSettings);

private:
    REVERB_SETTINGS reverbSettings{1, eReverb_Room, 0.125f};
};
