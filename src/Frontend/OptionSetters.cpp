/*
 * Carries option changes out to the sound and the picture. Each volume setter adds a step to the
 * live record in userOptions, clamps it, stores it and then passes on the stored value, so record
 * and output agree. The two default functions only copy whole records; SetUserOptions has to run
 * after a reset before the restored values are heard or seen.
 */
#include "Frontend/OptionSetters.h"

#include "Frontend/FEViewerState.h"
#include "Frontend/UserOptions.h"
#include "Sound/ee/Sound.h"
#include "felib/Source/IFrontend.h"
#include "xavstr/ee/XAVStr.h"

int bResetDefaultOptions = 0;
// TEMPORARY: the chase camera's global, here until the cameras are part of the game.
int bChaseCameraAutoReverse = 0;

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The ID check is what makes the downcast valid; callers skip the front-end part on null.
CFEViewerState* FrontendOnTop() {
    if (!g_pCurrentState || g_pCurrentState->GetStateID() != CFEViewerState::STATE_ID) return nullptr;
    return static_cast<CFEViewerState*>(g_pCurrentState);
}

} // namespace

// Steps past an end are not saved up: 0.7 + 0.5 stores 1.0, and a following -0.1 gives 0.9.
float SetMusicVolume(float fDelta) {
    userOptions.m_fMusicVolume = Clamp01(userOptions.m_fMusicVolume + fDelta);
    if (gs_pXAVStr) gs_pXAVStr->set_vol(userOptions.m_fMusicVolume);
    if (CFEViewerState* pState = FrontendOnTop()) pState->SetFEMusicVolume(userOptions.m_fMusicVolume);
    return userOptions.m_fMusicVolume;
}

float SetVoiceVolume(float fDelta) {
    userOptions.m_fVoiceVolume = Clamp01(userOptions.m_fVoiceVolume + fDelta);
    SoundBusVolume guard;
    Sound::bus_set_vol(1, userOptions.m_fVoiceVolume);
    return userOptions.m_fVoiceVolume;
}

float SetSfxVolume(float fDelta) {
    userOptions.m_fEffectsVolume = Clamp01(userOptions.m_fEffectsVolume + fDelta);
    SoundBusVolume guard;
    Sound::bus_set_vol(2, userOptions.m_fEffectsVolume);
    return userOptions.m_fEffectsVolume;
}

void SetEffectsVolume(float fVolume) {
    SoundBusVolume guard;
    Sound::bus_set_vol(2, fVolume);
}

void ApplyChaseCameraAutoReverse() { bChaseCameraAutoReverse = userOptions.m_bChaseCameraAutoReverse ? 1 : 0; }

void SetUserOptions() {
    // A zero step re-applies the stored volume, and clamps it if the record held one out of range.
    SetMusicVolume(0.0f);
    SetVoiceVolume(0.0f);
    SetEffectsVolume(userOptions.m_fEffectsVolume);
    ApplyChaseCameraAutoReverse();
    CFEViewerState* pState = FrontendOnTop();
    if (pState && pState->GetInterface())
        pState->GetInterface()->SetScreenOffset(userOptions.m_ScreenXOffset, userOptions.m_ScreenYOffset);
}

void SetDefaultUserOptions() { defaultOptions = userOptions; }
void ResetDefaultUserOptions() { userOptions = defaultOptions; }

int TogglePadVibration() {
    // Any non-zero value turns to 0, so the field stays 0 or 1.
    userOptions.m_bVibrationOn = userOptions.m_bVibrationOn ? 0 : 1;
    return userOptions.m_bVibrationOn;
}

void SetScreenOffsetOption(int x, int y) {
    userOptions.m_ScreenXOffset = x;
    userOptions.m_ScreenYOffset = y;
}
