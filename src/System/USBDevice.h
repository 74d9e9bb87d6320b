// The USB wheel device. Support for wheels is switched off: the device initialises without doing
// anything and never finds a controller, so every query answers "nothing" and the pad service
// never offers a USB pad. The rest of the game still calls it each frame, at start-up, at
// shut-down and for rumble, so it answers exactly as a device with no wheel attached.
#pragma once

#include "System/Gamepad.h"
#include "System/Heap/HeapNew.h"

class CUSBController;

class IUSBDevice : public virtual IInterface {
public:
    virtual bool Initialise(bool bSupportHub) = 0;
    virtual bool Release() = 0;
    virtual IGamepad* GetGamepad() = 0;
    virtual const IGamepad* GetGamepad() const = 0;
};

class IPS2Gamepad : public virtual IGamepad {};

class CUSBDevice : public virtual IUSBDevice, public virtual IPS2Gamepad {
public:
    KV_HEAP_NEW

    CUSBDevice();
    ~CUSBDevice() override;

    bool Initialise(bool) override { return true; }
    bool Release() override { return true; }
    IGamepad* GetGamepad() override { return this; }
    const IGamepad* GetGamepad() const override { return this; }

    bool Update() override { return false; }
    bool GetPadState(GAMEPAD_ID id, PADSTATE* pState) const override;
    bool IsPressed(GAMEPAD_ID id, GAMEPAD_BUTTON button) const override;
    bool WasPressed(GAMEPAD_ID id, GAMEPAD_BUTTON button) const override;
    u8 GetButton(GAMEPAD_ID id, GAMEPAD_BUTTON button) const override;
    s8 GetStick(GAMEPAD_ID id, GAMEPAD_STICK stick) const override;
    void EnableCentring(GAMEPAD_ID, bool) const override {}
    void SetCentrePosition(GAMEPAD_ID, int) const override {}
    void SetForceMagnitude(GAMEPAD_ID id, float fMagnitude) const override;
    bool SetForceEffect(GAMEPAD_ID id, EForceHandle handle, const FORCE_EFFECT* pEffect) const override;
    bool GetPortSettings(GAMEPAD_ID id, GAMEPAD_INFO* pInfo) const override;
    bool IsUSB() const override { return true; }

    void ScanUSBDevices() {}
    void ReleaseUSBDevices();

    bool bInitialised;
    bool bSupportHub;
    CUSBController* pUSB;
    u32 nUSBDevices;
    u32 maxUSB;
    PADSTATE padState;
    s8 scanDelay;

private:
    CUSBController* Controller(GAMEPAD_ID id) const { return id == GAMEPAD1 ? pUSB : nullptr; }
};

extern IUSBDevice* g_IUSBDevice;
extern IGamepad* g_IUSBGamepad;

void CreateUSBDevice();
void CreateUSBGamepad();
