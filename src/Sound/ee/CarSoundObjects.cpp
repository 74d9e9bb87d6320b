/*
 * Decides, update by update, whether and how a car's engine, pops, horn and siren are heard.
 * Partials and horn read engine speed, group volume and horn state through pointers they keep, so
 * that data must outlive them. Pops work differently: a state machine follows engine speed and
 * load and starts separate one-shot objects that own their position.
 */
#include "Sound/ee/CarSoundObjects.h"

#include <cmath>
#include <cstring>

#include "Actors/Car.h"

EnginePartial::EnginePartial(int iBank, int iSample, const MAv3* pPos, const MAv3* pVel, const float* groupVol,
                             const float* pRevs, const EnginePartialParam& p)
    : SoundObj3D(iBank, iSample, pPos, pVel, false, 1.0f, 1.0f, false), vol(groupVol), revs(pRevs), rpm(p.rpm),
      min1(p.min1), max1(p.max1), max2(p.max2), min2(p.min2) {}

// The strict bounds keep both divisions away from zero: the rising branch needs min1 < r < max1,
// the falling one max2 < r < min2. With min1 1000 and max1 2000, a speed of 1500 gives 0.5.
float EnginePartial::gain(float r) const {
    if (r <= min1 || r >= min2) return 0.0f;
    if (r < max1) return (r - min1) / (max1 - min1);
    if (r > max2) return (min2 - r) / (min2 - max2);
    return 1.0f;
}

// A partial recorded at 0 rpm has no pitch to scale: it plays at its own, as a negative one does.
float EnginePartial::pitch_for(float r) const { return rpm > 0.0f ? r / rpm : 1.0f; }

bool EnginePartial::playback() {
    const float r = std::fabs(*revs);
    if (r <= min1 || r >= min2) return false;
    set_pitch(pitch_for(r));
    set_vol(gain(r) * *vol);
    return true;
}

EnginePops::EnginePops(int iBank, int iSampleBase, int iNumPops, const EnginePopParam& p, const EngineHandlingParam* pEhp)
    : num_pops(iNumPops), bank(iBank), sample_base(iSampleBase), thresh(p.thresh_rpm), freq(p.frequency),
      gen1(0xFFFEE5E8u, 0x11B76u, 0.0f, 1.0f), gen2(0xFFFDF9BDu, 0x207F0u, 0.0f, 1.0f), ehp(pEhp),
      state(STANDSTILL) {}

float EnginePops::pop_vol(float x) { return x <= 0.9f ? (x > 0.1f ? x : 0.1f) * 0.2857143f : 0.2571429f; }

void EnginePops::update(const MAv3* pos, const MAv3* vel, float revs, float load) {
    // A higher freq means fewer pops, since a draw below it ends the update. The state also stands
    // still on such updates and on inaudible ones.
    if (gen2() < freq) return;
    if (!SoundObjBase::snd()->camera_query_audible(pos)) return;
    const float idle = ehp->min_rpm + 250.0f;
    const float d = revs - ehp->min_rpm;
    const float u = gen1();
    bool pop = false;
    switch (state) {
    case STANDSTILL:
        pop = u < 0.15f;
        if (revs > idle) state = ACCELERATING_FROM_STANDSTILL;
        break;
    // The chance of a pop grows with the speed above min_rpm: 500 above it with a threshold of
    // 2000 gives 0.25.
    case ACCELERATING_FROM_STANDSTILL:
        // No threshold: the engine never counts as past it and never pops for it.
        pop = thresh > 0.0f && u < d / thresh;
        if (thresh > 0.0f && d > thresh) state = load == 0.0f ? DECELERATING : OTHER;
        else if (revs > idle && load == 0.0f) state = DECELERATING;
        else if (revs <= idle) state = STANDSTILL;
        break;
    case DECELERATING:
        pop = u < 0.25f;
        if (revs > idle && load != 0.0f) state = OTHER;
        else if (revs <= idle) state = STANDSTILL;
        break;
    case OTHER:
        if (revs <= idle) state = STANDSTILL;
        else if (load == 0.0f) state = DECELERATING;
        break;
    }
    if (!pop || num_pops < 1) return;
    const float g = gen1();
    int bits;
    // The draw's bit pattern, not its value, picks the sample: 0.5 is 1056964608 as an int, which
    // with five pops gives 3.
    std::memcpy(&bits, &g, sizeof bits);
    int k = bits % num_pops;
    if (k < 0) k += num_pops;
    const float x = ehp->max_rpm > 0.0f ? revs / ehp->max_rpm : 1.0f;
    PopSound* p = new PopSound(bank, sample_base + k, *pos, vel ? *vel : MAv3(0.0f, 0.0f, 0.0f), pop_vol(x));
    (void)p; // self-deleting: the sound layer frees it when its channel ends
}

PopSound::PopSound(int iBank, int iSample, const MAv3& pos, const MAv3& vel, float fVol)
    : SoundObj3D(iBank, iSample, &at, &moving, false, 1.0f, fVol, false), at(pos), moving(vel) {
    set_self_delete();
}

HornSound::HornSound(int iBank, int iSample, const MAv3* pPos, const MAv3* pVel, const Car* car)
    : SoundObj3D(iBank, iSample, pPos, pVel, false, 1.0f, 1.0f, false), horn(car) {}

bool HornSound::playback() { return horn->is_horn_sounding(); }

bool SirenSound::playback() {
    const bool now = horn->is_horn_sounding();
    // Only the change from silent to sounding flips the siren, so holding the horn over many
    // frames counts once.
    if (now && now != last_horn) toggle = !toggle;
    last_horn = now;
    return toggle;
}

void CarVolumeGraph::add(int x, float y) {
    if (num_points >= MAX_POINTS) return;
    int at = num_points;
    // Equal throttles go in behind those already there, so the first one added stays first.
    for (int i = 0; i < num_points; ++i)
        if (in[i] > x) {
            at = i;
            break;
        }
    for (int i = num_points; i > at; --i) {
        in[i] = in[i - 1];
        out[i] = out[i - 1];
    }
    in[at] = x;
    out[at] = y;
    ++num_points;
}

// Outside the first and last point, or with fewer than two points, the volume is 0. Points (0,
// 0.2) and (100, 1.0) give 0.6 at load 50.
float CarVolumeGraph::operator()(int load) const {
    for (int k = 0; k + 1 < num_points; ++k) {
        if (in[k] > load || load > in[k + 1]) continue;
        // Two points at one throttle: the first one's volume, not a division by zero.
        if (in[k + 1] == in[k]) return out[k];
        return out[k] + (out[k + 1] - out[k]) / static_cast<float>(in[k + 1] - in[k]) * static_cast<float>(load - in[k]);
    }
    return 0.0f;
}
