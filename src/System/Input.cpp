/*
 * Polls the pads once a frame and turns them into pad samples and menu bits. FrameUpdate drives
 * the frame: it settles the replay switch, advances the pads and then lets the mission update its
 * input streams. The readers take pads from ControllerDecide, which drops those that are absent or
 * of the wrong kind, so a device call is made only on a usable pad. The replay switch and the
 * auto-repeat counters are file-level state shared by all callers.
 */
#include "System/Input.h"

#include <cstring>

#include "Mission/Mission.h"
#include "System/USBDevice.h"
#include "hw/trace.h"

IMPLEMENT_RUNTIMECLASS(CInput)

namespace {

BOOL gs_bReplaysEnabled = 0;
BOOL gs_bReplayRequest = 0;
// Kept apart from the requested value because a request to switch off is itself 0.
BOOL gs_bReplayPending = 0;
// Frames to the next auto-repeat, per button; one set serves every pad.
int delay[NUM_BUTTONS];

CInput g_InputManager;

} // namespace

CInput* GetInput() { return &g_InputManager; }

// Shutdown runs from the platform's shut-down. The destructor of the file-level instance runs at
// program exit, after the console's libraries are gone, so it leaves the devices alone.
CInput::~CInput() = default;

void CInput::Initialize() {
    hw::trace::Record("CInput::Initialize");
    if (g_IDevice) g_IDevice->Initialise(1, true);
    if (g_IUSBDevice) g_IUSBDevice->Initialise(false);
    if (g_IUSBGamepad)
        for (int i = 0; i < 3; ++i) g_IUSBGamepad->Update();
}

void CInput::Shutdown() {
    hw::trace::Record("CInput::Shutdown");
    if (g_IDevice) g_IDevice->Release();
    if (g_IUSBDevice) g_IUSBDevice->Release();
}

// The order matters: the switch and both pads must be up to date before the streams sample them,
// or the streams would work with last frame's values.
void CInput::FrameUpdate() {
    hw::trace::Record("CInput::FrameUpdate");
    UpdateReplays();
    if (g_IGamepad) g_IGamepad->Update();
    if (g_IUSBGamepad) g_IUSBGamepad->Update();
    CMission::GetInstance()->UpdateInputStreams();
}

void CInput::ReadPadData(_tagJOYPADSCAN* pScan, PADSCANTYPE type, unsigned int) {
    if (type == PST_PAD1) NewPadRead(pScan, GAMEPAD1);
    else std::memset(pScan, 0, sizeof *pScan);
}

BOOL CInput::IsPresent(PADSCANTYPE type) const {
    if (type != PST_PAD1) return 0;
    IGamepad *pConsole, *pUSB;
    ControllerDecide(GAMEPAD1, &pConsole, &pUSB);
    return pConsole || pUSB;
}

// IsValidPad accepts only pad kinds that are treated as analogue, so presence is the whole answer.
BOOL CInput::IsAnalogue(PADSCANTYPE type) const { return IsPresent(type); }

// The result is built in a local, so pOut may be the same scan as pA or pB. Sums are clamped: axes
// 0.7 and 0.6 give 1, pressures 200 and 100 give 255.
int CInput::MergePadScans(_tagJOYPADSCAN* pOut, _tagJOYPADSCAN* pA, _tagJOYPADSCAN* pB) {
    auto axis = [](float a, float b) {
        float v = a + b;
        return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
    };
    auto press = [](u8 a, u8 b) { return static_cast<u8>(a + b > 255 ? 255 : a + b); };
    _tagJOYPADSCAN r;
    std::memset(&r, 0, sizeof r);
    r.fAnalogueLeftX = axis(pA->fAnalogueLeftX, pB->fAnalogueLeftX);
    r.fAnalogueLeftY = axis(pA->fAnalogueLeftY, pB->fAnalogueLeftY);
    r.fAnalogueRightX = axis(pA->fAnalogueRightX, pB->fAnalogueRightX);
    r.fAnalogueRightY = axis(pA->fAnalogueRightY, pB->fAnalogueRightY);
    r.bSelect = pA->bSelect || pB->bSelect;
    r.bStart = pA->bStart || pB->bStart;
    r.iL1 = press(pA->iL1, pB->iL1);
    r.iL2 = press(pA->iL2, pB->iL2);
    r.iR1 = press(pA->iR1, pB->iR1);
    r.iR2 = press(pA->iR2, pB->iR2);
    r.iLeft = press(pA->iLeft, pB->iLeft);
    r.iRight = press(pA->iRight, pB->iRight);
    r.iUp = press(pA->iUp, pB->iUp);
    r.iDown = press(pA->iDown, pB->iDown);
    r.iTriangle = press(pA->iTriangle, pB->iTriangle);
    r.iCircle = press(pA->iCircle, pB->iCircle);
    r.iCross = press(pA->iCross, pB->iCross);
    r.iSquare = press(pA->iSquare, pB->iSquare);
    *pOut = r;
    return 1;
}

// Several requests within one frame collapse into the last one.
unsigned int EnableReplays(unsigned int bEnable) {
    gs_bReplayRequest = bEnable ? 1 : 0;
    gs_bReplayPending = 1;
    return gs_bReplaysEnabled;
}

unsigned int ReplaysEnabled() { return gs_bReplaysEnabled; }

void UpdateReplays() {
    if (!gs_bReplayPending) return;
    gs_bReplaysEnabled = gs_bReplayRequest;
    gs_bReplayRequest = 0;
    gs_bReplayPending = 0;
}

int IsValidPad(PADSTATE& state) {
    if (state.type == EPadType_DualShock2 || state.type == EPadType_LogitechPS2Wheel) return 1;
    if (state.type == EPadType_NotConnected) return 0;
    return -1;
}

void ControllerDecide(GAMEPAD_ID id, IGamepad** ppConsole, IGamepad** ppUSB) {
    // GetPadState has to succeed before the kind is looked at. The comparison with 1 is needed
    // because IsValidPad returns -1, which also counts as true, for other kinds of pad.
    auto usable = [id](IGamepad* pPad) -> IGamepad* {
        PADSTATE state{};
        return pPad && pPad->GetPadState(id, &state) && IsValidPad(state) == 1 ? pPad : nullptr;
    };
    *ppUSB = usable(g_IUSBGamepad);
    *ppConsole = usable(g_IGamepad);
}

float StickToAxis(s8 iStick) { return ApplyDeadZone(static_cast<float>(iStick) / 128.0f); }

// Moves the value 0.2 towards zero and stops at zero, so the output starts from 0 at the edge of
// the zone instead of jumping: 0.1 gives 0, 0.6 gives 0.5 and 1 gives 1.
float ApplyDeadZone(float v) {
    if (v < 0.0f) {
        v += 0.2f;
        if (v > 0.0f) v = 0.0f;
    } else if (v > 0.0f) {
        v -= 0.2f;
        if (v < 0.0f) v = 0.0f;
    }
    return v * 1.25f;
}

namespace {

// Writes every field of the scan, so a second call on the same scan leaves nothing of the first.
void ReadOnePad(_tagJOYPADSCAN* s, IGamepad* p, GAMEPAD_ID id) {
    s->iCross = p->GetButton(id, BUTTON_CROSS);
    s->iTriangle = p->GetButton(id, BUTTON_TRIANGLE);
    s->iSquare = p->GetButton(id, BUTTON_SQUARE);
    s->iCircle = p->GetButton(id, BUTTON_CIRCLE);
    s->iL1 = p->GetButton(id, BUTTON_SHOULDER_L1);
    s->iL2 = p->GetButton(id, BUTTON_SHOULDER_L2);
    s->iR1 = p->GetButton(id, BUTTON_SHOULDER_R1);
    s->iR2 = p->GetButton(id, BUTTON_SHOULDER_R2);
    s->fAnalogueLeftX = StickToAxis(p->GetStick(id, STICK_LEFT_HORZ));
    s->fAnalogueLeftY = StickToAxis(p->GetStick(id, STICK_LEFT_VERT));
    s->fAnalogueRightX = StickToAxis(p->GetStick(id, STICK_RIGHT_HORZ));
    s->fAnalogueRightY = StickToAxis(p->GetStick(id, STICK_RIGHT_VERT));
    s->iLeft = p->GetButton(id, BUTTON_DPAD_LEFT);
    s->iRight = p->GetButton(id, BUTTON_DPAD_RIGHT);
    s->iUp = p->GetButton(id, BUTTON_DPAD_UP);
    s->iDown = p->GetButton(id, BUTTON_DPAD_DOWN);
    s->bSelect = p->IsPressed(id, BUTTON_SELECT) && !p->WasPressed(id, BUTTON_SELECT);
    s->bStart = p->IsPressed(id, BUTTON_START) && !p->WasPressed(id, BUTTON_START);
}

} // namespace

void NewPadRead(_tagJOYPADSCAN* pScan, GAMEPAD_ID id) {
    std::memset(pScan, 0, sizeof *pScan);
    IGamepad *pConsole, *pUSB;
    ControllerDecide(id, &pConsole, &pUSB);
    if (pConsole) ReadOnePad(pScan, pConsole, id);
    // With both pads usable the USB pad's sample replaces the console pad's; the two are not
    // merged here.
    if (pUSB) ReadOnePad(pScan, pUSB, id);
}

// Reports a press on the frame the button goes down, then repeats while it is held, counting down
// once per call. Cross, Triangle and Start never repeat, so holding one cannot confirm, cancel or
// start twice.
BOOL IsMenuButtonPressed(IGamepad* pPad, GAMEPAD_BUTTON button) {
    bool bDown = pPad->IsPressed(GAMEPAD1, button);
    if (bDown && !pPad->WasPressed(GAMEPAD1, button)) {
        delay[button] = CInput::MENU_REPEAT_DELAY;
        return 1;
    }
    if (button == BUTTON_CROSS || button == BUTTON_TRIANGLE || button == BUTTON_START) return 0;
    if (!bDown) return 0;
    if (--delay[button] > 0) return 0;
    int p = pPad->GetButton(GAMEPAD1, button);
    // Harder pressure repeats faster: up to 129 the gap is 6 calls, at 200 it is 58 / 25 + 1 = 3,
    // and at 255 it is 1, a repeat on every call.
    delay[button] = p < 129 ? 6 : (258 - p) / 25 + 1;
    return 1;
}

// Meant for one call per frame: each call counts the held buttons down, so a second one would
// speed up the repeat. Bits from both pads are combined, and a button held on both pads counts
// down twice because the counters are shared.
unsigned GetMenuInput(PADSCANTYPE) {
    static constexpr struct {
        GAMEPAD_BUTTON button;
        unsigned bit;
    } kOrder[] = {
        {BUTTON_CROSS, MENU_SELECT},    {BUTTON_TRIANGLE, MENU_CANCEL}, {BUTTON_CIRCLE, MENU_RESERVED2},
        {BUTTON_SQUARE, MENU_RESERVED1}, {BUTTON_START, MENU_START},    {BUTTON_DPAD_UP, MENU_UP},
        {BUTTON_DPAD_DOWN, MENU_DOWN},  {BUTTON_DPAD_LEFT, MENU_PREVIOUS}, {BUTTON_DPAD_RIGHT, MENU_NEXT},
    };
    IGamepad *pConsole, *pUSB;
    ControllerDecide(GAMEPAD1, &pConsole, &pUSB);
    unsigned uInput = 0;
    for (IGamepad* pPad : {pConsole, pUSB}) {
        if (!pPad) continue;
        for (const auto& o : kOrder)
            if (IsMenuButtonPressed(pPad, o.button)) uInput |= o.bit;
    }
    return uInput;
}

void DumpReqState(int) {}
void DumpState(int) {}

void ResetInputState() {
    gs_bReplaysEnabled = gs_bReplayRequest = gs_bReplayPending = 0;
    std::memset(delay, 0, sizeof delay);
}
