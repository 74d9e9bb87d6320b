// TEMPORARY stand-in for a pedestrian's voice, until the sound subsystem's pedestrian vocals land:
// CPedSound keeps the position, the movement of the last frame and the retrigger delay as the
// real one does, and a shout only counts (the last skin and place are kept) instead of playing a
// vocal from the level's table. That is all a character can observe of its voice.
#pragma once

#include "system/Maths.h"

class CPedSound {
public:
    // Frames a shout holds the next one off.
    static constexpr int kRetriggerDelay = 100;

    CPedSound() = default;

    // Once per frame: the movement since the last call, the new position, one frame less to wait.
    void Update(const MAv3* pPosition);
    // A shout for the skin unless one was made less than kRetriggerDelay frames ago or a flyby is
    // running.
    void Trigger(int iSkin);

    int delay = 1;
    MAv3 position = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 velocity = MAv3(0.0f, 0.0f, 0.0f);

    // What the stand-in records in place of playing.
    unsigned m_nShouts = 0;
    int m_iLastSkin = -1;
};
