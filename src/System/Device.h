// CDevice: the console's controller ports as one IDevice and IGamepad. Initialise opens a
// CPS2Controller per port and lets their set-up machines run for about a second of vertical
// blanks, so the pads are ready before the game first reads them.
#pragma once

#include "System/Gamepad.h"
#include "System/Heap/HeapNew.h"

class CPS2Controller;

class CDevice : public virtual IDevice, public virtual IGamepad {
public:
    KV_HEAP_NEW

    static constexpr unsigned MAX_PORTS = 2, MAX_SLOTS = 1, MAX_PADS = 2, SETTLE_VBLANKS = 60;

    CDevice();
    ~CDevice() override;

    bool Initialise(unsigned char nPorts, bool bLockAnalogue) override;
    bool Release() override;
    IGamepad* GetGamepad() override { return this; }
    const IGamepad* GetGamepad() const override { return this; }

    bool Update() override;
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
    bool IsUSB() const override { return false; }

    // The opened pad of an id, or 0.
    CPS2Controller* GetPad(GAMEPAD_ID id) const { return static_cast<unsigned>(id) < MAX_PADS ? pPads[id] : nullptr; }

    bool bInitialised;
    bool bMultiTap;
    CPS2Controller* pPads[MAX_PADS];
    CPS2Controller* pOpenPads[MAX_PORTS][MAX_SLOTS];
    u8 nPortPads[MAX_PORTS];
    unsigned maxPads, maxPorts, maxSlots;
    PADSTATE padState[MAX_PADS];

private:
    void LinkToPads();
};
