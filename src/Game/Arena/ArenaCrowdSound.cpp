/*
 * Plays the crowd as pairs of calm and excited sources, cross-faded by one excitement value, and
 * starts the commentator's lines. Constructing ArenaCrowdSound loads the crowd bank, whose records
 * give the volumes and the outline's corners, then builds one pair heard everywhere and one pair
 * per edge of the outline. After that update() refreshes the camera pointers and the excitement,
 * and the sources read them from the owner in their own playback(), so they must not outlive it.
 */
#include "Game/Arena/ArenaCrowdSound.h"

#include <algorithm>
#include <cmath>

#include "Game/Arena/ArenaSpectator.h"
#include "Sound/ee/CVFDecoder.h"
#include "Sound/ee/SoundTypes.h"
#include "SoundObj/SoundLoader.h"
#include "System/Heap/Heap.h"

ArenaCrowdSound<CArenaSpectator>* l_hArenaCrowdSound = nullptr;

namespace {
// The excited crowd is sample 0 of the crowd bank, the calm one sample 1.
constexpr int kExcitedSample = 0, kCalmSample = 1;
// A stadium's outline has a handful of corners; a count beyond this is not ours.
constexpr int kMostCorners = 64;
} // namespace

// Falls off linearly to 0 at a distance of 1. At excitement 0.25 the calm source (level 0) gets
// 0.75 and the excited one (level 1) 0.25, so the pair adds up to 1 anywhere from 0 to 1.
float ArenaCrowdGain(float level, float excitement) { return std::max(1.0f - std::fabs(level - excitement), 0.0f); }

ArenaCrowdSoundPartial::ArenaCrowdSoundPartial(int iSample, float exLevel, const float* exPresent, const bool* pEnabled,
                                               float fLevel)
    : SoundObj(IDB_CROWDSOUND, iSample, false, 1.0f, 0.0f), ex_level(exLevel), ex_present(exPresent), enabled(pEnabled),
      level(fLevel) {}

bool ArenaCrowdSoundPartial::playback() {
    if (!*enabled) return false;
    vol = level * ArenaCrowdGain(ex_level, *ex_present);
    if (flags & SOF_PLAYING) snd()->channel_set_vol(id, vol);
    return true;
}

// camPos and camVel are references to the owner's pointers, so a pointer changed by update() is
// seen here without being passed again.
ArenaCrowdSoundPartial3D::ArenaCrowdSoundPartial3D(int iSample, const MAv3& a, const MAv3& b, const MAv3* const& camPos,
                                                   const MAv3* const& camVel, float exLevel, const float* exPresent,
                                                   const bool* pEnabled, float fLevel)
    : SoundObj3D(IDB_CROWDSOUND, iSample, &pos_, &vel_, false, 1.0f, 0.0f, false), la(a), lb(b), pos_(a),
      vel_(0.0f, 0.0f, 0.0f), cam_pos(camPos), cam_vel(camVel), ex_level(exLevel), ex_present(exPresent),
      enabled(pEnabled), level(fLevel) {}

// Drops the listener onto the edge in the ground plane. For an edge along x from 0 to 10 and a
// camera at x 4, t is 0.4 and the source sits at x 4; with the camera at x -5, t is held to 0 and
// the source stays at the first corner. Its height is the camera's.
bool ArenaCrowdSoundPartial3D::playback() {
    if (!cam_pos || !cam_vel || !*enabled) return false;
    const MAv3& c = *cam_pos;
    const float dx = lb[0] - la[0], dz = lb[2] - la[2];
    const float len2 = dx * dx + dz * dz;
    // An edge whose ends coincide has no direction: its source stays at the corner.
    float t = len2 > 0.0f ? ((c[0] - la[0]) * dx + (c[2] - la[2]) * dz) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    pos_ = MAv3(la[0] + t * dx, c[1], la[2] + t * dz);
    vol = level * ArenaCrowdGain(ex_level, *ex_present);
    if (flags & SOF_PLAYING) {
        snd()->channel_set_pos(id, &pos_);
        snd()->channel_set_vol(id, vol);
    }
    return true;
}

void ArenaCrowdParse(int size, const char* data, ACS_LoadData* d) {
    if (!d || size <= 0 || !data) return;
    CVFDecoder dec(size, data);
    CVFParam p;
    while (dec(&p)) {
        switch (p.type) {
        case 'V':
            if (p.args >= 2 && std::isfinite(p.arg[0]) && std::isfinite(p.arg[1])) {
                d->amb_vol = p.arg[0];
                d->pos_vol = p.arg[1];
            }
            break;
        case 'N': {
            // One outline only; a count that is not a small whole number is ignored.
            if (d->corner || p.args < 1 || !(p.arg[0] >= 0.0f && p.arg[0] <= static_cast<float>(kMostCorners))) break;
            // NaN fails the range test above, so the conversion gets a value from 0 to 64; 4.7
            // becomes 4.
            const int n = static_cast<int>(p.arg[0]);
            if (n == 0) break;
            d->corner = static_cast<MAv3*>(HeapAllocate(static_cast<unsigned>(n) * sizeof(MAv3), 16, __LINE__, "Unspecified"));
            if (!d->corner) break;
            d->num_corners = n;
            d->corners_read = 0;
            break;
        }
        case 'C':
            // A corner before the count, or beyond it, has nowhere to go.
            if (!d->corner || d->corners_read >= d->num_corners || p.args < 2) break;
            if (!std::isfinite(p.arg[0]) || !std::isfinite(p.arg[1])) break;
            // A record gives only x and z; the height can be 0 because playback() takes the
            // camera's.
            d->corner[d->corners_read++] = MAv3(p.arg[0], 0.0f, p.arg[1]);
            break;
        default: break;
        }
    }
}

void ArenaCrowdFreeLoadData(ACS_LoadData* d) {
    if (!d) return;
    if (d->corner) HeapFree(d->corner);
    d->corner = nullptr;
    d->num_corners = d->corners_read = 0;
}

template <class T> void ArenaCrowdSound<T>::data_cback(int size, const char* data, void* param) {
    ArenaCrowdParse(size, data, static_cast<ACS_LoadData*>(param));
}

template <class T>
ArenaCrowdSound<T>::ArenaCrowdSound(T* pObj, float (T::*query)()) : obj(pObj), excitement(query) {
    reg(this);
    data = static_cast<ACS_LoadData*>(HeapAllocate(sizeof(ACS_LoadData), 16, __LINE__, "Unspecified"));
    if (data) *data = ACS_LoadData{};
    // The callback's results are read right below, so they have to be in place when bank_load
    // returns. If data could not be allocated, the volume is 0 and there is no outline.
    snd()->bank_load(IDB_CROWDSOUND, BLK_FILE_COMMON, OFFB_CROWD, &ArenaCrowdSound::data_cback, data);
    const float amb = data ? data->amb_vol : 0.0f;
    acsp[0] = new ArenaCrowdSoundPartial(kCalmSample, 0.0f, &local_excite, &enabled, amb);
    acsp[1] = new ArenaCrowdSoundPartial(kExcitedSample, 1.0f, &local_excite, &enabled, amb);
    // Only the corners read make edges: a short list closes on the corners it has, and fewer than
    // two make no outline.
    const int n = data && data->corner ? data->corners_read : 0;
    if (n < 2) return;
    acsp3d = static_cast<ArenaCrowdSoundPartial3D**>(
        HeapAllocate(static_cast<unsigned>(2 * n) * sizeof(ArenaCrowdSoundPartial3D*), 16, __LINE__, "Unspecified"));
    if (!acsp3d) return;
    num3d = n;
    // Calm sources fill the first n entries and excited ones the next n. With 4 corners that is 8
    // sources, and the last edge runs from corner 3 back to corner 0.
    for (int i = 0; i < n; ++i) {
        const MAv3& a = data->corner[i];
        const MAv3& b = data->corner[(i + 1) % n];
        acsp3d[i] = new ArenaCrowdSoundPartial3D(kCalmSample, a, b, cam_pos, cam_vel, 0.0f, &local_excite, &enabled,
                                                 data->pos_vol);
        acsp3d[n + i] = new ArenaCrowdSoundPartial3D(kExcitedSample, a, b, cam_pos, cam_vel, 1.0f, &local_excite,
                                                     &enabled, data->pos_vol);
    }
}

template <class T> ArenaCrowdSound<T>::~ArenaCrowdSound() {
    snd()->bank_clear(IDB_CROWDSOUND);
    delete acsp[0];
    delete acsp[1];
    for (int i = 0; i < 2 * num3d; ++i) delete acsp3d[i];
    if (acsp3d) HeapFree(acsp3d);
    ArenaCrowdFreeLoadData(data);
    if (data) HeapFree(data);
}

template <class T> void ArenaCrowdSound<T>::update() {
    const MAv3* p = nullptr;
    const MAv3* v = nullptr;
    // With no camera the pointers become null and the positional sources decline to play; the pair
    // heard everywhere needs none.
    cam_pos = snd()->camera_query_pos(p) ? p : nullptr;
    cam_vel = snd()->camera_query_vel(v) ? v : nullptr;
    local_excite = obj ? (obj->*excitement)() : 0.0f;
}

template class ArenaCrowdSound<CArenaSpectator>;

CCommentatorSound::CCommentatorSound(int iBank, int iSample, CCommentatorSound** slot)
    : SoundObj(iBank, iSample, true, 1.0f, 1.0f), ptr(slot) {
    flags |= SOF_DELETEME | SOF_REVERB;
}

CCommentatorSound::~CCommentatorSound() {
    // The slot may already hold a newer line, which must not be wiped.
    if (ptr && *ptr == this) *ptr = nullptr;
}

// The slot isn't filled here: the caller stores the returned pointer, and the line clears it when
// it is destroyed.
CCommentatorSound* arena_sound_commentate(int bank, int sample, CCommentatorSound** slot) {
    if (!SoundObjBase::snd()) return nullptr; // a silent arena: see ArenaSingletons
    return new CCommentatorSound(bank, sample, slot);
}
