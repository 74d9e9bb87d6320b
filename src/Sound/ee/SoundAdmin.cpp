/*
 * Ties the shared sound managers and the reverb to the life of one SoundAdmin: get builds them,
 * release takes them down. Live and restored reverb settings alike pass through SetReverbSettings.
 * DisableSounds and EnableSounds work as a pair on the buses, streamer, sound objects and
 * channels.
 */
#include "Sound/ee/SoundAdmin.h"

#include "Frontend/UserOptions.h"
#include "Mission/ObjectApi.h"
#include "Sound/ee/CrashSound.h"
#include "Sound/ee/PedSound.h"
#include "Sound/ee/Sound.h"
#include "SoundObj/SkidSound.h"
#include "System/Serialise.h"
#include "System/System.h"
#include "xavstr/ee/XAVStr.h"

SoundAdmin* SoundAdmin::me = nullptr;
CSoundCamera sndCamera;

SoundAdmin* SoundAdmin::get(int iCreateParam) {
    // me is set only after the constructor returns, so nothing the constructor calls may use get.
    if (!me) me = new SoundAdmin(iCreateParam);
    return me;
}

void SoundAdmin::release() {
    delete me;
    me = nullptr;
}

SoundAdmin::SoundAdmin(int iCreateParam) {
    CrashSoundManager::get();
    SkidSoundManager::get();
    if (iCreateParam == IN_GAME) PedSoundManager::get();
    const REVERB_SETTINGS room{1, eReverb_Room, 0.125f};
    SetReverbSettings(&room);
}

SoundAdmin::~SoundAdmin() {
    CrashSoundManager::release();
    SkidSoundManager::release();
    // Released after a flyby too, although the constructor did not bring it up then.
    PedSoundManager::release();
    const REVERB_SETTINGS off{0, eReverb_Room, 0.0f};
    SetReverbSettings(&off);
}

bool SoundAdmin::SetReverbSettings(const REVERB_SETTINGS* pSettings) {
    if (!pSettings) return false;
    // The copy is clamped and later kept, leaving the caller's record alone. The negated test
    // turns NaN into 0 too.
    REVERB_SETTINGS settings = *pSettings;
    // A restored record may hold anything: the depth goes to the module as a whole number.
    if (!(settings.intensity >= 0.0f)) settings.intensity = 0.0f;
    if (settings.intensity > 1.0f) settings.intensity = 1.0f;
    Sound* s = snd();
    if (!s->reverb_init(settings.mode, settings.intensity, true)) return false;
    s->reverb_set(settings.on != 0);
    // Kept only once the driver has accepted the mode and depth.
    reverbSettings = settings;
    return true;
}

void SoundAdmin::Serialise(ISerialise& ar) {
    // Reading fills a copy, so restored values reach the member only through the clamping above.
    REVERB_SETTINGS s = reverbSettings;
    ar.Serialise(&s, sizeof s);
    if (ar.IsReading()) SetReverbSettings(&s);
}

// Both act on the driver only while something holds it (in the game, always: the permanent
// samples' loader does); they never bring it up for themselves.
void DisableSounds(bool bStream) {
    if (Sound* s = SoundObjBase::snd()) {
        s->bus_set_vol(1, 0.0f);
        s->bus_set_vol(2, 0.0f);
    }
    if (bStream && gs_pXAVStr) gs_pXAVStr->pause(true);
    Updateable::pause(true);
    if (Sound* s = SoundObjBase::snd()) s->state_push();
    SoundObjBase::list_delete_self_deletes();
}

void EnableSounds(bool bStream) {
    if (Sound* s = SoundObjBase::snd()) {
        s->bus_set_vol(1, GetVoiceVolume());
        s->bus_set_vol(2, GetEffectsVolume());
    }
    if (bStream && gs_pXAVStr) {
        // The volume is set before the streamer resumes, so it does not restart at an old level.
        gs_pXAVStr->set_vol(GetMusicVolume());
        gs_pXAVStr->pause(false);
    }
    Updateable::pause(false);
    if (Sound* s = SoundObjBase::snd()) s->state_pop();
}

// camerapos is overwritten in place, so a pointer from GetPosition keeps following the camera.
void CSoundCamera::Update() {
    HOBJECT camera = g_pSystem ? g_pSystem->GetCamera() : nullptr;
    if (camera) GetObjectPosition(camera, camerapos);
    else camerapos = MAv3(0.0f, 0.0f, 0.0f);
}
