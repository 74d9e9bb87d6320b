// TEMPORARY stand-in for the user options record until the game flow's own lands: the 56-byte
// FE_USER_OPTIONS, held live (userOptions) and as the restore point (defaultOptions), and its
// getters. Every field is 4 bytes, so the record is its own stored image (the options save
// stores the 56 bytes as they are).
#pragma once

#include <cstddef>

struct FE_USER_OPTIONS {
    int m_bChaseCameraAutoReverse;
    int m_bDamageOn;
    int m_bAutoRight;
    int m_bWrongWayLock;
    int m_bCheckpointsOn;
    int m_bExpertMode;
    float m_fMusicVolume;
    float m_fVoiceVolume;
    float m_fEffectsVolume;
    int m_bVibrationOn;
    int m_ScreenXOffset;
    int m_ScreenYOffset;
    int m_bSubtitlesEnabled;
    int m_playerCamera;
};
static_assert(sizeof(FE_USER_OPTIONS) == 56);
static_assert(offsetof(FE_USER_OPTIONS, m_fMusicVolume) == 24);
static_assert(offsetof(FE_USER_OPTIONS, m_ScreenXOffset) == 40);
static_assert(offsetof(FE_USER_OPTIONS, m_playerCamera) == 52);

constexpr unsigned USER_OPTIONS_SIZE = 56;

extern FE_USER_OPTIONS userOptions;
extern FE_USER_OPTIONS defaultOptions;

bool DamageOn();
bool IsAutoRightOn();
bool WrongWayLock();
bool CheckpointsOn();
bool ExpertModeOn();
float GetMusicVolume();
float GetVoiceVolume();
float GetEffectsVolume();
bool IsRumbleActive();
bool SubtitlesEnabled();
void GetScreenOffset(int& x, int& y);

unsigned char* UserOptionsBytes();
const unsigned char* DefaultUserOptionsBytes();
