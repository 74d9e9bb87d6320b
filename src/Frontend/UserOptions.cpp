/*
 * Holds the live options and their restore point, applies the live ones and converts a record to
 * and from its stored bytes. Getters read userOptions directly; volume setters change it first and
 * then pass the new value to the stream, a sound bus or a front-end hook. Copying a record, in
 * either direction or through the byte views, applies nothing by itself, so SetUserOptions must
 * follow when the live set was replaced.
 */
#include "Frontend/UserOptions.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "SoundObj/SoundObj.h"
#include "System/System.h"
#include "hw/gs.h"
#include "xavstr/ee/XAVStr.h"

static_assert(std::endian::native == std::endian::little, "UserOptionsBytes exposes the record as stored");
// Six 4-byte booleans precede the music volume, hence 6 * 4 = 24. A field inserted or moved would
// shift what existing saves mean, and stops the build here.
static_assert(offsetof(FE_USER_OPTIONS, m_fMusicVolume) == 24 && offsetof(FE_USER_OPTIONS, m_bVibrationOn) == 36 &&
                  offsetof(FE_USER_OPTIONS, m_bSubtitlesEnabled) == 48 && offsetof(FE_USER_OPTIONS, m_playerCamera) == 52,
              "stored offsets");

FE_USER_OPTIONS InitialUserOptions() {
    FE_USER_OPTIONS o{};
    o.m_bChaseCameraAutoReverse = 0;
    o.m_bDamageOn = 1;
    o.m_bAutoRight = 0;
    o.m_bWrongWayLock = 1;
    o.m_bCheckpointsOn = 1;
    o.m_bExpertMode = 0;
    o.m_fMusicVolume = 0.7f;
    o.m_fVoiceVolume = 1.0f;
    o.m_fEffectsVolume = 1.0f;
    o.m_bVibrationOn = 0;
    o.m_ScreenXOffset = 0;
    o.m_ScreenYOffset = 0;
    o.m_bSubtitlesEnabled = 0;
    o.m_playerCamera = 0;
    return o;
}

FE_USER_OPTIONS defaultOptions = InitialUserOptions();
FE_USER_OPTIONS userOptions = InitialUserOptions();
BOOL bResetDefaultOptions = 0;
BOOL bChaseCameraAutoReverse = 0;
// Both hooks start null and each is tested before its call, so the setters also work with no front
// end running.
FEOptionsHooks g_FEOptionsHooks = {nullptr, nullptr};

namespace {
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
} // namespace

BOOL DamageOn() { return userOptions.m_bDamageOn; }
BOOL IsAutoRightOn() { return userOptions.m_bAutoRight; }
BOOL WrongWayLock() { return userOptions.m_bWrongWayLock; }
BOOL CheckpointsOn() { return userOptions.m_bCheckpointsOn; }
BOOL ExpertModeOn() { return userOptions.m_bExpertMode; }
float GetMusicVolume() { return userOptions.m_fMusicVolume; }
float GetVoiceVolume() { return userOptions.m_fVoiceVolume; }
float GetEffectsVolume() { return userOptions.m_fEffectsVolume; }
BOOL IsRumbleActive() { return userOptions.m_bVibrationOn; }
BOOL SubtitlesEnabled() { return userOptions.m_bSubtitlesEnabled; }

void GetScreenOffset(int& x, int& y) {
    x = userOptions.m_ScreenXOffset;
    y = userOptions.m_ScreenYOffset;
}

// The record is updated even when there is no stream or hook; a later call with delta 0 then
// applies the kept volume.
float SetMusicVolume(float delta) {
    float v = Clamp01(userOptions.m_fMusicVolume + delta);
    userOptions.m_fMusicVolume = v;
    if (gs_pXAVStr) gs_pXAVStr->set_vol(v);
    if (g_FEOptionsHooks.setMusicVolume) g_FEOptionsHooks.setMusicVolume(v);
    return v;
}

float SetVoiceVolume(float delta) {
    float v = Clamp01(userOptions.m_fVoiceVolume + delta);
    userOptions.m_fVoiceVolume = v;
    SoundBusVolume()(1, v);
    return v;
}

float SetSfxVolume(float delta) {
    float v = Clamp01(userOptions.m_fEffectsVolume + delta);
    userOptions.m_fEffectsVolume = v;
    SoundBusVolume()(2, v);
    return v;
}

// Takes an absolute level and passes it on unclamped, unlike the delta setters.
void SetEffectsVolume(float v) { SoundBusVolume()(2, v); }

void SetUserOptions() {
    // Delta 0 leaves an in-range volume as it is and sends it out again.
    SetMusicVolume(0.0f);
    SetVoiceVolume(0.0f);
    SetEffectsVolume(userOptions.m_fEffectsVolume);
    bChaseCameraAutoReverse = userOptions.m_bChaseCameraAutoReverse;
    if (g_FEOptionsHooks.setScreenOffset)
        g_FEOptionsHooks.setScreenOffset(userOptions.m_ScreenXOffset, userOptions.m_ScreenYOffset);
    ShowScreenOffset();
}

// The display's registers place each owner's picture from a base of its own (the front end's, the
// movies' and the game's differ by a few clocks), so the screen takes the player's offset itself.
void ShowScreenOffset() { hw::gs::SetPictureOffset(userOptions.m_ScreenXOffset, userOptions.m_ScreenYOffset); }

void SetDefaultUserOptions() { defaultOptions = userOptions; }
void ResetDefaultUserOptions() { userOptions = defaultOptions; }

BOOL TogglePadVibration() {
    userOptions.m_bVibrationOn = !userOptions.m_bVibrationOn;
    return userOptions.m_bVibrationOn;
}

namespace {
// Lowest byte first whatever the host's order: 0x12345678 is stored as 78 56 34 12.
void Put32(unsigned char* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
u32 Get32(const unsigned char* p) {
    // Each byte is widened to u32 before its shift; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
} // namespace

// Goes through memcpy so that floats travel as their bit patterns, not converted to integers. The
// record's 56 bytes make 14 words.
void UserOptionsWrite(const FE_USER_OPTIONS& options, unsigned char out[USER_OPTIONS_SIZE]) {
    u32 words[USER_OPTIONS_SIZE / 4];
    std::memcpy(words, &options, sizeof words);
    for (unsigned i = 0; i < USER_OPTIONS_SIZE / 4; ++i) Put32(out + 4 * i, words[i]);
}

// Undoes UserOptionsWrite word by word. Values are not range-checked, and the live set is
// untouched until the caller assigns the result.
FE_USER_OPTIONS UserOptionsRead(const unsigned char in[USER_OPTIONS_SIZE]) {
    u32 words[USER_OPTIONS_SIZE / 4];
    for (unsigned i = 0; i < USER_OPTIONS_SIZE / 4; ++i) words[i] = Get32(in + 4 * i);
    FE_USER_OPTIONS options;
    std::memcpy(&options, words, sizeof options);
    return options;
}

// Points into the live record itself: bytes written here change the options at once, past the
// setters' clamping.
unsigned char* UserOptionsBytes() { return reinterpret_cast<unsigned char*>(&userOptions); }
const unsigned char* DefaultUserOptionsBytes() { return reinterpret_cast<const unsigned char*>(&defaultOptions); }
