// The arena crowd as heard: a calm murmur and an excited roar whose balance follows the crowd's
// excitement, everywhere at once and from the stands, whose sources slide along the arena's
// outline to stay nearest the listener; and the commentator's lines, one at a time.
#pragma once

#include "SoundObj/SoundObj.h"
#include "system/Maths.h"

class CArenaSpectator;

struct ACS_LoadData {
    float amb_vol = 0.0f;
    float pos_vol = 0.0f;
    int num_corners = 0;
    MAv3* corner = nullptr; // the outline in the ground plane, in order
    int corners_read = 0;   // 'C' records taken so far
};

// Gain of a source loudest at excitement `level` when the crowd is at `excitement`.
float ArenaCrowdGain(float level, float excitement);

class ArenaCrowdSoundPartial : public SoundObj {
public:
    ArenaCrowdSoundPartial(int sample, float exLevel, const float* exPresent, const bool* enabled, float level);
    bool playback() override;

    float ex_level;
    const float* ex_present;
    const bool* enabled;
    float level;
};

class ArenaCrowdSoundPartial3D : public SoundObj3D {
public:
    ArenaCrowdSoundPartial3D(int sample, const MAv3& a, const MAv3& b, const MAv3* const& camPos,
                             const MAv3* const& camVel, float exLevel, const float* exPresent, const bool* enabled,
                             float level);
    bool playback() override;

    MAv3 la, lb;
    MAv3 pos_, vel_;
    const MAv3* const& cam_pos;
    const MAv3* const& cam_vel;
    float ex_level;
    const float* ex_present;
    const bool* enabled;
    float level;
};

template <class T> class ArenaCrowdSound : public Updateable {
public:
    ArenaCrowdSound(T* obj, float (T::*query)());
    ~ArenaCrowdSound() override;
    void update() override;
    void enable(bool on) { enabled = on; }
    // The crowd bank's records: 'V' levels, 'N' corner count, 'C' one corner.
    static void data_cback(int size, const char* data, void* param);

    const MAv3* cam_pos = nullptr;
    const MAv3* cam_vel = nullptr;
    ArenaCrowdSoundPartial* acsp[2] = {};
    ArenaCrowdSoundPartial3D** acsp3d = nullptr;
    int num3d = 0;
    T* obj;
    float (T::*excitement)();
    float local_excite = 0.0f;
    bool enabled = false;
    ACS_LoadData* data = nullptr;
};

// Frees what data_cback allocated.
void ArenaCrowdFreeLoadData(ACS_LoadData* d);
void ArenaCrowdParse(int size, const char* data, ACS_LoadData* d);

class CCommentatorSound : public SoundObj {
public:
    CCommentatorSound(int bank, int sample, CCommentatorSound** slot);
    // The caller's slot no longer points at a line.
    ~CCommentatorSound() override;

    CCommentatorSound** ptr;
};

// Starts a commentator line on the voice bus; it deletes itself when it ends.
CCommentatorSound* arena_sound_commentate(int bank, int sample, CCommentatorSound** slot);

extern ArenaCrowdSound<CArenaSpectator>* l_hArenaCrowdSound;
