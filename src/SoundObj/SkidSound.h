// The tyres' surface noises: which skid and which rolling sample, at which pitch and volume, a
// surface makes. The two banks' user data hold the tables; one manager exists while the sound
// administrator holds it.
#pragma once

#include "SoundObj/Elision.h"
#include "SoundObj/SoundLoader.h"

class SkidSoundManager : public SoundObjBase {
public:
    // One table: surfaces (counted from 1) to samples, a pitch and a volume per sample.
    struct Data {
        Elision* elide = nullptr;
        float* pitch = nullptr;
        float* vol = nullptr;
        int num = 0; // surfaces
        int npitch = 0, nvol = 0;
        bool broken = false; // a record broke the table's rules: every surface is silent

        void free();
        int query(int surface, float* pPitch, float* pVol) const;
    };

    static SkidSoundManager* get();
    static void release();

    // Decodes a bank's records ("N" surfaces samples, "M" sample surface..., "P" pitches,
    // "V" volumes) into the Data param points at. A table that maps a surface to a sample without
    // a pitch and a volume, names a sample or surface outside its "N", or has "M" before "N" is
    // kept silent: all its surfaces answer -1.
    static void data_cback(int size, const char* data, void* param);

    // The surface's sample, its pitch and volume written out; surfaces outside 1..num answer
    // sample 0 and -1 (no noise) leaves pitch and volume as they were.
    int skid_sample_query(int surface, float* pitch, float* vol) const { return skid.query(surface, pitch, vol); }
    int wnoise_sample_query(int surface, float* pitch, float* vol) const { return wnoise.query(surface, pitch, vol); }

    Data skid;
    Data wnoise;
    static SkidSoundManager* me;

private:
    SkidSoundManager();
    ~SkidSoundManager() override;
};
