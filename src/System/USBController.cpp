/*
 * Answers button and stick queries from stored device records instead of polling hardware.
 * Direction buttons come from the hat bits in digidpad, other buttons from usbButtons through a
 * mask table, and each has a copy for the previous frame. Stick values go through stickLookup,
 * which selects the hat, the wheel or the accelerator as the source.
 */
#include "System/USBController.h"

#include <cstring>

// Indexed by hat position, clockwise from up: 0 is (0, -128), 2 is (127, 0).
const s8 CUSBController::horzLookup[8] = {0, 127, 127, 127, 0, -128, -128, -128};
const s8 CUSBController::vertLookup[8] = {-128, -128, 0, 127, 127, 127, 0, -128};
s8 CUSBController::wheelTable[256];

CUSBController::CUSBController()
    : devIndex(-1), devHandle(-1), devDesc{}, devData{}, bForceFeedback(false), springOffset(0),
      bSpringEnabled(false), bPS2Controls(false), buttonLookup{}, stickLookup{}, usbPadType(EPadType_NotConnected),
      usbButtons(0), oldUsbButtons(0), bSetup(false), initDelay(0) {
    CUSBController::Clear();
    BuildWheelTable();
}

void CUSBController::Clear() {
    CPS2Controller::Clear();
    digidpad = olddigidpad = 0;
    for (int& h : effectHandle) h = -1;
    springHandle = -1;
}

bool CUSBController::Initialise(unsigned int uIndex, lgDevDeviceDesc* pDesc) {
    devIndex = static_cast<int>(uIndex);
    if (pDesc) devDesc = *pDesc;
    return true;
}

// The bound check protects buttonLookup. A button whose mask is 0 never reads as pressed.
bool CUSBController::IsPressed(GAMEPAD_BUTTON button) {
    if (!bInitialised || button >= NUM_BUTTONS) return false;
    switch (button) {
    case BUTTON_DPAD_LEFT: return digidpad & HAT_LEFT;
    case BUTTON_DPAD_RIGHT: return digidpad & HAT_RIGHT;
    case BUTTON_DPAD_UP: return digidpad & HAT_UP;
    case BUTTON_DPAD_DOWN: return digidpad & HAT_DOWN;
    default: return (usbButtons & buttonLookup[button]) != 0;
    }
}

bool CUSBController::WasPressed(GAMEPAD_BUTTON button) {
    if (!bInitialised || button >= NUM_BUTTONS) return false;
    switch (button) {
    case BUTTON_DPAD_LEFT: return olddigidpad & HAT_LEFT;
    case BUTTON_DPAD_RIGHT: return olddigidpad & HAT_RIGHT;
    case BUTTON_DPAD_UP: return olddigidpad & HAT_UP;
    case BUTTON_DPAD_DOWN: return olddigidpad & HAT_DOWN;
    default: return (oldUsbButtons & buttonLookup[button]) != 0;
    }
}

// Copies 8 bytes, so pTopology must have room for them.
void CUSBController::GetTopology(unsigned char* pTopology) { std::memcpy(pTopology, devDesc.topology, 8); }

void CUSBController::HandleStick(EStick stick, signed char* pX, signed char* pY) const {
    *pX = *pY = 0;
    if (stick > STICK_RIGHT) return;
    switch (stickLookup[stick]) {
    case 1:
        // Hat values from 8 up lie outside the tables and leave both axes at 0.
        if (devData.hat < 8) {
            *pX = horzLookup[devData.hat];
            *pY = vertLookup[devData.hat];
        }
        break;
    case 3: *pX = wheelTable[devData.wheel]; break;
    // Shifts 0..255 to -128..127, with 128 as the centre.
    case 4: *pY = static_cast<s8>(devData.accelerator - 128); break;
    default: break;
    }
}

void CUSBController::BuildWheelTable() {
    for (int i = 0; i < 128; ++i) {
        float v = static_cast<float>(i) / 127.0f;
        wheelTable[i] = static_cast<s8>(static_cast<int>((0.25f * v + 0.75f * v * v * v) * 127.0f - 128.0f));
    }
    wheelTable[128] = 0;
    // Mirrors the lower half with its sign changed: entry 129 is 1 because entry 127 is -1. The
    // mirror stops at entry 1, so the -128 in entry 0, whose negation does not fit an s8, is never
    // used.
    for (int i = 129; i < 256; ++i) wheelTable[i] = static_cast<s8>(-wheelTable[256 - i]);
}
