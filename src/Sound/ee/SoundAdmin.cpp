// TEMPORARY: see SoundAdmin.h.
#include "Sound/ee/SoundAdmin.h"

#include "Sound/ee/Sound.h"

SoundAdmin* SoundAdmin::get(int) {
    static SoundAdmin s_Admin;
    return &s_Admin;
}

bool SoundAdmin::SetReverbSettings(const REVERB_SETTINGS* pSettings) {
    if (!pSettings) return false;
    Sound snd;
    if (!snd.reverb_init(pSettings->mode, pSettings->intensity, true)) return false;
    snd.reverb_set(pSettings->on != 0);
    reverbSettings = *pSettings;
    return true;
}
