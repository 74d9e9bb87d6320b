// The sound driver: the game's copy of the sound module's 48 channels, the play time of every
// loaded sample and the listener. Every change becomes a command in the frame's packet, sent at
// the end of Sound::update; positional channels get their distance attenuation, Doppler pitch and
// left and right levels worked out here, so the module only applies what it is told. All state is
// static: a Sound object is only the handle the sound objects call through.
#pragma once

#include "Sound/ee/CmdPacket.h"
#include "Sound/ee/SoundTypes.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"

// Distance attenuation of vol for a source at src heard at the listener: full inside 5.12 units,
// falling to 0 at about 109.09. near is set when the source sits on the listener (under 0.0001).
float driver1volume(float vol, const MAv3* src, const MAv3* listener, bool& near);

class Sound {
    KV_HEAP_NEW
public:
    enum { CHANNELS = 48, BANKS = 32, SAMPLES = 24 };

    struct ChannelData {
        int id; // -1: free
        int priority;
        int bank, sample;
        const MAv3* pos;
        const MAv3* vel;
        float ang;
        float old_ang;
        float dscale;
        float dist;
        int time; // -1: looping, or not yet playing
        int flags;
        float pitch;
        float vol; // the square root of the volume asked for
        int voll, volr;
        SoundUnregCback ur_cb;
        void* ur_prm;

        // Doppler, bearing and levels for this frame, then the pitch and levels to the module.
        void update();
        void calc_vol();
    };
    struct SampleData {
        int time; // -2: no sample; -1: looping; else the one-shot's play time
    };
    struct CameraData {
        const MAv3* pos;
        const MAv3* vel;
        float ang;
    };

    // Lifecycle and banks.
    SoundInitResult init();
    void update();
    void exit();
    bool block_init(int block, const char* fname);
    bool bank_load(int bank, int block, int offset, SoundBankUserDataCback cb, SoundBankUserDataParam param);
    bool bank_clear(int bank);
    bool sample_query_loop(int bank, int sample);
    int sample_query_time(int bank, int sample);

    // Ids and channels.
    static int new_id();
    int channel_reg(int id, int priority);
    int channel_play(int id, int bank, int sample);
    int channel_stop(int id);
    int channel_unreg(int id);
    int channel_pause(int id);
    int channel_resume(int id);
    int channel_set_pitch(int id, float pitch);
    int channel_set_vol(int id, float vol);
    int channel_set_flags(int id, SoundFlag flag, SoundFlagOperation op);
    int channel_set_pos(int id, const MAv3* pos);
    int channel_set_vel(int id, const MAv3* vel);
    int channel_set_cback(int id, SoundUnregCback cb, void* prm);
    int channel_set_adj(int id, unsigned int adj);

    // The listener.
    void camera_set_pos(const MAv3* pos);
    void camera_set_vel(const MAv3* vel);
    void camera_set_ang(float ang);
    bool camera_query_pos(const MAv3*& out);
    bool camera_query_vel(const MAv3*& out);
    float camera_query_dist(const MAv3* p);
    bool camera_query_audible(const MAv3* p);

    // Mixing, reverb and pausing.
    int bus_set_vol(int bus, float vol);
    int reverb_init(int mode, float depth, bool flag);
    int reverb_set(bool on);
    void state_push();
    void state_pop();

    int dbg_query_active() { return -1; }
    int dbg_id_to_ch(int) { return -1; }
    int dbg_ch_query_time(int) { return -1; }
    int dbg_ch_query_bank(int) { return -1; }
    int dbg_ch_query_sample(int) { return -1; }

    static ChannelData cnl[CHANNELS];
    static SampleData smp[BANKS][SAMPLES];
    static CameraData cam;
    static int snd_id;
    static int active;
    static SoundRPCClient rpc_client;
    static CmdPacket cmd_packet;

private:
    static ChannelData* find(int id);
    static void release(ChannelData& c);
};
