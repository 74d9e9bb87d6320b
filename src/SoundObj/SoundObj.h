// The sound-object layer: every source of sound is an object that says each frame whether it
// wants to be heard, and the layer starts a channel when the answer turns true and stops it when
// it turns false. The first sound object brings the driver up (and opens the five block files),
// the last one ends it. The frame's sound tick updates the listener from the game camera, gives
// every listed object its update and sends the frame's packet.
#pragma once

#include "Sound/ee/Sound.h"
#include "System/Heap/HeapNew.h"
#include "system/ClassInfo.h"
#include "system/Maths.h"

class Updateable;

class SoundObjBase {
    KV_HEAP_NEW
public:
    SoundObjBase();
    virtual ~SoundObjBase();

    static Sound* snd() { return sound; }
    static void set_3d_sound_mode(SoundFlag mode) { sound_mode_3d = mode; }
    static SoundFlag query_3d_sound_mode() { return sound_mode_3d; }

    static void reg(Updateable* p);
    static void unreg(Updateable* p);
    static bool registered(Updateable* p);
    static void list_update();
    static void list_purge();
    static void list_delete_self_deletes();

    static Sound* sound;
    static int refcnt;
    static Updateable* list;
    static int list_len;
    static SoundFlag sound_mode_3d;
};

class Updateable : public SoundObjBase {
public:
    enum Flag {
        SOF_HARIKIRI = 1,  // destroyed after this frame's update
        SOF_DELETEME = 2,  // self-deleting: destroyed when its channel ends
        SOF_ADJUSTED = 4,  // start-position adjustment asked for
        SOF_PLAYING = 8,   // a channel has been started for it
        SOF_LEFTONLY = 16,
        SOF_RIGHTONLY = 32,
        SOF_REVERB = 64,
        SOF_LOWPRI = 128,
    };

    Updateable() = default;
    ~Updateable() override;
    virtual void update() = 0;
    static void pause(bool on) { paused = on; }

    unsigned char flags = 0;
    Updateable* next = nullptr;
    static bool paused;
};

class SoundObj : public Updateable {
public:
    SoundObj(int bank, int sample, bool voice_bus, float pitch, float vol);
    ~SoundObj() override;
    void update() override;
    virtual bool playback() { return true; }

    void adjust_startpos() { flags |= SOF_ADJUSTED; }
    void set_leftonly() { flags |= SOF_LEFTONLY; }
    void set_rightonly() { flags |= SOF_RIGHTONLY; }
    void set_reverb() { flags |= SOF_REVERB; }
    void set_lowpri() { flags |= SOF_LOWPRI; }
    void set_self_delete() { flags |= SOF_DELETEME; }
    void set_pitch(float p);
    void set_vol(float v);
    void swap(int new_sample);
    int query_id() const { return id; }
    float query_pitch() const { return pitch; }
    float query_vol() const { return vol; }
    void trace_on() {}
    void trace_off() {}

    // The driver's release callback: the channel has ended.
    static void unreg_cb(void* obj);

    int id;
    int bank;
    int sample;
    bool voice_bus; // bus 1 (voices) when true, bus 2 (effects) when false
    float pitch;
    float vol;

protected:
    // A fresh channel id, registered; false when the object was marked for destruction instead.
    bool open_channel(int priority);
    void close_channel();
};

class SoundObj3D : public SoundObj {
public:
    SoundObj3D(int bank, int sample, const MAv3* pos, const MAv3* vel, bool voice_bus, float pitch, float vol,
               bool lowpri);
    ~SoundObj3D() override = default;
    void update() override;
    const MAv3* query_pos() const { return pos; }
    const MAv3* query_vel() const { return vel; }

    const MAv3* pos;
    const MAv3* vel;
};

// A fire-and-forget one-shot: the driver frees its channel when the sample has played.
class TriggerSound : public SoundObjBase {
public:
    void operator()(int bank, int sample, SoundFlag flags, float vol);
    int bank = 0;
};

// One voice of the menu music, played at vol squared until destroyed.
class FEMusicSound : public SoundObjBase {
public:
    FEMusicSound(int bank, int sample, SoundFlag flags, float vol);
    ~FEMusicSound() override;
    void SetVolume(float v);
    int id;
};

// The frame's sound tick, told the current camera (or none).
class SoundFrameUpdate : public SoundObjBase {
public:
    SoundFrameUpdate();
    // The listener no longer points at this object's vectors.
    ~SoundFrameUpdate() override;
    void operator()(HOBJECT camera);

    MAv3 pos;
    MAv3 vel;
    MAm4 orient;
    float ang;
    MAv3 last_pos;
    int camera_changing;
    HOBJECT last_camera;
};

// Holds the driver for the length of an operation.
class SoundHack : public SoundObjBase {};

class SoundBusVolume : public SoundObjBase {
public:
    int operator()(int bus, float vol) { return snd()->bus_set_vol(bus, vol); }
};

class SoundPause : public SoundObjBase {
public:
    void operator()(bool on) {
        if (on) snd()->state_push();
        else snd()->state_pop();
    }
};
