/*
 * Answers the options rows of the menu, both when a row asks for its text and when it is chosen.
 * HandleOptionsItem is the entry: it flips a switch found in a table, steps a volume or camera, or
 * marks the restore point. Switches and the start camera live in userOptions, while volumes and
 * vibration go through their own functions. Entering must come before changes and cancelling after
 * them, since cancel returns to the last snapshot.
 */
#include "Frontend/FEOptions.h"

#include <cstdio>

#include "Frontend/FECommands.h"
#include "Frontend/FEReply.h"
#include "Frontend/UserOptions.h"
#include "Game/CameraManager.h"
#include "Game/InGameStates/BasicGameState.h"

namespace {

struct PlayerCamera {
    ECamId id;
    const char* name;
};
// The cameras a play accepts as the one it starts in.
constexpr PlayerCamera kPlayerCameras[] = {
    {ECamId_Chase, "CHASE"}, {ECamId_CarrigDriver, "DRIVER"}, {ECamId_CarrigBonnet, "BONNET"}};
constexpr int kPlayerCameraCount = static_cast<int>(sizeof kPlayerCameras / sizeof kPlayerCameras[0]);

// The switches of the game options screen, each a field of the live record.
struct Switch {
    unsigned short id;
    BOOL FE_USER_OPTIONS::*field;
};
constexpr Switch kSwitches[] = {
    {FEI_TOGGLE_SUBTITLES, &FE_USER_OPTIONS::m_bSubtitlesEnabled},
    {FEI_TOGGLE_DAMAGE, &FE_USER_OPTIONS::m_bDamageOn},
    {FEI_TOGGLE_AUTO_RIGHT, &FE_USER_OPTIONS::m_bAutoRight},
    {FEI_TOGGLE_EXPERT, &FE_USER_OPTIONS::m_bExpertMode},
    {FEI_TOGGLE_CAMERA_REVERSE, &FE_USER_OPTIONS::m_bChaseCameraAutoReverse},
};

const Switch* FindSwitch(unsigned short id) {
    for (const Switch& s : kSwitches)
        if (s.id == id) return &s;
    return nullptr;
}

// The buffer is shared by all three volume rows, so a text must be used before the next one is
// asked for.
char s_acValue[8];

// Adding a half rounds to the nearest percent: a volume held as slightly under 0.7 shows 70%,
// where plain truncation could give 69%.
const char* Percentage(float fVolume) {
    std::snprintf(s_acValue, sizeof s_acValue, "%d%%", static_cast<int>(fVolume * 100.0f + 0.5f));
    return s_acValue;
}

} // namespace

int FEPlayerCameraCount() { return kPlayerCameraCount; }

int FEPlayerCameraIndex() {
    for (int i = 0; i < kPlayerCameraCount; ++i)
        if (kPlayerCameras[i].id == userOptions.m_playerCamera) return i;
    return 0;
}

void StepPlayerCamera(int iDirection) {
    // Going back adds two instead of subtracting one, which keeps the sum positive for the
    // remainder. With three cameras, back from 0 gives 2 and forward from 2 gives 0.
    const int next = (FEPlayerCameraIndex() + (iDirection < 0 ? kPlayerCameraCount - 1 : 1)) % kPlayerCameraCount;
    userOptions.m_playerCamera = kPlayerCameras[next].id;
    ApplyPlayerCameraOption();
}

void ApplyPlayerCameraOption() {
    // 0 (or anything the plays do not start in) leaves the plays' own choice alone: the camera the
    // player last chose with select.
    for (const PlayerCamera& c : kPlayerCameras)
        if (c.id == userOptions.m_playerCamera) CBasicGameState::PlayerCameraChoice = c.id;
}

void EnterOptionsScreen() { SetDefaultUserOptions(); }

void CancelOptionsScreen() {
    // The reset itself is left to the front end through this flag; only the camera is put back
    // here.
    bResetDefaultOptions = 1;
    // The start camera is not one of the values the front end re-applies on a reset.
    userOptions.m_playerCamera = defaultOptions.m_playerCamera;
    ApplyPlayerCameraOption();
}

void KeepOptionsScreen() { SetDefaultUserOptions(); }

const char* GetOptionsValueText(unsigned short id) {
    if (const Switch* s = FindSwitch(id)) return userOptions.*(s->field) ? "ON" : "OFF";
    switch (id) {
    case FEI_TOGGLE_VIBRATION: return IsRumbleActive() ? "ON" : "OFF";
    case FEI_MUSIC_UP: return Percentage(GetMusicVolume());
    case FEI_SFX_UP: return Percentage(GetEffectsVolume());
    case FEI_VOICE_UP: return Percentage(GetVoiceVolume());
    case FEI_NEXT_CAMERA: return kPlayerCameras[FEPlayerCameraIndex()].name;
    default: return nullptr;
    }
}

bool HandleOptionsItem(unsigned short message, unsigned short id, unsigned short* pData) {
    // The range test needs the options items to be numbered without foreign ones in between, and a
    // new item must fall inside it to be handled.
    if (id < FEI_OPTIONS_ENTER || id > FEI_PREV_CAMERA) return false;
    if (message == 128) {
        // Rows without a value, such as the volume-down items, leave the reply untouched but still
        // count as handled.
        if (const char* pszText = GetOptionsValueText(id); pszText && pData) ConstructFEReturnData(pszText, pData);
        return true;
    }
    if (message != 131) return true;
    if (const Switch* s = FindSwitch(id)) {
        userOptions.*(s->field) = !(userOptions.*(s->field));
        // The chase camera keeps its own copy of its switch.
        bChaseCameraAutoReverse = userOptions.m_bChaseCameraAutoReverse;
        return true;
    }
    switch (id) {
    case FEI_OPTIONS_ENTER: EnterOptionsScreen(); break;
    case FEI_OPTIONS_KEEP: KeepOptionsScreen(); break;
    case FEI_OPTIONS_CANCEL: CancelOptionsScreen(); break;
    case FEI_MUSIC_UP: SetMusicVolume(FE_VOLUME_STEP); break;
    case FEI_MUSIC_DOWN: SetMusicVolume(-FE_VOLUME_STEP); break;
    case FEI_SFX_UP: SetSfxVolume(FE_VOLUME_STEP); break;
    case FEI_SFX_DOWN: SetSfxVolume(-FE_VOLUME_STEP); break;
    case FEI_VOICE_UP: SetVoiceVolume(FE_VOLUME_STEP); break;
    case FEI_VOICE_DOWN: SetVoiceVolume(-FE_VOLUME_STEP); break;
    case FEI_TOGGLE_VIBRATION: TogglePadVibration(); break;
    case FEI_NEXT_CAMERA: StepPlayerCamera(1); break;
    case FEI_PREV_CAMERA: StepPlayerCamera(-1); break;
    default: break;
    }
    return true;
}
