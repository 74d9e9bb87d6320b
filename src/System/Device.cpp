/*
 * Owns the controllers and keeps a stored state for each pad. CreateDevice only constructs the
 * device; Initialise must follow, to open one pad per port and link them to ids. Update then
 * refreshes the stored states that GetPadState copies, while the button, stick and force calls go
 * to the controller itself.
 */
#include "System/Device.h"
#include "sce/libmc.h"

#include "System/PS2Controller.h"
#include "hw/clock.h"
#include "sce/libpad.h"

IDevice* g_IDevice = nullptr;
IGamepad* g_IGamepad = nullptr;

namespace {

// The vertical-blank wait of the graphics library: idles until the next blank.
void WaitVSync() {
    // Waiting for the count to change means that a call made just after a blank lasts until the
    // following one.
    u64 uStart = hw::VBlankCount();
    while (hw::VBlankCount() == uStart) hw::Idle();
}

} // namespace

void CreateDevice() {
    if (!g_IDevice) g_IDevice = new CDevice;
}

void CreateGamepad() {
    CreateDevice();
    if (g_IDevice) g_IGamepad = g_IDevice->GetGamepad();
}

CDevice::CDevice()
    : bInitialised(false), bMultiTap(false), pPads{}, pOpenPads{}, nPortPads{}, maxPads(MAX_PADS), maxPorts(MAX_PORTS),
      maxSlots(MAX_SLOTS), padState{} {}

CDevice::~CDevice() { Release(); }

bool CDevice::Initialise(unsigned char nPorts, bool bLockAnalogue) {
    if (bInitialised) return true;
    if (nPorts == 0) return false;
    // Each port gets a single pad, so the pad limit equals the port limit.
    maxPorts = maxPads = nPorts > MAX_PORTS ? MAX_PORTS : static_cast<unsigned>(nPorts);
    maxSlots = 1;
    sceMcInit();
    scePadInit(0);
    for (unsigned p = 0; p < maxPorts; ++p) {
        nPortPads[p] = 1;
        CPS2Controller* pPad = new CPS2Controller;
        if (pPad) pPad->Initialise(static_cast<unsigned char>(p), 0, bLockAnalogue);
        pOpenPads[p][0] = pPad;
    }
    LinkToPads();
    // Set before the loop because Update returns at once while it is false; the loop then holds
    // the caller for SETTLE_VBLANKS blanks.
    bInitialised = true;
    for (unsigned i = 0; i < SETTLE_VBLANKS; ++i) {
        WaitVSync();
        Update();
    }
    return true;
}

// Ids are packed in port order without gaps: if only port 1 holds a pad, that pad gets id 0.
// Unused ids become null.
void CDevice::LinkToPads() {
    unsigned id = 0;
    for (unsigned p = 0; p < maxPorts; ++p)
        for (unsigned s = 0; s < nPortPads[p] && s < MAX_SLOTS; ++s)
            if (pOpenPads[p][s] && id < MAX_PADS) pPads[id++] = pOpenPads[p][s];
    for (; id < MAX_PADS; ++id) pPads[id] = nullptr;
}

// Pads are deleted through pOpenPads alone; pPads holds the same pointers, so deleting there too
// would free them twice.
bool CDevice::Release() {
    for (auto& port : pOpenPads)
        for (CPS2Controller*& pPad : port) {
            delete pPad;
            pPad = nullptr;
        }
    for (CPS2Controller*& pPad : pPads) pPad = nullptr;
    for (u8& n : nPortPads) n = 0;
    if (bInitialised) scePadEnd();
    // Released pads are gone: a later Update must not reach them, and a later Initialise opens
    // the ports afresh.
    bInitialised = false;
    return true;
}

bool CDevice::Update() {
    if (!bInitialised) return false;
    for (unsigned id = 0; id < maxPads && id < MAX_PADS; ++id)
        if (pPads[id]) pPads[id]->Update(&padState[id]);
    return true;
}

bool CDevice::GetPadState(GAMEPAD_ID id, PADSTATE* pState) const {
    // The cast also turns a negative id into a large number, which is refused. True means that the
    // id is in range, not that a pad is linked to it.
    if (static_cast<unsigned>(id) >= MAX_PADS || !pState) return false;
    *pState = padState[id];
    return true;
}

bool CDevice::IsPressed(GAMEPAD_ID id, GAMEPAD_BUTTON button) const {
    CPS2Controller* p = GetPad(id);
    // An id without a pad reads as not pressed; the getters below give 0 for it in the same way.
    return p && p->IsPressed(button);
}

bool CDevice::WasPressed(GAMEPAD_ID id, GAMEPAD_BUTTON button) const {
    CPS2Controller* p = GetPad(id);
    return p && p->WasPressed(button);
}

u8 CDevice::GetButton(GAMEPAD_ID id, GAMEPAD_BUTTON button) const {
    CPS2Controller* p = GetPad(id);
    return p ? p->GetButton(button) : 0;
}

s8 CDevice::GetStick(GAMEPAD_ID id, GAMEPAD_STICK stick) const {
    CPS2Controller* p = GetPad(id);
    return p ? p->GetStick(stick) : 0;
}

void CDevice::SetForceMagnitude(GAMEPAD_ID id, float fMagnitude) const {
    if (CPS2Controller* p = GetPad(id)) p->SetForceMagnitude(fMagnitude);
}

bool CDevice::SetForceEffect(GAMEPAD_ID id, EForceHandle handle, const FORCE_EFFECT* pEffect) const {
    CPS2Controller* p = GetPad(id);
    return p && p->SetForceEffect(handle, pEffect);
}

bool CDevice::GetPortSettings(GAMEPAD_ID id, GAMEPAD_INFO* pInfo) const {
    CPS2Controller* p = GetPad(id);
    // Both are tested before anything is written, so a failed call leaves pInfo unchanged.
    if (!p || !pInfo) return false;
    pInfo->portType = EPortType_Standard;
    p->GetTopology(pInfo->topology);
    return true;
}
