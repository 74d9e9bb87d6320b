/*
 * Derives an engine speed for the sound from the wheel speed and the gear ratio. Each update is in
 * one of three states: rolling backwards in gear 0, blending between two ratios, or settled and
 * watching for a shift. The resulting drive_rpm is the target that output slews towards, and
 * engine_rpm reads that output. The car's values are read through pointers that must outlive this
 * object.
 */
#include "Sound/ee/Transmission.h"

#include <cmath>

#include "System/Serialise.h"
#include "System/SerialiseFields.h"

// The slew is listed after the transmission, so each frame it follows this frame's drive speed.
Transmission::Transmission(EngineHandlingParam* pEhp, float* pWheelRpm, float* pWspin, float* pGearRpm, bool* pOnGround)
    : ehp(pEhp), wheel_rpm(pWheelRpm), gear_rpm(pGearRpm), wspin(pWspin), on_ground(pOnGround) {
    reg(this);
    // output points into this very object, so a copy would go on following the original's
    // drive_rpm.
    output.target = &drive_rpm;
    reg(&output);
    if (ehp && ehp->num_gears > 0) {
        if (ehp->gear[0].inertia_up > 0.0f) output.rate_up = ehp->gear[0].inertia_up;
        if (ehp->gear[0].inertia_down > 0.0f) output.rate_dn = ehp->gear[0].inertia_down;
    }
}

void Transmission::set_rates() {
    const GearHandlingParam& g = ehp->gear[curr_gear];
    // A rate of 0 would leave the slew stuck, so a gear without a positive inertia keeps the
    // previous rate.
    if (g.inertia_up > 0.0f) output.rate_up = g.inertia_up;
    if (g.inertia_down > 0.0f) output.rate_dn = g.inertia_down;
}

int GearChangeTime(float w, float ratioFrom, float ratioTo, float finalRatio, float inertiaDown) {
    // For w = 100, ratios 3 and 2, final ratio 4 and inertia 20, this is 100 x 1 x 4 / 20 = 20
    // updates.
    const float q = std::fabs(std::fabs(w) * (ratioFrom - ratioTo) * finalRatio / inertiaDown);
    // 0 / 0 gives NaN and must be caught before the inertia test, which would answer the longest.
    if (q != q) return Transmission::LEAST_CHANGE;
    if (!(inertiaDown > 0.0f) || q >= static_cast<float>(Transmission::MOST_CHANGE)) return Transmission::MOST_CHANGE;
    const int n = static_cast<int>(q);
    return n < Transmission::LEAST_CHANGE ? Transmission::LEAST_CHANGE : n;
}

void Transmission::update() {
    if (!ehp || ehp->num_gears < 1) return;
    set_rates();
    const float w = *wheel_rpm;
    const float F = ehp->final_ratio;
    if (w < 0.0f) {
        curr_gear = 0;
        changing_gear = 0;
        decoupled = false;
        gearChangeTime = 0;
        ratio = gear_ratio(0) * F;
    } else if (changing_gear != 0) {
        // 0 means not yet worked out: the length is fixed at the first blending update. With
        // length 4, t runs 0.25, 0.5, 0.75, 1 and the new gear then takes over.
        if (gearChangeTime == 0)
            gearChangeTime = GearChangeTime(w, gear_ratio(curr_gear), gear_ratio(next_gear), F,
                                            ehp->gear[curr_gear].inertia_down);
        const float t = static_cast<float>(changing_gear) / static_cast<float>(gearChangeTime);
        ratio = gear_ratio(curr_gear) * F * (1.0f - t) + gear_ratio(next_gear) * F * t;
        if (++changing_gear > gearChangeTime) {
            curr_gear = next_gear;
            changing_gear = 0;
            decoupled = false;
            gearChangeTime = 0;
        }
    } else {
        ratio = gear_ratio(curr_gear) * F;
        if (*on_ground && *wspin < 0.4f) {
            // Wheel spin is discounted before judging a shift: wspin 0.25, gear_rpm 1000 and ratio
            // 8 give 6000.
            const float e = (1.0f - *wspin) * *gear_rpm * ratio;
            int next = -1;
            if (curr_gear > 0 && e < ehp->gear[curr_gear].lowest_rpm) next = curr_gear - 1;
            // Tested second, so an upshift wins if both limits are met.
            if (curr_gear < ehp->num_gears - 1 && e > ehp->upshift_rpm) next = curr_gear + 1;
            if (next != -1) {
                next_gear = next;
                decoupled = true;
                changing_gear = 1;
                gearChangeTime = 0;
            }
        }
    }
    drive_rpm = std::fabs(w) * ratio;
    // Past the limit the excess grows with its square root: 100 over becomes 40, 400 over becomes
    // 80.
    if (drive_rpm > ehp->max_rpm) drive_rpm = ehp->max_rpm + 4.0f * std::sqrt(drive_rpm - ehp->max_rpm);
}

float Transmission::engine_rpm() const {
    const float least = ehp ? ehp->min_rpm : 0.0f;
    return output.out > least ? output.out : least;
}

void Transmission::Serialise(ISerialise& s) {
    // The gear fields pass through locals so that values read can be checked before they reach the
    // members.
    s32 changing = changing_gear, curr = curr_gear, next = next_gear, time = gearChangeTime;
    ::Serialise(s, decoupled);
    ::Serialise(s, changing);
    ::Serialise(s, curr);
    ::Serialise(s, next);
    ::Serialise(s, time);
    ::Serialise(s, drive_rpm);
    ::Serialise(s, output.rate_up);
    ::Serialise(s, output.rate_dn);
    ::Serialise(s, output.out);
    ::Serialise(s, ratio);
    if (!s.IsReading()) return;
    // A record from another car or a damaged replay: gears outside this gearbox start over in
    // gear 0 rather than index past its table.
    const int gears = ehp ? ehp->num_gears : 0;
    const bool sane = curr >= 0 && curr < gears && next >= 0 && next < gears && changing >= 0 &&
                      changing <= MOST_CHANGE + 1 && time >= 0 && time <= MOST_CHANGE;
    changing_gear = sane ? changing : 0;
    curr_gear = sane ? curr : 0;
    next_gear = sane ? next : 0;
    gearChangeTime = sane ? time : 0;
    // decoupled was read straight into the member; with no change left to end it, it would stay
    // set.
    if (!sane) decoupled = false;
}
