// The sound objects a car sound is made of: engine partials pitched to the engine speed and faded
// by speed windows, the exhaust pops' state machine with its two pinned random sequences, and the
// horn or siren. Each decides every frame, in playback, whether it sounds and how.
#pragma once

#include "Sound/ee/CarSoundParam.h"
#include "Sound/ee/SoundRandom.h"
#include "SoundObj/SoundObj.h"

class Car;

class EnginePartial : public SoundObj3D {
public:
    EnginePartial(int bank, int sample, const MAv3* pos, const MAv3* vel, const float* groupVol, const float* revs,
                  const EnginePartialParam& p);
    bool playback() override;
    // The window's gain at engine speed r (0 outside it) and the pitch for r.
    float gain(float r) const;
    float pitch_for(float r) const;

    const float* vol;
    const float* revs;
    float rpm, min1, max1, max2, min2;
};

class EnginePops {
    KV_HEAP_NEW
public:
    enum State { STANDSTILL = 0, ACCELERATING_FROM_STANDSTILL = 1, DECELERATING = 2, OTHER = 3 };
    EnginePops(int bank, int sample_base, int num_pops, const EnginePopParam& p, const EngineHandlingParam* ehp);
    void update(const MAv3* pos, const MAv3* vel, float revs, float load);
    // The volume of a pop at engine speed ratio x = revs / max_rpm.
    static float pop_vol(float x);

    int num_pops;
    int bank, sample_base;
    float thresh, freq;
    Random<float> gen1, gen2;
    const EngineHandlingParam* ehp;
    State state;
};

// A one-shot pop: it keeps its own copy of where it started, since the car may go before it ends.
class PopSound : public SoundObj3D {
public:
    PopSound(int bank, int sample, const MAv3& pos, const MAv3& vel, float vol);
    MAv3 at, moving;
};

class HornSound : public SoundObj3D {
public:
    HornSound(int bank, int sample, const MAv3* pos, const MAv3* vel, const Car* car);
    bool playback() override;
    const Car* horn;
};

// Each press of the horn switches the siren on or off.
class SirenSound : public HornSound {
public:
    using HornSound::HornSound;
    bool playback() override;
    bool toggle = false;
    bool last_horn = false;
};

// A throttle-to-volume graph of at most 8 points kept sorted by throttle.
struct CarVolumeGraph {
    enum { MAX_POINTS = VolumeGraphParam::MAX_POINTS };
    int num_points = 0;
    int in[MAX_POINTS] = {};
    float out[MAX_POINTS] = {};
    void add(int x, float y);
    float operator()(int load) const;
};
