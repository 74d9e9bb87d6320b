/*
 * Creates the single USB device on demand and forwards per-pad queries to its controller.
 * CreateUSBGamepad makes the device first if needed, then publishes the same object through its
 * gamepad interface. Queries go through Controller, which gives null for pads other than GAMEPAD1
 * and while pUSB is null, and a null controller turns the answer into false or 0.
 */
#include "System/USBDevice.h"

#include "System/USBController.h"

IUSBDevice* g_IUSBDevice = nullptr;
IGamepad* g_IUSBGamepad = nullptr;

void CreateUSBDevice() {
    if (!g_IUSBDevice) g_IUSBDevice = new CUSBDevice;
}

void CreateUSBGamepad() {
    CreateUSBDevice();
    // GetGamepad returns the device itself, so both globals share one object and one lifetime.
    if (g_IUSBDevice) g_IUSBGamepad = g_IUSBDevice->GetGamepad();
}

CUSBDevice::CUSBDevice()
    : bInitialised(false), bSupportHub(false), pUSB(nullptr), nUSBDevices(0), maxUSB(1), padState{}, scanDelay(50) {}

CUSBDevice::~CUSBDevice() { ReleaseUSBDevices(); }

void CUSBDevice::ReleaseUSBDevices() {
    if (pUSB) pUSB->Release();
}

bool CUSBDevice::GetPadState(GAMEPAD_ID id, PADSTATE* pState) const {
    // On failure pState is left untouched, so callers must check the result before reading it.
    if (!Controller(id) || !pState) return false;
    *pState = padState;
    return true;
}

bool CUSBDevice::IsPressed(GAMEPAD_ID id, GAMEPAD_BUTTON button) const {
    CUSBController* p = Controller(id);
    return p && p->IsPressed(button);
}

bool CUSBDevice::WasPressed(GAMEPAD_ID id, GAMEPAD_BUTTON button) const {
    CUSBController* p = Controller(id);
    return p && p->WasPressed(button);
}

u8 CUSBDevice::GetButton(GAMEPAD_ID id, GAMEPAD_BUTTON button) const {
    CUSBController* p = Controller(id);
    return p ? p->GetButton(button) : 0;
}

s8 CUSBDevice::GetStick(GAMEPAD_ID id, GAMEPAD_STICK stick) const {
    CUSBController* p = Controller(id);
    return p ? p->GetStick(stick) : 0;
}

void CUSBDevice::SetForceMagnitude(GAMEPAD_ID id, float fMagnitude) const {
    if (CUSBController* p = Controller(id)) p->SetForceMagnitude(fMagnitude);
}

bool CUSBDevice::SetForceEffect(GAMEPAD_ID id, EForceHandle handle, const FORCE_EFFECT* pEffect) const {
    CUSBController* p = Controller(id);
    return p && p->SetForceEffect(handle, pEffect);
}

bool CUSBDevice::GetPortSettings(GAMEPAD_ID id, GAMEPAD_INFO* pInfo) const {
    CUSBController* p = Controller(id);
    // Both pointers are checked before the first write, so a failed call leaves pInfo unchanged.
    if (!p || !pInfo) return false;
    pInfo->portType = EPortType_USB;
    p->GetTopology(pInfo->topology);
    return true;
}
