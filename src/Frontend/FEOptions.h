// The main menu's options screens: the sound volumes and the game options (subtitles, vibration,
// damage, auto-right, expert mode, the camera a play starts in and the chase camera's
// auto-reverse). Each row's command changes the live options at once, so the sound and the next
// play hear and see the change; entering a screen makes the options as they were the restore
// point, its cancel asks the front-end state to bring them back on its next frame, and DONE keeps
// the new ones as the restore point (the front end starts every time from the restore point, so
// an option not kept would not outlive the next stunt).
#pragma once

// The main menu's volume step: ten steps from silent to full.
constexpr float FE_VOLUME_STEP = 0.1f;

// The cameras a play can start in, in the order the CAMERA row steps through them.
int FEPlayerCameraCount();
// The camera the options name (m_playerCamera; 0, never chosen, is the chase camera) as an index
// into that order.
int FEPlayerCameraIndex();
// Steps the start camera by +1 or -1 round the order and hands it to the next play.
void StepPlayerCamera(int iDirection);
// The options' start camera given to the plays (nothing when the options name none).
void ApplyPlayerCameraOption();

// Snapshot, restore on the next frame, keep.
void EnterOptionsScreen();
void CancelOptionsScreen();
void KeepOptionsScreen();

// The options screens' items of Frontend/FECommands.h: 131 acts, 128 answers the row's value;
// false for any other item.
bool HandleOptionsItem(unsigned short message, unsigned short id, unsigned short* pData);
// The text an options row shows for its value ("ON", "OFF", "70%", "CHASE"); null for an item
// that is not a row's.
const char* GetOptionsValueText(unsigned short id);
