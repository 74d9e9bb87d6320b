/*
 * Ties the driver's life to a count of living sound objects and runs the objects on a shared
 * linked list. Each frame SoundFrameUpdate places the listener, then list_update asks each object
 * whether it wants to sound, and last the driver is updated. An object compares that wish with its
 * SOF_PLAYING bit and opens or closes a channel only when the two differ. When the driver reports
 * a channel's end, unreg_cb clears the bit and may mark the object, and list_update deletes marked
 * objects.
 */
#include "SoundObj/SoundObj.h"

#include <cmath>
#include <cstdio>

#include "Mission/ObjectApi.h"

Sound* SoundObjBase::sound = nullptr;
int SoundObjBase::refcnt = 0;
Updateable* SoundObjBase::list = nullptr;
int SoundObjBase::list_len = 0;
SoundFlag SoundObjBase::sound_mode_3d = SF_STEREO;
bool Updateable::paused = false;

namespace {

const char* const kBlockFiles[BLK_FILE_COUNT] = {
    "audio\\stunts.blk", "audio\\eng_com.blk", "audio\\eng_fly.blk", "audio\\eng_dir.blk", "audio\\cars.blk",
};

// The handle carries no data; should the heap have no room even for it, this one stands in.
Sound s_fallbackHandle;

constexpr unsigned kAdjustment = 640;

} // namespace

// ---- The driver's lifetime and the update list ------------------------------------------------------

SoundObjBase::SoundObjBase() {
    if (refcnt == 0 && !sound) {
        sound = new Sound;
        if (!sound) sound = &s_fallbackHandle;
        sound->init();
        for (int b = 0; b < BLK_FILE_COUNT; ++b) sound->block_init(b, kBlockFiles[b]);
    }
    ++refcnt;
}

SoundObjBase::~SoundObjBase() {
    // Base destructors run last, so derived ones can still use snd() even when theirs is the final
    // reference.
    if (--refcnt != 0) return;
    sound->exit();
    if (sound != &s_fallbackHandle) delete sound;
    sound = nullptr;
}

void SoundObjBase::reg(Updateable* p) {
    if (!p) return;
    p->next = nullptr;
    if (!list) {
        list = p;
    } else {
        // Appending at the tail keeps updates in the order of registration.
        Updateable* tail = list;
        for (int i = 1; i < list_len && tail->next; ++i) tail = tail->next;
        tail->next = p;
    }
    ++list_len;
}

void SoundObjBase::unreg(Updateable* p) {
    // link points at whichever pointer leads to the current object, so the head and later objects
    // are unlinked the same way. An object that is not listed changes nothing.
    Updateable** link = &list;
    for (int i = 0; i < list_len && *link; ++i, link = &(*link)->next) {
        if (*link != p) continue;
        *link = p->next;
        p->next = nullptr;
        --list_len;
        return;
    }
}

// Compares addresses without reading through p, so it can be asked about an object that may
// already be gone.
bool SoundObjBase::registered(Updateable* p) {
    Updateable* at = list;
    for (int i = 0; i < list_len && at; ++i, at = at->next)
        if (at == p) return true;
    return false;
}

void SoundObjBase::list_update() {
    // A pause also holds back the deletion of marked objects.
    if (Updateable::paused) return;
    Updateable* at = list;
    for (int n = list_len; n > 0 && at; --n) {
        // Read beforehand because the object may be deleted below. An update must therefore not
        // delete the object that follows it.
        Updateable* next = at->next;
        at->update();
        if (at->flags & Updateable::SOF_HARIKIRI) delete at;
        at = next;
    }
}

void SoundObjBase::list_purge() {
    // Each destruction unlinks its object; the count bounds the walk should one not.
    for (int n = list_len; list && n >= 0; --n) delete list;
}

void SoundObjBase::list_delete_self_deletes() {
    Updateable* at = list;
    for (int n = list_len; n > 0 && at; --n) {
        Updateable* next = at->next;
        // Does not wait for the sound to end: an object still playing is deleted too, and its
        // destructor stops the channel.
        if (at->flags & Updateable::SOF_DELETEME) delete at;
        at = next;
    }
}

Updateable::~Updateable() { unreg(this); }

// ---- Objects with a channel ------------------------------------------------------------------------------

SoundObj::SoundObj(int iBank, int iSample, bool bVoiceBus, float fPitch, float fVol)
    : id(-1), bank(iBank), sample(iSample), voice_bus(bVoiceBus), pitch(fPitch), vol(fVol) {
    flags = 0;
    reg(this);
}

SoundObj::~SoundObj() {
    if (flags & SOF_PLAYING) {
        // The callback goes first, so stopping the channel cannot call back into an object being
        // destroyed.
        snd()->channel_set_cback(id, nullptr, nullptr);
        snd()->channel_stop(id);
    }
}

bool SoundObj::open_channel(int priority) {
    id = Sound::new_id();
    // A failed registration ends only a self-deleting object, which list_update deletes right
    // after this update returns. Other objects get true and carry on with the new id.
    if (snd()->channel_reg(id, priority) == -1 && (flags & SOF_DELETEME)) {
        flags |= SOF_HARIKIRI;
        return false;
    }
    return true;
}

void SoundObj::close_channel() {
    snd()->channel_stop(id);
    id = -1;
}

void SoundObj::update() {
    if (flags & SOF_HARIKIRI) return;
    const bool wanted = playback();
    // Acts on changes only. If the channel ended by itself, the callback has cleared SOF_PLAYING,
    // so an object whose playback() stays true starts again on its next update.
    if (wanted != ((flags & SOF_PLAYING) != 0)) {
        if (wanted) {
            if (!open_channel((flags & SOF_LOWPRI) ? 0 : 1)) return;
            unsigned word = voice_bus ? SF_BUS1 : SF_BUS2;
            if (flags & SOF_LEFTONLY) word |= SF_LEFTONLY;
            else if (flags & SOF_RIGHTONLY) word |= SF_RIGHTONLY;
            if (flags & SOF_REVERB) word |= SF_REVERB;
            Sound* s = snd();
            s->channel_set_flags(id, static_cast<SoundFlag>(word), SFO_RESET_ALL_SET);
            if (flags & SOF_ADJUSTED) s->channel_set_adj(id, kAdjustment);
            s->channel_set_vol(id, vol);
            s->channel_set_pitch(id, pitch);
            s->channel_set_cback(id, &SoundObj::unreg_cb, this);
            // Played last, once flags, volume, pitch and callback are in place.
            s->channel_play(id, bank, sample);
        } else {
            close_channel();
        }
    }
    flags = static_cast<unsigned char>(wanted ? flags | SOF_PLAYING : flags & ~SOF_PLAYING);
}

void SoundObj::set_pitch(float p) {
    // Kept as well as sent, because update gives the stored value to the next channel it opens.
    pitch = p;
    snd()->channel_set_pitch(id, p);
}

void SoundObj::set_vol(float v) {
    vol = v;
    snd()->channel_set_vol(id, v);
}

void SoundObj::swap(int new_sample) {
    // Naming the current sample again does not restart it. While silent, a new sample is just
    // remembered for the next start.
    if (new_sample == sample) return;
    sample = new_sample;
    if (flags & SOF_PLAYING) snd()->channel_play(id, bank, sample);
}

void SoundObj::unreg_cb(void* obj) {
    SoundObj* p = static_cast<SoundObj*>(obj);
    // Must come before any access through p, which may point to a deleted object.
    if (!registered(p)) {
        std::printf("\x1b\x1f" "SoundObj::unreg_cb(%p) warning: this object is not on my list. Ignored\n" "\x1b\x1e", obj);
        return;
    }
    p->flags &= static_cast<unsigned char>(~SOF_PLAYING);
    // Only marks the object, so it outlives this callback; update skips it from now on and
    // list_update deletes it.
    if (p->flags & SOF_DELETEME) p->flags |= SOF_HARIKIRI;
}

// The two vectors are pointed to, not copied, so they must outlive this object.
SoundObj3D::SoundObj3D(int iBank, int iSample, const MAv3* pPos, const MAv3* pVel, bool bVoiceBus, float fPitch,
                       float fVol, bool bLowPri)
    : SoundObj(iBank, iSample, bVoiceBus, fPitch, fVol), pos(pPos), vel(pVel) {
    if (bLowPri) flags |= SOF_LOWPRI;
}

void SoundObj3D::update() {
    if (flags & SOF_HARIKIRI) return;
    // Going out of earshot counts as no longer wanting to play: the channel is closed, and a new
    // one is opened on return.
    const bool wanted = playback() && snd()->camera_query_audible(pos);
    if (wanted != ((flags & SOF_PLAYING) != 0)) {
        if (wanted) {
            if (!open_channel(1)) return;
            const unsigned word = (voice_bus ? SF_BUS1 : SF_BUS2) | SF_POSITIONAL | SF_REVERB | sound_mode_3d;
            Sound* s = snd();
            s->channel_set_flags(id, static_cast<SoundFlag>(word), SFO_RESET_ALL_SET);
            s->channel_set_pos(id, pos);
            s->channel_set_vel(id, vel);
            s->channel_set_vol(id, vol);
            s->channel_set_pitch(id, pitch);
            s->channel_set_cback(id, &SoundObj::unreg_cb, this);
            if (flags & SOF_ADJUSTED) s->channel_set_adj(id, kAdjustment);
            s->channel_play(id, bank, sample);
        } else {
            close_channel();
        }
    }
    flags = static_cast<unsigned char>(wanted ? flags | SOF_PLAYING : flags & ~SOF_PLAYING);
}

// ---- Small function objects -------------------------------------------------------------------------------

void TriggerSound::operator()(int iBank, int iSample, SoundFlag uFlags, float fVol) {
    bank = iBank;
    // The id is not kept, so the sound cannot be changed or stopped through this object later.
    const int id = Sound::new_id();
    Sound* s = snd();
    s->channel_reg(id, 1);
    s->channel_set_flags(id, uFlags, SFO_RESET_ALL_SET);
    s->channel_set_vol(id, fVol);
    s->channel_play(id, iBank, iSample);
}

FEMusicSound::FEMusicSound(int iBank, int iSample, SoundFlag uFlags, float fVol) : id(Sound::new_id()) {
    Sound* s = snd();
    s->channel_reg(id, 1);
    s->channel_set_flags(id, uFlags, SFO_RESET_ALL_SET);
    // Squared here and in SetVolume alike: 0.5 reaches the driver as 0.25.
    s->channel_set_vol(id, fVol * fVol);
    s->channel_play(id, iBank, iSample);
}

FEMusicSound::~FEMusicSound() { snd()->channel_stop(id); }

void FEMusicSound::SetVolume(float v) { snd()->channel_set_vol(id, v * v); }

SoundFrameUpdate::SoundFrameUpdate()
    : pos(0.0f, 0.0f, 0.0f), vel(0.0f, 0.0f, 0.0f), ang(0.0f), last_pos(0.0f, 0.0f, 0.0f), camera_changing(0),
      last_camera(nullptr) {
    orient.setId();
}

SoundFrameUpdate::~SoundFrameUpdate() {
    const MAv3* p = nullptr;
    // Comparing addresses leaves the listener alone if it has since been pointed at someone else's
    // vectors.
    if (snd()->camera_query_pos(p) && p == &pos) snd()->camera_set_pos(nullptr);
    if (snd()->camera_query_vel(p) && p == &vel) snd()->camera_set_vel(nullptr);
}

void SoundFrameUpdate::operator()(HOBJECT camera) {
    Sound* s = snd();
    if (!camera) {
        s->camera_set_pos(nullptr);
    } else {
        // Also true on the first call with a camera, as last_camera starts null. The count is used
        // up in this same call, and last_pos then takes the new camera's position, so the next
        // velocity is measured within one camera.
        if (camera != last_camera) camera_changing = 1;
        GetObjectPosition(camera, pos);
        GetObjectOrientation(camera, orient);
        // The frame of a camera switch keeps the old listener: no jump in position or velocity.
        if (camera_changing) {
            --camera_changing;
        } else {
            // The heading comes from the x and z of row 2: x 0 with z 1 gives 0, x 1 with z 0
            // gives a quarter turn.
            ang = std::atan2(orient[2][0], orient[2][2]);
            // A move of 0.2 since the last call gives a velocity of 10.
            vel = (pos - last_pos) * 50.0f;
            s->camera_set_ang(ang);
            s->camera_set_pos(&pos);
            s->camera_set_vel(&vel);
        }
        last_pos = pos;
        last_camera = camera;
    }
    // Follows the listener's update so that audibility is judged from this frame's camera. This
    // object's own reference keeps s valid even if the last listed sound is deleted here.
    list_update();
    s->update();
}
