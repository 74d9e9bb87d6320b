// The gearbox the engine sound follows: the engine speed the driven wheels impose through the
// current gear, automatic one-step changes with a short decoupled stretch while the ratio blends,
// and a slew so that the speed never jumps. It drives the sound (and the car's gear-change flag),
// never the car.
#pragma once

#include "Sound/ee/CarSoundParam.h"
#include "SoundObj/SoundObj.h"

class ISerialise;

// Follows *target by at most rate_up upwards and rate_dn downwards per update.
template <class T>
class Slew : public Updateable {
public:
    Slew() = default;
    Slew(T* pTarget, T up, T dn) : rate_up(up), rate_dn(dn), target(pTarget) { reg(this); }
    void update() override {
        if (!target) return;
        if (out < *target) {
            out += rate_up;
            if (out > *target) out = *target;
        } else if (out > *target) {
            out -= rate_dn;
            if (out < *target) out = *target;
        }
    }

    T rate_up{};
    T rate_dn{};
    T out{};
    T* target = nullptr;
};

class Transmission : public Updateable {
public:
    // Longest and shortest gear change, in updates.
    enum { MOST_CHANGE = 40, LEAST_CHANGE = 1 };

    // ehp must declare at least one gear (the car sound makes no transmission otherwise).
    Transmission(EngineHandlingParam* ehp, float* wheel_rpm, float* wspin, float* gear_rpm, bool* on_ground);
    void update() override;
    float engine_rpm() const;
    bool is_decoupled() const { return decoupled; }
    // The replay's record: ten 4-byte fields.
    void Serialise(ISerialise& s);

    bool decoupled = false;
    int changing_gear = 0;
    int curr_gear = 0;
    int next_gear = 0;
    int gearChangeTime = 0;
    EngineHandlingParam* ehp;
    float drive_rpm = 0.0f;
    Slew<float> output;
    float* wheel_rpm;
    float* gear_rpm;
    float* wspin;
    bool* on_ground;
    float ratio = 0.0f;

private:
    void set_rates();
    float gear_ratio(int g) const { return ehp->gear[g].ratio; }
};

// The length in updates of a change across the ratio step at wheel speed w; a step no finite
// length covers (no downward inertia) takes the longest, one of no length (w = 0) the shortest.
int GearChangeTime(float w, float ratioFrom, float ratioTo, float finalRatio, float inertiaDown);
