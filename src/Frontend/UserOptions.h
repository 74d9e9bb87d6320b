// The player's options: one 56-byte record held twice, the live set every subsystem reads through
// the getters below and the restore point the front end returns to. The record is stored on the
// card as it lies, so every field is 4 bytes, little-endian, booleans as 32-bit 0/1.
#pragma once

#include "system/Types.h"

typedef struct tagFE_USER_OPTIONS {
    BOOL m_bChaseCameraAutoReverse;
    BOOL m_bDamageOn;
    BOOL m_bAutoRight;
    BOOL m_bWrongWayLock;
    BOOL m_bCheckpointsOn;
    BOOL m_bExpertMode;
    float m_fMusicVolume;
    float m_fVoiceVolume;
    float m_fEffectsVolume;
    BOOL m_bVibrationOn;
    int m_ScreenXOffset;
    int m_ScreenYOffset;
    BOOL m_bSubtitlesEnabled;
    int m_playerCamera;
} FE_USER_OPTIONS;

constexpr unsigned USER_OPTIONS_SIZE = 56;
static_assert(sizeof(FE_USER_OPTIONS) == USER_OPTIONS_SIZE, "the options record is stored as it lies");

extern FE_USER_OPTIONS userOptions;
extern FE_USER_OPTIONS defaultOptions;
// Set: the front-end state restores and re-applies the saved set on its next frame.
extern BOOL bResetDefaultOptions;
// The chase camera's own copy of the auto-reverse option.
extern BOOL bChaseCameraAutoReverse;

// The stored defaults: the record both sets start from.
FE_USER_OPTIONS InitialUserOptions();

BOOL DamageOn();
BOOL IsAutoRightOn();
BOOL WrongWayLock();
BOOL CheckpointsOn();
BOOL ExpertModeOn();
float GetMusicVolume();
float GetVoiceVolume();
float GetEffectsVolume();
BOOL IsRumbleActive();
BOOL SubtitlesEnabled();
void GetScreenOffset(int& x, int& y);
// Moves the displayed picture to the options' screen offset.
void ShowScreenOffset();

// Each adds delta, clamps the result to 0..1, applies it and returns it.
float SetMusicVolume(float delta);
float SetVoiceVolume(float delta);
float SetSfxVolume(float delta);
// Sets the effects bus without changing the record.
void SetEffectsVolume(float v);
// Applies the live record to the sound, the chase camera and the front end's picture position.
void SetUserOptions();
// userOptions -> defaultOptions (a loaded options file becomes the restore point).
void SetDefaultUserOptions();
// defaultOptions -> userOptions.
void ResetDefaultUserOptions();
BOOL TogglePadVibration();

// The record as stored: 56 little-endian bytes.
void UserOptionsWrite(const FE_USER_OPTIONS& options, unsigned char out[USER_OPTIONS_SIZE]);
FE_USER_OPTIONS UserOptionsRead(const unsigned char in[USER_OPTIONS_SIZE]);

// The live and default records as their stored bytes, for the options file.
unsigned char* UserOptionsBytes();
const unsigned char* DefaultUserOptionsBytes();

// What the front-end state offers the options while it is the current state: its two music
// voices and its screen library's picture position. The front-end state sets these when it
// starts and clears them when it ends; with none set, only the stream and the buses change.
struct FEOptionsHooks {
    void (*setMusicVolume)(float volume);
    void (*setScreenOffset)(int x, int y);
};
extern FEOptionsHooks g_FEOptionsHooks;
