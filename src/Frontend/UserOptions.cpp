// TEMPORARY: see UserOptions.h.
#include "Frontend/UserOptions.h"

FE_USER_OPTIONS defaultOptions = {0, 1, 0, 1, 1, 0, 0.7f, 1.0f, 1.0f, 0, 0, 0, 0, 0};
FE_USER_OPTIONS userOptions = defaultOptions;

bool DamageOn() { return userOptions.m_bDamageOn != 0; }
bool IsAutoRightOn() { return userOptions.m_bAutoRight != 0; }
bool WrongWayLock() { return userOptions.m_bWrongWayLock != 0; }
bool CheckpointsOn() { return userOptions.m_bCheckpointsOn != 0; }
bool ExpertModeOn() { return userOptions.m_bExpertMode != 0; }
float GetMusicVolume() { return userOptions.m_fMusicVolume; }
float GetVoiceVolume() { return userOptions.m_fVoiceVolume; }
float GetEffectsVolume() { return userOptions.m_fEffectsVolume; }
bool IsRumbleActive() { return userOptions.m_bVibrationOn != 0; }
bool SubtitlesEnabled() { return userOptions.m_bSubtitlesEnabled != 0; }
void GetScreenOffset(int& x, int& y) {
    x = userOptions.m_ScreenXOffset;
    y = userOptions.m_ScreenYOffset;
}

unsigned char* UserOptionsBytes() { return reinterpret_cast<unsigned char*>(&userOptions); }
const unsigned char* DefaultUserOptionsBytes() { return reinterpret_cast<const unsigned char*>(&defaultOptions); }
