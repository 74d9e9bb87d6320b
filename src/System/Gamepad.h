// The pad device interfaces: IDevice brings a kind of controller port up and down and hands out
// its IGamepad, which is updated once per game frame and queried by pad id. The console pads
// (CDevice) and the USB wheel (CUSBDevice) both implement them; each object is its own gamepad.
#pragma once

#include "System/Interface.h"

#include "system/Types.h"

enum GAMEPAD_ID { GAMEPAD1 = 0, GAMEPAD2 = 1, GAMEPAD3 = 2, GAMEPAD4 = 3, NUM_GAMEPADS = 4 };

enum GAMEPAD_BUTTON {
    BUTTON_CROSS = 0,
    BUTTON_CIRCLE = 1,
    BUTTON_SQUARE = 2,
    BUTTON_TRIANGLE = 3,
    BUTTON_SHOULDER_L1 = 4,
    BUTTON_SHOULDER_L2 = 5,
    BUTTON_SHOULDER_R1 = 6,
    BUTTON_SHOULDER_R2 = 7,
    BUTTON_START = 8,
    BUTTON_SELECT = 9,
    BUTTON_LEFT_THUMB = 10,
    BUTTON_RIGHT_THUMB = 11,
    BUTTON_DPAD_LEFT = 12,
    BUTTON_DPAD_RIGHT = 13,
    BUTTON_DPAD_UP = 14,
    BUTTON_DPAD_DOWN = 15,
    NUM_BUTTONS = 16
};

enum GAMEPAD_STICK { STICK_LEFT_HORZ = 0, STICK_LEFT_VERT = 1, STICK_RIGHT_HORZ = 2, STICK_RIGHT_VERT = 3 };

enum EPadType {
    EPadType_NotConnected = 0,
    EPadType_Unsupported = 1,
    EPadType_Digital = 2,
    EPadType_DualShock = 3,
    EPadType_DualShock2 = 4,
    EPadType_LogitechPCJoystick = 5,
    EPadType_LogitechPCWheel = 6,
    EPadType_LogitechPS2Joystick = 7,
    EPadType_LogitechPS2Wheel = 8,
    EPadType_Keyboard = 9,
    EPadType_NetworkDevice = 10
};

enum : u8 { PADSTATE_FLAG_DUALSHOCK = 0x01 }; // vibration motors and analogue sticks in use

struct PADSTATE {
    u8 flags;
    EPadType type;
};

enum EPortType { EPortType_Standard = 0, EPortType_USB = 1 };

struct GAMEPAD_INFO {
    EPortType portType;
    u8 topology[8];
};

enum EForceEffect {
    eForceEffect_Constant = 0,
    eForceEffect_Ramp = 1,
    eForceEffect_Sine = 2,
    eForceEffect_Square = 3,
    eForceEffect_Triangle = 4,
    eForceEffect_SawToothUp = 5,
    eForceEffect_SawToothDown = 6
};

enum EForceHandle { eForceHandle_1 = 0, eForceHandle_2 = 1, eForceHandle_3 = 2, eForceHandle_4 = 3, MAX_FORCE_HANDLES = 4 };

// A waveform is a float per frame. Control values: 0.0 ends it, -1.0 jumps back to the loop
// point, -2.0 makes the entry after it the new loop point.
constexpr float WAVEFORM_END = 0.0f;
constexpr float WAVEFORM_LOOP = -1.0f;
constexpr float WAVEFORM_SETLOOP = -2.0f;

struct FORCE_EFFECT {
    EForceEffect eEffectType;
    u32 StartDelay;
    u32 Duration;
    u8 Params[28]; // the wheel's effect parameters; the console pads do not read them
    float* pWaveform;
};

class IGamepad : public virtual IInterface {
public:
    virtual bool Update() = 0;
    virtual bool GetPadState(GAMEPAD_ID id, PADSTATE* pState) const = 0;
    virtual bool IsPressed(GAMEPAD_ID id, GAMEPAD_BUTTON button) const = 0;
    virtual bool WasPressed(GAMEPAD_ID id, GAMEPAD_BUTTON button) const = 0;
    virtual u8 GetButton(GAMEPAD_ID id, GAMEPAD_BUTTON button) const = 0;
    virtual s8 GetStick(GAMEPAD_ID id, GAMEPAD_STICK stick) const = 0;
    virtual void EnableCentring(GAMEPAD_ID id, bool bEnable) const = 0;
    virtual void SetCentrePosition(GAMEPAD_ID id, int iPosition) const = 0;
    virtual void SetForceMagnitude(GAMEPAD_ID id, float fMagnitude) const = 0;
    virtual bool SetForceEffect(GAMEPAD_ID id, EForceHandle handle, const FORCE_EFFECT* pEffect) const = 0;
    virtual bool GetPortSettings(GAMEPAD_ID id, GAMEPAD_INFO* pInfo) const = 0;
    virtual bool IsUSB() const = 0;
};

class IDevice : public virtual IInterface {
public:
    // Brings up nPorts ports; bLockAnalogue keeps the pads in analogue mode.
    virtual bool Initialise(unsigned char nPorts, bool bLockAnalogue) = 0;
    virtual bool Release() = 0;
    virtual IGamepad* GetGamepad() = 0;
    virtual const IGamepad* GetGamepad() const = 0;
};

extern IDevice* g_IDevice;
extern IGamepad* g_IGamepad;

// Platform start-up: make the console pad device once, and publish its gamepad.
void CreateDevice();
void CreateGamepad();
