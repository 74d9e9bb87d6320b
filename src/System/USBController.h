// CUSBController: a USB wheel or joystick behind the console pad's interface. Wheel support is
// switched off in this game: the device layer never finds one, so nothing here is ever driven by
// real hardware; the class keeps the answers the rest of the game relies on.
#pragma once

#include "System/PS2Controller.h"

// The wheel vendor's device description and position records, as far as the game reads them.
struct lgDevDeviceDesc {
    u8 topology[8];
    u32 numButtons;
};
struct lgDevPosition {
    u32 buttons;
    u8 wheel;
    u8 accelerator;
    u8 brake;
    u8 hat;
};

class CUSBController : public CPS2Controller {
public:
    enum EStick { STICK_LEFT = 0, STICK_RIGHT = 1, STICK_DPAD = 2 };
    enum : u8 { HAT_LEFT = 1, HAT_RIGHT = 2, HAT_UP = 4, HAT_DOWN = 8 };

    CUSBController();

    using CPS2Controller::Initialise; // the pad-port form stays callable beside the USB one
    bool Initialise(unsigned int uIndex, lgDevDeviceDesc* pDesc);
    bool Update(PADSTATE* pState) override { return false; }
    void UpdateData() override {}
    bool SetForceEffect(EForceHandle, const FORCE_EFFECT*) override { return false; }
    bool IsUSB() override { return true; }
    void Clear() override;
    bool IsPressed(GAMEPAD_BUTTON button) override;
    bool WasPressed(GAMEPAD_BUTTON button) override;
    void GetTopology(unsigned char* pTopology) override;
    void Release() { bInitialised = false; }
    void SetSpringCentre(s8) {}
    void EnableSpring(bool) {}
    void HandleStick(EStick stick, signed char* pX, signed char* pY) const;

    static void BuildWheelTable();

    int devIndex;
    int devHandle;
    lgDevDeviceDesc devDesc;
    lgDevPosition devData;
    bool bForceFeedback;
    int springHandle;
    s8 springOffset;
    bool bSpringEnabled;
    int effectHandle[4];
    bool bPS2Controls;
    u32 buttonLookup[NUM_BUTTONS];
    u8 stickLookup[2];
    EPadType usbPadType; // the wheel's own pad type
    u8 digidpad, olddigidpad;
    u32 usbButtons, oldUsbButtons; // the device's button word this frame and last frame
    bool bSetup;
    int initDelay;

    static const s8 horzLookup[8];
    static const s8 vertLookup[8];
    static s8 wheelTable[256];
};
