#include "Sound/ee/CarWheelSounds.h"

#include "SoundObj/SkidSound.h"

namespace {

constexpr float kSkidPitchPerSlide = 0.1518603f;
constexpr float kSkidLeastPitch = 0.7f;
constexpr float kStillWheel = 0.1f;    // slower than this a wheel makes no sound
constexpr float kFadingWheel = 0.2f;   // below this the rolling noise fades in
constexpr float kRollPitchSpeed = 0.1f; // the pitch is full from 10 up
constexpr float kRollVolSpeed = 0.02f;  // the volume is full from 50 up

} // namespace

SkidSound::SkidSound(int iBank, const MAv3* pPos, const MAv3* pVel, const float* pSkid, const int* pSurface)
    : SoundObj3D(iBank, 0, pPos, pVel, false, 1.0f, 1.0f, false), skid(pSkid), surface(pSurface) {}

bool SkidSound::playback() {
    // The tables and their bank live with the skid manager: without it the tyres are silent, and
    // the surface is looked up again once it is there.
    const SkidSoundManager* m = SkidSoundManager::me;
    if (!m || *skid < 1.0f || *surface == 0) return false;
    if (*surface != curr_surface) {
        curr_surface = *surface;
        // An unmapped surface answers -1 and leaves the factors as they were.
        const int k = m->skid_sample_query(curr_surface, &pitchm, &volm);
        noisy = k >= 0;
        if (noisy) swap(k);
    }
    if (!noisy) return false;
    const float s = *skid;
    set_pitch(s * pitchm * kSkidPitchPerSlide + kSkidLeastPitch);
    set_vol((s > 1.0f ? s - 1.0f : 0.0f) * volm / 3.0f);
    return true;
}

WheelSound::WheelSound(int iBank, int iSample, const MAv3* pPos, const MAv3* pVel, const int* pSurface)
    : SoundObj3D(iBank, iSample, pPos, pVel, false, 1.0f, 1.0f, false), surface(pSurface) {}

bool WheelSound::playback() {
    const float v = vel ? vel->Magnitude() : 0.0f;
    if (v < kStillWheel) return false;
    if (surface) {
        const SkidSoundManager* m = SkidSoundManager::me;
        if (!m) return false;
        if (*surface != curr_surface) {
            curr_surface = *surface;
            // Unlike the skid, a surface outside the rolling table (none under the wheel among
            // them) makes no noise.
            int k = -1;
            if (curr_surface >= 1 && curr_surface <= m->wnoise.num) k = m->wnoise_sample_query(curr_surface, &pitchm, &volm);
            noisy = k >= 0;
            if (noisy) swap(k);
        }
        if (!noisy) return false;
    }
    const float pitchSpeed = v * kRollPitchSpeed < 1.0f ? v * kRollPitchSpeed : 1.0f;
    float vol = (v * kRollVolSpeed < 1.0f ? v * kRollVolSpeed : 1.0f) * volm;
    if (v < kFadingWheel) {
        const float fade = (v - kStillWheel) * 10.0f;
        vol *= fade > 0.0f ? fade : 0.0f;
    }
    set_pitch((0.4f + 0.6f * pitchSpeed) * pitchm);
    set_vol(vol);
    return true;
}
