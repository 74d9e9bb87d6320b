// A car's tyre noises: the squeal of a sliding wheel and the rolling of a turning one, each on the
// sample its surface calls for (the skid manager's tables), pitched and loudened by how hard the
// wheel slides or how fast the car goes. The tracked vehicles roll on their own track sample, with
// no surface.
#pragma once

#include "SoundObj/SoundObj.h"

class SkidSound : public SoundObj3D {
public:
    // skid: the wheel's slide, 0..3; surface: the physics material under it (0: none).
    SkidSound(int bank, const MAv3* pos, const MAv3* vel, const float* skid, const int* surface);
    bool playback() override;

    const float* skid;
    const int* surface;
    int curr_surface = -2;
    bool noisy = true;
    float pitchm = 1.0f, volm = 1.0f;
};

class WheelSound : public SoundObj3D {
public:
    // vel: what the wheel rolls at; surface null: a track that sounds the same everywhere.
    WheelSound(int bank, int sample, const MAv3* pos, const MAv3* vel, const int* surface);
    bool playback() override;

    const int* surface;
    int curr_surface = -2;
    bool noisy = true;
    float pitchm = 1.0f, volm = 1.0f;
};
