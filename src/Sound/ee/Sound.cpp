/*
 * Turns sound calls into queued module commands while keeping a matching table of channels. A
 * sound takes an id from new_id, claims a slot with channel_reg and starts a sample with
 * channel_play. From then on Sound::update refreshes the channel, counts down a one-shot and frees
 * it, then hands over the packet. The setters look the channel up by id and do nothing when no
 * slot holds it. init has to set active before a channel can be taken, and a bank must be loaded
 * before its samples play.
 */
#include "Sound/ee/Sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Sound/ee/BankLoader.h"
#include "System/Heap/Heap.h"

namespace {

constexpr int kModuleVersion = 755;
constexpr int kRpcBufferBytes = 1024;
constexpr float kPi = 3.14159265358979f;

// Nothing loaded and no channel taken, from the start of the program.
struct FreshTables {
    // Zeroed statics would mislead here: id 0 would read as a taken channel and time 0 as a loaded
    // sample.
    FreshTables() {
        for (auto& bank : Sound::smp)
            for (Sound::SampleData& s : bank) s.time = -2;
        for (Sound::ChannelData& c : Sound::cnl) {
            c.id = -1;
            c.dscale = 1.0f;
        }
    }
};

// A float's whole part as an int, held to the int's range (a wild pitch must not wrap).
int Trunc(float f) {
    // The negated test also catches NaN, which fails every comparison. 2147483520 is the largest
    // float below 2^31; past it the cast would be undefined.
    if (!(f > -2147483520.0f)) return f != f ? 0 : -2147483647 - 1;
    if (f > 2147483520.0f) return 2147483647;
    return static_cast<int>(f);
}

} // namespace

Sound::ChannelData Sound::cnl[CHANNELS];
Sound::SampleData Sound::smp[BANKS][SAMPLES];
Sound::CameraData Sound::cam = {nullptr, nullptr, 0.0f};
int Sound::snd_id = 0;
int Sound::active = 0;
SoundRPCClient Sound::rpc_client;
CmdPacket Sound::cmd_packet;

namespace {
FreshTables s_freshTables;
}

// ---- Lifecycle and banks -------------------------------------------------------------------------

SoundInitResult Sound::init() {
    // A buffer kept from an init that stopped at the version check is used again.
    if (!rpc_client.sbuff) {
        rpc_client.sbuff = static_cast<int*>(HeapAllocate(kRpcBufferBytes, 64, __LINE__, "sound rpc buffer"));
        if (!rpc_client.sbuff) return SIR_FAIL;
    }
    rpc_client.init();
    rpc_client.wait_for_res();
    rpc_client.iop_data()[0] = 0;
    rpc_client.send(RPC_Q_VER);
    rpc_client.wait_for_res();
    if (rpc_client.result() != kModuleVersion) {
        std::printf("Sound: the sound module answers version %d, not %d. No sound\n", rpc_client.result(), kModuleVersion);
        return SIR_FAIL;
    }
    rpc_client.iop_data()[0] = 0;
    rpc_client.send(RPC_INIT);
    rpc_client.wait_for_res();
    cmd_packet.init(&rpc_client);
    for (ChannelData& c : cnl) c.id = -1;
    active = 1;
    CSoundLoader::get();
    return rpc_client.result() != 0 ? SIR_RELEASE : SIR_FAIL;
}

void Sound::update() {
    if (!active) return;
    for (ChannelData& c : cnl) {
        if (c.id == -1) continue;
        // Channels that are not positional need refreshing only when something has marked them
        // _SF_UPDATEME.
        if (c.flags & (SF_POSITIONAL | _SF_UPDATEME)) c.update();
        if ((c.flags & _SF_PAUSED) || c.time == -1) continue;
        // Play time drains with the pitch: at pitch 1 and dscale 1 it loses 16 an update, so a
        // time of 160 lasts ten updates; at pitch 1.5 it loses 24.
        c.time -= Trunc(c.pitch * (c.dscale * 16.0f));
        if (c.time > 0) continue;
        c.time = 0;
        // Queued before release, which wipes the id the command needs.
        cmd_packet.queue_cmd(CMD_CNL_UNREG, c.id);
        release(c);
    }
    cmd_packet.update();
}

// The buffers go with the driver: a call still in flight answers into the remote-call buffer, so
// it is waited for first. The binding itself stays for a later init.
void Sound::exit() {
    active = 0;
    if (rpc_client.underway) rpc_client.wait_for_res();
    cmd_packet.shutdown();
    HeapFree(rpc_client.sbuff);
    rpc_client.sbuff = nullptr;
    CSoundLoader::release();
}

bool Sound::block_init(int block, const char* fname) { return active && CSoundLoader::get()->block_init(block, fname); }

bool Sound::bank_load(int bank, int block, int offset, SoundBankUserDataCback cb, SoundBankUserDataParam param) {
    if (!active) {
        // The callback is answered even without a driver, with size 0 and no data, so a caller
        // waiting on it still hears back.
        if (cb) cb(0, nullptr, param);
        return false;
    }
    const int* times = CSoundLoader::get()->bank_load(bank, block, offset, cb, param, &rpc_client);
    if (!times) return false;
    for (int i = 0; i < SAMPLES; ++i) smp[bank][i].time = times[i];
    return true;
}

bool Sound::bank_clear(int bank) {
    if (!active || bank < 0 || bank >= BANKS) return false;
    // A call still underway must finish before the argument is written for the next one.
    rpc_client.wait_for_res();
    rpc_client.iop_data()[0] = bank;
    rpc_client.send(RPC_BANK_CLEAR);
    rpc_client.wait_for_res();
    if (!rpc_client.result()) return false;
    // The samples are marked missing only once the module has confirmed the clear.
    for (SampleData& s : smp[bank]) s.time = -2;
    return true;
}

bool Sound::sample_query_loop(int bank, int sample) { return sample_query_time(bank, sample) == -1; }

int Sound::sample_query_time(int bank, int sample) {
    if (bank < 0 || bank >= BANKS || sample < 0 || sample >= SAMPLES) return -2;
    return smp[bank][sample].time;
}

// ---- Ids and channels ------------------------------------------------------------------------------

int Sound::new_id() {
    // Counts unsigned so that wrapping is well defined, and skips 0xFFFFFFFF, which as an int is
    // the -1 of a free channel. The first id given out is 1.
    unsigned next = static_cast<unsigned>(snd_id) + 1u;
    if (next == 0xFFFFFFFFu) next = 0;
    snd_id = static_cast<int>(next);
    return snd_id;
}

// A driver without its module holds no channels: every channel operation is then a no-op.
Sound::ChannelData* Sound::find(int id) {
    if (id == -1 || !active) return nullptr;
    for (ChannelData& c : cnl)
        if (c.id == id) return &c;
    return nullptr;
}

// The callback runs first, while the channel can still be found under its id; the slot is free
// only afterwards.
void Sound::release(ChannelData& c) {
    if (c.ur_cb) c.ur_cb(c.ur_prm);
    c.id = -1;
    c.time = 0;
}

// Takes the first free slot and answers -1 when all are in use. The priority is stored and passed
// on but plays no part in the choice here.
int Sound::channel_reg(int id, int priority) {
    if (id == -1 || !active) return -1;
    for (ChannelData& c : cnl) {
        if (c.id != -1) continue;
        c.id = id;
        c.priority = priority;
        c.flags = 0;
        c.ur_cb = nullptr;
        c.ur_prm = nullptr;
        c.pitch = 1.0f;
        c.voll = c.volr = 0x3FFF;
        // With -1 the countdown in Sound::update leaves the channel alone until channel_play gives
        // it a time.
        c.time = -1;
        // The source's vectors belong to whoever registered the channel last, and may be gone:
        // a new registration starts without them.
        c.pos = nullptr;
        c.vel = nullptr;
        cmd_packet.queue_cmd(CMD_CNL_REG, id, priority);
        return id;
    }
    return -1;
}

int Sound::channel_play(int id, int bank, int sample) {
    if (!active) return id;
    // The range tests come first so that the table is never read outside its bounds.
    if (bank < 0 || bank >= BANKS || sample < 0 || sample >= SAMPLES || smp[bank][sample].time == -2) {
        std::printf("Sound: Tried to play non-existant sample. Break\n");
        return id;
    }
    ChannelData* c = find(id);
    if (!c) return id;
    c->bank = bank;
    c->sample = sample;
    c->time = smp[bank][sample].time;
    // Makes the next update send pitch and levels, even for a channel that is not positional.
    c->flags |= _SF_UPDATEME;
    cmd_packet.queue_cmd(CMD_CNL_PLAY, id, bank, sample);
    return id;
}

int Sound::channel_stop(int id) {
    if (id == -1) return id;
    cmd_packet.queue_cmd(CMD_CNL_STOP, id);
    cmd_packet.queue_cmd(CMD_CNL_UNREG, id);
    if (ChannelData* c = find(id)) release(*c);
    return id;
}

// Frees only a channel that loops or has not started. A one-shot still counting down is left for
// Sound::update to release at its end.
int Sound::channel_unreg(int id) {
    ChannelData* c = find(id);
    if (!c || c->time != -1) return id;
    release(*c);
    cmd_packet.queue_cmd(CMD_CNL_UNREG, id);
    return id;
}

// The flag keeps a second pause from queueing a second command, and freezes the countdown.
int Sound::channel_pause(int id) {
    ChannelData* c = find(id);
    if (!c || (c->flags & _SF_PAUSED)) return id;
    cmd_packet.queue_cmd(CMD_CNL_PAUSE, id);
    c->flags |= _SF_PAUSED;
    return id;
}

int Sound::channel_resume(int id) {
    ChannelData* c = find(id);
    if (!c || !(c->flags & _SF_PAUSED)) return id;
    cmd_packet.queue_cmd(CMD_CNL_RESUME, id);
    c->flags &= ~_SF_PAUSED;
    return id;
}

int Sound::channel_set_pitch(int id, float pitch) {
    ChannelData* c = find(id);
    if (!c) return id;
    // Written this way round, the test turns NaN into 0 as well as negative pitches.
    c->pitch = pitch > 0.0f ? pitch : 0.0f;
    // A marked channel gets its pitch sent by the next update anyway.
    if (c->flags & _SF_UPDATEME) return id;
    // 4096 stands for normal speed, so pitch 1.5 with dscale 1 sends 6144.
    cmd_packet.queue_cmd(CMD_CNL_PITCH, id, Trunc(c->pitch * c->dscale * 4096.0f));
    c->flags |= _SF_PITCHADJ;
    return id;
}

namespace {
void QueueLevels(const Sound::ChannelData& c) {
    if (c.flags & SF_MONO) Sound::cmd_packet.queue_cmd(CMD_CNL_VOLM, c.id, c.voll);
    else Sound::cmd_packet.queue_cmd(CMD_CNL_VOLS, c.id, c.voll, c.volr);
}
} // namespace

int Sound::channel_set_vol(int id, float vol) {
    ChannelData* c = find(id);
    if (!c) return id;
    vol = vol < 0.0f ? 0.0f : vol > 1.0f ? 1.0f : vol;
    c->vol = std::sqrt(vol);
    if (c->flags & _SF_UPDATEME) return id;
    c->calc_vol();
    QueueLevels(*c);
    c->flags |= _SF_VOLADJ;
    return id;
}

// The command carries the channel's new flag word, whatever the operation.
int Sound::channel_set_flags(int id, SoundFlag flag, SoundFlagOperation op) {
    ChannelData* c = find(id);
    if (!c) return id;
    const int old = c->flags;
    switch (op) {
    // Replaces the whole word, so state bits such as _SF_PAUSED and _SF_UPDATEME are lost unless
    // flag carries them.
    case SFO_RESET_ALL_SET: c->flags = static_cast<int>(flag); break;
    case SFO_SET: c->flags |= static_cast<int>(flag); break;
    case SFO_CLEAR: c->flags &= ~static_cast<int>(flag); break;
    case SFO_XOR: c->flags ^= static_cast<int>(flag); break;
    }
    if (c->flags != old) cmd_packet.queue_cmd(CMD_CNL_FLAGS, id, c->flags);
    return id;
}

// Keeps the pointer, not the vector: it must stay valid until it is replaced or the channel is
// released.
int Sound::channel_set_pos(int id, const MAv3* pos) {
    if (ChannelData* c = find(id)) c->pos = pos;
    return id;
}

int Sound::channel_set_vel(int id, const MAv3* vel) {
    if (ChannelData* c = find(id)) c->vel = vel;
    return id;
}

int Sound::channel_set_cback(int id, SoundUnregCback cb, void* prm) {
    if (ChannelData* c = find(id)) {
        c->ur_cb = cb;
        c->ur_prm = prm;
    }
    return id;
}

int Sound::channel_set_adj(int id, unsigned int adj) {
    if (find(id)) cmd_packet.queue_cmd(CMD_CNL_ADJ, id, static_cast<int>(adj));
    return id;
}

// ---- The listener ------------------------------------------------------------------------------------

void Sound::camera_set_pos(const MAv3* pos) { cam.pos = pos; }
// The listener's vectors are also held by pointer and read afresh at each channel update.
void Sound::camera_set_vel(const MAv3* vel) { cam.vel = vel; }
void Sound::camera_set_ang(float ang) { cam.ang = ang; }

bool Sound::camera_query_pos(const MAv3*& out) {
    out = cam.pos;
    return out != nullptr;
}

bool Sound::camera_query_vel(const MAv3*& out) {
    out = cam.vel;
    return out != nullptr;
}

// Answers -1 when either position is unknown, which no real distance can be.
float Sound::camera_query_dist(const MAv3* p) {
    if (!p || !cam.pos) return -1.0f;
    return (*p - *cam.pos).length();
}

bool Sound::camera_query_audible(const MAv3* p) {
    if (!p || !cam.pos) return false;
    // Compares squares to spare the root: 11900.5576 is about 109.09 squared, the distance where
    // driver1volume reaches 0, (14994 + 6823.936) / 200.
    return (*p - *cam.pos).MagnitudeSqr() < 11900.5576f;
}

// ---- Mixing, reverb and pausing ----------------------------------------------------------------------

int Sound::bus_set_vol(int bus, float vol) {
    if (bus < 0 || bus > 3) return bus;
    vol = vol < 0.0f ? 0.0f : vol > 1.0f ? 1.0f : vol;
    cmd_packet.queue_cmd(CMD_BUS_VOL, bus, static_cast<int>(vol * 4096.0f));
    // The bus flags run downwards from SF_BUS0, so bus 2 gives 0x01000000 >> 2 = 0x00400000,
    // SF_BUS2. Channels on the bus are marked to resend pitch and levels.
    const int bit = static_cast<int>(SF_BUS0 >> bus);
    for (ChannelData& c : cnl)
        if (c.id != -1 && (c.flags & bit)) c.flags |= _SF_UPDATEME;
    return bus;
}

int Sound::reverb_init(int mode, float depth, bool flag) {
    // The clamp follows the conversion, so depth times 32767 must itself fit an int. A depth of
    // 0.125 gives 4095.
    int d = static_cast<int>(depth * 32767.0f);
    d = d < 0 ? 0 : d > 32767 ? 32767 : d;
    cmd_packet.queue_cmd(CMD_REV_MODE, mode, d, flag ? 1 : 0);
    return 1;
}

int Sound::reverb_set(bool on) {
    cmd_packet.queue_cmd(CMD_REV_SET, on ? 1 : 0, 0);
    return 0;
}

void Sound::state_push() {
    for (ChannelData& c : cnl)
        if (c.id != -1 && !(c.flags & SF_UNPAUSABLE)) channel_pause(c.id);
}

// Pushes are not counted: one pop resumes every paused channel, including any paused singly
// through channel_pause.
void Sound::state_pop() {
    for (ChannelData& c : cnl)
        if (c.id != -1) channel_resume(c.id);
}

// ---- The frame's channel work --------------------------------------------------------------------------

void Sound::ChannelData::update() {
    if ((flags & SF_POSITIONAL) && pos && cam.pos) {
        // Velocities are read only where they are used: a channel that is not positional may
        // hold none.
        const MAv3 zero(0.0f, 0.0f, 0.0f);
        const MAv3 relVel = (vel ? *vel : zero) - (cam.vel ? *cam.vel : zero);
        const MAv3 d0 = *pos - *cam.pos;
        // Doppler comes from comparing the distance now with the distance a fiftieth of the
        // relative velocity further on. Receding by 1 unit gives k = 0.849 and a lower pitch;
        // closing by 1 gives 1.151.
        const MAv3 d1 = d0 + relVel * 0.02f;
        const float d = d0.length(), dAhead = d1.length();
        float k = 1.0f - (dAhead - d) * 0.15085231f;
        if (k < 0.0f) k = 0.0f;
        // Outside this band the source moves too fast to trust this frame's figures.
        if (k > 0.8f && k < 1.2f) {
            // dist and ang must be set before calc_vol, which reads both. Outside the band the
            // previous distance, bearing, scale and levels all stand.
            dist = d;
            dscale = k;
            ang = std::atan2(d0.x(), d0.z());
            calc_vol();
        }
    } else {
        dscale = 1.0f;
    }
    // Pitch is skipped if channel_set_pitch has just sent it or the channel is paused, unless
    // _SF_UPDATEME forces it. Levels have no such pause test.
    if ((flags & _SF_UPDATEME) || !(flags & (_SF_PITCHADJ | _SF_PAUSED)))
        cmd_packet.queue_cmd(CMD_CNL_PITCH, id, Trunc(pitch * dscale * 4096.0f));
    if (!((flags & _SF_VOLADJ) && !(flags & _SF_UPDATEME))) QueueLevels(*this);
    // Cleared last, so a setter's own command replaces just one update's worth of sending.
    flags &= ~(_SF_UPDATEME | _SF_PITCHADJ | _SF_VOLADJ);
}

// near is only ever set to true here, so the caller must start it at false.
float driver1volume(float vol, const MAv3* src, const MAv3* listener, bool& near) {
    if (!src || !listener) return 0.0f;
    float r = (*src - *listener).length() * 200.0f;
    if (r < 1024.0f) {
        if (r < 0.02f) near = true;
        r = 1024.0f;
    }
    // e is how far r has gone into the final fade, which starts at 14994 (74.97 units) and is
    // 6823.936 long.
    float e = r - 14994.0f;
    e = e < 0.0f ? 0.0f : e > 6823.936f ? 6823.936f : e;
    // The constants make a equal 4096 at r = 1024, a gain of 1. At 20 units r is 4000 and the gain
    // about 0.44.
    float a = 15858827.0f / ((r + 1300.0f) * 1.666f);
    if (e != 0.0f) a = a * (6823.936f - e) * 0.000146543f;
    float v = a * vol / 4096.0f;
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

namespace {

// The triangle gain of the speaker at angle x from the source.
float Triangle(float x) {
    // Falls from 1 at x = 0 to 0 at 2π/3, then goes negative, reaching -0.5 at 4π/3. On the other
    // side it falls at half the slope, to 0.5 at -2π/3.
    if (x < 0.0f) return x * 0.23873241f + 1.0f;
    if (x > 2.0f * kPi / 3.0f) return (2.0f * kPi / 3.0f - x) * 0.23873241f;
    return 1.0f - x * 0.47746482f;
}

int Level(float v, float g) { return static_cast<int>(v * g * 16383.0f); }

} // namespace

void Sound::ChannelData::calc_vol() {
    if (!(flags & SF_POSITIONAL)) {
        const int l = static_cast<int>(vol * 16383.0f);
        // With both one-sided flags set, SF_LEFTONLY wins.
        voll = (flags & SF_RIGHTONLY) && !(flags & SF_LEFTONLY) ? 0 : l;
        volr = (flags & SF_LEFTONLY) ? 0 : l;
        return;
    }
    // Without a listener or a source the last levels stand.
    if (!pos || !cam.pos) return;
    bool near = false;
    const float v = driver1volume(vol, pos, cam.pos, near);
    // Below this, v times 16383 is under 1 and would truncate to 0 anyway.
    if (v < 0.00006f) {
        voll = volr = 0;
        return;
    }
    // On top of the listener a bearing means nothing, so the source counts as straight ahead.
    float th = near ? 0.0f : cam.ang - ang;
    // An infinite angle would keep the loops below from ending.
    if (!std::isfinite(th)) th = 0.0f;
    while (th > kPi) th -= 2.0f * kPi;
    while (th < -kPi) th += 2.0f * kPi;
    // The two speakers sit π/3 to either side. At th = 0 both gains are 0.5; at th = -π/3 the left
    // gets 1 and the right 0.
    const float a = th + kPi / 3.0f, b = kPi / 3.0f - th;

    if (flags & SF_SRND2CF) {
        float gl = 1.0f - std::fabs((th + kPi / 3.0f) * 0.47746482f);
        float gr = 1.0f - std::fabs((th - kPi / 3.0f) * 0.47746482f);
        gl = gl > 0.0f ? gl : 0.0f;
        gr = gr > 0.0f ? gr : 0.0f;
        // Close by, both gains blend towards 1/3, so a passing source does not jump sides: at dist
        // 3 a gain of 0.5 becomes 0.25 + 0.167 = 0.417.
        if (dist < 6.0f) {
            gl = dist * gl / 6.0f + (6.0f - dist) / 18.0f;
            gr = dist * gr / 6.0f + (6.0f - dist) / 18.0f;
        }
        voll = Level(v, gl);
        volr = Level(v, gr);
    } else if (flags & SF_SRND2CS) {
        // Silent within π/3 of straight ahead, rising to 1 directly behind.
        float x = std::fabs(th) - kPi / 3.0f;
        x = (x > 0.0f ? x : 0.0f) * 0.47746482f;
        if (dist < 6.0f) x = dist * x / 6.0f + (6.0f - dist) / 18.0f;
        voll = static_cast<int>(v * x * 0.71f * 16383.0f);
        volr = 32767 - voll;
    } else if (flags & SF_SRND1CH) {
        // Passing directly behind flips th between π and -π, and the sign of both gains with it.
        // Toggling _SF_INVERTED cancels that flip, so the levels stay continuous.
        if (std::fabs(old_ang) > kPi / 2.0f && std::fabs(th) > kPi / 2.0f && (old_ang < 0.0f) != (th < 0.0f))
            flags ^= _SF_INVERTED;
        old_ang = th;
        const float ga = Triangle(a), gb = Triangle(b);
        voll = Level(v, std::fabs(ga));
        volr = Level(v, std::fabs(gb));
        const bool inverted = (flags & _SF_INVERTED) != 0;
        // An inverted level is mirrored into 16384 to 32767, clear of the plain range of 0 to
        // 16383.
        if ((ga < 0.0f) != inverted) voll = 32767 - voll;
        if ((gb < 0.0f) != inverted) volr = 32767 - volr;
    } else if (flags & SF_STEREO) {
        voll = Level(v, std::fabs(Triangle(a)));
        volr = Level(v, std::fabs(Triangle(b)));
    } else {
        // 11631.93 is 0.71 x 16383, the same scale as the SF_SRND2CS branch.
        voll = volr = static_cast<int>(v * 11631.9296875f);
    }
}
