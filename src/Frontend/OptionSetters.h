// How a change of the user options reaches the sound and the picture: volume steps are added and
// clamped to 0 ... 1 and applied at once (music to the stream and, inside the front end, to its
// two music voices; voice to bus 1; effects to bus 2); SetUserOptions applies the whole live set.
#pragma once

float SetMusicVolume(float fDelta);
float SetVoiceVolume(float fDelta);
float SetSfxVolume(float fDelta);
void SetEffectsVolume(float fVolume);
// Applies the live set; must run while the front-end state is the current state.
void SetUserOptions();
void SetDefaultUserOptions();
void ResetDefaultUserOptions();
int TogglePadVibration();
// The chase camera's copy of the auto-reverse option.
void ApplyChaseCameraAutoReverse();
// Stores the picture offset in the live options.
void SetScreenOffsetOption(int x, int y);

extern int bResetDefaultOptions;
extern int bChaseCameraAutoReverse;
