/*
 * Reads a pad through libpad and turns the raw bytes into buttons, sticks and motor commands.
 * Initialise opens the port; after that Update is to run once a frame. It reads into buffer, lets
 * StepSetup advance the set-up by a phase, and then lets UpdateData decode the same buffer. Byte 0
 * of buffer is the link between them: non-zero means the frame has no usable data. Set-up requests
 * finish over several frames, so each has a waiting phase that polls for its result.
 */
#include "System/PS2Controller.h"

#include <cstring>

#include "sce/libpad.h"

// Indexed by GAMEPAD_BUTTON, so the rows must keep that order. The high byte of each mask matches
// read byte 2 and the low byte matches byte 3.
const u32 g_PadButtonBits[NUM_BUTTONS] = {
    0x0040, // cross
    0x0020, // circle
    0x0080, // square
    0x0010, // triangle
    0x0004, // L1
    0x0001, // L2
    0x0008, // R1
    0x0002, // R2
    0x0800, // start
    0x0100, // select
    0x0200, // L3
    0x0400, // R3
    0x8000, // left
    0x2000, // right
    0x1000, // up
    0x4000, // down
};

namespace {

// Where each pressure lands in a pressure-mode read (bytes 8 to 19).
constexpr GAMEPAD_BUTTON kPressureOrder[12] = {
    BUTTON_DPAD_RIGHT, BUTTON_DPAD_LEFT, BUTTON_DPAD_UP,     BUTTON_DPAD_DOWN,   BUTTON_TRIANGLE,    BUTTON_CIRCLE,
    BUTTON_CROSS,      BUTTON_SQUARE,    BUTTON_SHOULDER_L1, BUTTON_SHOULDER_R1, BUTTON_SHOULDER_L2, BUTTON_SHOULDER_R2,
};

} // namespace

CPS2Controller::CPS2Controller()
    : bInitialised(false), iPort(0), iSlot(0), lockAnalogue(SCE_PAD_MODE_UNLOCK), dmabuffer(nullptr), lmtableloop{}, rmtableloop{} {
    Clear();
}

CPS2Controller::~CPS2Controller() {
    // A dummy never opened a port, so there is none to close. The port is closed before the buffer
    // is freed because libpad uses that memory while the port is open.
    if (bInitialised && !bDummy) scePadPortClose(iPort, iSlot);
    HeapFree(dmabuffer);
    dmabuffer = nullptr;
}

// Leaves bInitialised, the port numbers and dmabuffer alone, so Initialise can call it without
// losing a buffer it already holds. The loop pointers need no reset, since SetForceEffect sets
// them along with the cursors.
void CPS2Controller::Clear() {
    bDummy = false;
    bInitialRun = true;
    bDualShock = bDualShock2 = bDSInUse = false;
    std::memset(sticks, 0, sizeof sticks);
    std::memset(buttons, 0, sizeof buttons);
    // Entry n names the motor driven by byte n of the direct command: byte 0 the small one, byte 1
    // the large one. 255 marks a byte with no motor.
    static const u8 kAlign[6] = {0, 1, 255, 255, 255, 255};
    std::memcpy(align, kAlign, sizeof align);
    fForcePower = 1.0f;
    phase = padID = padType = 0;
    digibut = olddigi = 0;
    motors[0] = motors[1] = 0;
    lmtable[0] = lmtable[1] = rmtable[0] = rmtable[1] = nullptr;
    std::memset(buffer, 0, sizeof buffer);
}

bool CPS2Controller::Initialise(unsigned char uPort, unsigned char uSlot, bool bLockAnalogue) {
    if (bInitialised) return false;
    Clear();
    iPort = uPort;
    iSlot = uSlot;
    // Ports from 2 up become dummies: opening succeeds without touching libpad, and Update then
    // reports them as not connected.
    if (uPort >= 2) {
        bDummy = true;
        bInitialised = true;
        return true;
    }
    // A buffer left from a failed open is used again on the next try; the destructor frees it.
    if (!dmabuffer) dmabuffer = static_cast<u8*>(HeapAllocate(SCE_PAD_DMA_BUFFER_SIZE, SCE_PAD_DMA_BUFFER_ALIGN));
    if (!dmabuffer) return false;
    if (scePadPortOpen(iPort, iSlot, dmabuffer) != 1) return false;
    lockAnalogue = bLockAnalogue ? SCE_PAD_MODE_LOCK : SCE_PAD_MODE_UNLOCK;
    bInitialised = true;
    return true;
}

bool CPS2Controller::Update(PADSTATE* pState) {
    pState->flags = 0;
    if (!bInitialised || bDummy) {
        pState->type = EPadType_NotConnected;
        return false;
    }
    int iState = scePadGetState(iPort, iSlot);
    // A pulled pad forgets its identity and abilities, so whatever is plugged in next goes through
    // the whole set-up.
    if (iState == SCE_PAD_STATE_DISCONNECTED) {
        padType = 0;
        bInitialRun = true;
        bDualShock = bDualShock2 = bDSInUse = false;
        phase = PHASE_IDENTIFY;
        pState->type = EPadType_NotConnected;
        return true;
    }

    // The second read is tried only if the first returns 0. The high half of byte 1 is the mode:
    // 0x41 gives 4 (digital), 0x73 or 0x79 gives 7 (analogue).
    if (scePadRead(iPort, iSlot, buffer) || scePadRead(iPort, iSlot, buffer)) {
        padType = buffer[1] >> 4;
    } else {
        padType = 0;
        InvalidateRead();
    }

    // Must come before UpdateData: StepSetup may invalidate the read, and the decoding then gives
    // a neutral pad instead of bytes from an unidentified controller.
    StepSetup(iState);
    UpdateData();

    if (padType == 4 || padType == 7) {
        pState->type = EPadType_Digital;
        if (bDualShock) {
            pState->type = EPadType_DualShock;
            pState->flags |= PADSTATE_FLAG_DUALSHOCK;
        }
        if (bDualShock2) {
            pState->type = EPadType_DualShock2;
            pState->flags |= PADSTATE_FLAG_DUALSHOCK;
        }
    } else if (padType != 0) {
        pState->type = EPadType_Unsupported;
    }
    // A failed read keeps the type reported last; the pad reads as neutral this frame.
    return true;
}

// Advances at most one waiting or request phase a frame, and only COMBINATIONS runs on into the
// running check. A request that is still busy leaves the phase as it is, to be polled again next
// frame.
void CPS2Controller::StepSetup(int iState) {
    bool bReady = iState == SCE_PAD_STATE_STABLE || iState == SCE_PAD_STATE_FINDCTP1;
    switch (phase) {
    case PHASE_IDENTIFY:
        if (!bReady) {
            InvalidateRead();
            break;
        }
        // An ID of 0 means no answer yet, so the phase stays here for another try. A positive
        // extended ID takes the place of the current one.
        padID = static_cast<u8>(scePadInfoMode(iPort, iSlot, SCE_PAD_INFO_CURRENT_ID, 0));
        if (padID != 0) {
            int iExtended = scePadInfoMode(iPort, iSlot, SCE_PAD_INFO_EXTENDED_ID, 0);
            if (iExtended > 0) padID = static_cast<u8>(iExtended);
        }
        if (padID == 4) phase = PHASE_DIGITAL;
        else if (padID == 7) phase = PHASE_ANALOGUE;
        else if (padID != 0) InvalidateRead();
        break;
    case PHASE_DIGITAL:
        // Only a pad with an extended ID can be switched to analogue. One without it runs as
        // digital, and bDualShock stays false, so its motors are not driven.
        if (scePadInfoMode(iPort, iSlot, SCE_PAD_INFO_EXTENDED_ID, 0) != 0) {
            phase = PHASE_SETMODE;
            phase = scePadSetMainMode(iPort, iSlot, SCE_PAD_MODE_ANALOGUE, lockAnalogue) == 1 ? PHASE_SETMODEWAIT
                                                                                              : PHASE_COMBINATIONS;
        } else {
            phase = PHASE_RUNNING;
        }
        break;
    case PHASE_SETMODE:
        phase = scePadSetMainMode(iPort, iSlot, SCE_PAD_MODE_ANALOGUE, lockAnalogue) == 1 ? PHASE_SETMODEWAIT
                                                                                          : PHASE_COMBINATIONS;
        break;
    case PHASE_SETMODEWAIT: {
        int r = scePadGetReqState(iPort, iSlot);
        if (r == SCE_PAD_REQ_FAILED) phase = PHASE_SETMODE;
        else if (r == SCE_PAD_REQ_COMPLETE) {
            bInitialRun = false;
            // The mode has changed, so the ID is asked again; a pad that now answers 7 goes on to
            // the analogue phases.
            phase = PHASE_IDENTIFY;
        }
        break;
    }
    case PHASE_ANALOGUE:
        // A pad without actuators skips alignment, pressure and combinations. If the alignment
        // request is not accepted, the phase stays and asks again next frame.
        if (scePadInfoAct(iPort, iSlot, -1, 0) != 0) {
            if (scePadSetActAlign(iPort, iSlot, align) == 1) phase = PHASE_ALIGNWAIT;
        } else {
            phase = PHASE_RUNNING;
        }
        break;
    case PHASE_ALIGNWAIT: {
        int r = scePadGetReqState(iPort, iSlot);
        if (r == SCE_PAD_REQ_FAILED) phase = PHASE_ANALOGUE;
        else if (r == SCE_PAD_REQ_COMPLETE) phase = PHASE_PRESSURE;
        break;
    }
    case PHASE_PRESSURE:
        bDualShock2 = scePadInfoPressMode(iPort, iSlot) != 0;
        phase = bDualShock2 ? PHASE_ENTERPRESSURE : PHASE_COMBINATIONS;
        break;
    case PHASE_ENTERPRESSURE:
        phase = scePadEnterPressMode(iPort, iSlot) == 0 ? PHASE_PRESSURE : PHASE_PRESSUREWAIT;
        break;
    case PHASE_PRESSUREWAIT: {
        int r = scePadGetReqState(iPort, iSlot);
        // Goes back to the request itself, not to the question whether pressure mode exists.
        if (r == SCE_PAD_REQ_FAILED) phase = PHASE_ENTERPRESSURE;
        else if (r == SCE_PAD_REQ_COMPLETE) phase = PHASE_PRESSUREDONE;
        break;
    }
    case PHASE_PRESSUREDONE: phase = PHASE_COMBINATIONS; break;
    case PHASE_COMBINATIONS:
        // The first call counts the actuator combinations, the second the actuators in combination
        // 0. Both motors must be usable together before bDualShock lets UpdateData drive them.
        if (scePadInfoComb(iPort, iSlot, -1, 0) > 0 && scePadInfoComb(iPort, iSlot, 0, -1) >= 2) bDualShock = true;
        phase = PHASE_RUNNING;
        [[fallthrough]];
    // PHASE_RUNNING is handled here. A failed read also counts as a mismatch, since padType is
    // then 0 while padID is not.
    default:
        // Swapped for another controller, or its mode changed: identify it again.
        if (bReady && padType != padID) {
            phase = PHASE_IDENTIFY;
            InvalidateRead();
            bDualShock = bDualShock2 = false;
        }
        break;
    }
}

// Moves the caller's cursor and loop point through the references. For the table 1, SETLOOP, 0.5,
// LOOP the frames yield 1, 0.5, 0.5 and so on: SETLOOP marks the entry after it and LOOP jumps
// back there. END clears the cursor, so the channel stays silent until a new effect is set.
float CPS2Controller::NextWaveValue(float*& pCursor, float*& pLoop) {
    if (!pCursor) return 0.0f;
    for (int nControls = 0;; ++nControls) {
        float v = *pCursor;
        if (v != WAVEFORM_LOOP && v != WAVEFORM_SETLOOP) {
            if (v == WAVEFORM_END) {
                pCursor = nullptr;
                return 0.0f;
            }
            ++pCursor;
            return v;
        }
        // Four control entries may be passed in one call; a fifth ends the channel, which keeps
        // this loop finite.
        if (nControls == MAX_WAVEFORM_CONTROLS) {
            pCursor = nullptr;
            return 0.0f;
        }
        if (v == WAVEFORM_LOOP) pCursor = pLoop;
        else pLoop = ++pCursor;
        if (!pCursor) return 0.0f;
    }
}

// Adds two channels and scales to a byte: 0.5 and 0.25 at full power give 191.25, so 191. The
// negated test also turns a NaN into 0, and sums above full strength stop at 255.
u8 CPS2Controller::GetMotorValue(float a, float b, float fPower) {
    float v = (a + b) * fPower * 255.0f;
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) v = 255.0f;
    return static_cast<u8>(v);
}

void CPS2Controller::UpdateData() {
    olddigi = digibut;
    if (buffer[0] != 0) {
        digibut = 0;
        std::memset(sticks, 0, sizeof sticks);
        std::memset(buttons, 0, sizeof buttons);
    } else {
        // The pad sends 0 for a pressed button, hence the inversion: bytes 0xFF and 0xBF give
        // 0xFFBF, and after the XOR 0x0040, which is cross.
        digibut = ((static_cast<u32>(buffer[2]) << 8) | buffer[3]) ^ 0xFFFF;
        auto digital = [this](int b) { return static_cast<u8>(digibut & g_PadButtonBits[b] ? 255 : 0); };
        for (int b = 0; b < NUM_BUTTONS; ++b) buttons[b] = digital(b);
        if (padType == 7) {
            // Raw axes run from 0 to 255 with 128 as centre, so the result runs from -128 to 127.
            sticks[STICK_RIGHT_HORZ] = static_cast<s8>(buffer[4] - 128);
            sticks[STICK_RIGHT_VERT] = static_cast<s8>(buffer[5] - 128);
            sticks[STICK_LEFT_HORZ] = static_cast<s8>(buffer[6] - 128);
            sticks[STICK_LEFT_VERT] = static_cast<s8>(buffer[7] - 128);
            // Start, Select and the thumb buttons have no pressure: they keep their digital value.
            if (bDualShock2)
                for (int i = 0; i < 12; ++i) buttons[kPressureOrder[i]] = buffer[8 + i];
        } else {
            std::memset(sticks, 0, sizeof sticks);
        }
    }

    // The waveforms advance before the bDualShock test, so an effect runs out on time even when no
    // motor plays it.
    float fLarge[2], fSmall[2];
    for (int c = 0; c < 2; ++c) {
        fLarge[c] = NextWaveValue(lmtable[c], lmtableloop[c]);
        // The small motor's channels count as on or off: 0.5 and above becomes 1, anything lower
        // 0.
        fSmall[c] = NextWaveValue(rmtable[c], rmtableloop[c]) >= 0.5f ? 1.0f : 0.0f;
    }
    if (!bDualShock) return;
    motors[1] = GetMotorValue(fLarge[0], fLarge[1]);
    motors[0] = GetMotorValue(fSmall[0], fSmall[1]);
    u8 direct[6] = {motors[0], motors[1], 0, 0, 0, 0};
    if (motors[0] == 0 && motors[1] == 0) {
        // Stopped motors are told once.
        if (bDSInUse) {
            scePadSetActDirect(iPort, iSlot, direct);
            bDSInUse = false;
        }
    } else {
        // Remembers that a running command was accepted, so that a stop command will follow once
        // both values reach 0.
        bDSInUse = scePadSetActDirect(iPort, iSlot, direct) > 0;
    }
}

// Tests the inverted digital word, not the pressure, so a light touch counts. A button out of
// range reads as up.
bool CPS2Controller::IsPressed(GAMEPAD_BUTTON button) {
    return button < NUM_BUTTONS && (digibut & g_PadButtonBits[button]) != 0;
}

bool CPS2Controller::WasPressed(GAMEPAD_BUTTON button) {
    return button < NUM_BUTTONS && (olddigi & g_PadButtonBits[button]) != 0;
}

void CPS2Controller::SetForceMagnitude(float fMagnitude) {
    fForcePower = fMagnitude < 0.0f ? 0.0f : fMagnitude > 1.0f ? 1.0f : fMagnitude;
}

// Cursor and loop point both start at the first entry, so LOOP without an earlier SETLOOP repeats
// the whole table. The table is not copied and must outlive its playback. Handles 1 and 3 feed the
// large motor, 2 and 4 the small one.
bool CPS2Controller::SetForceEffect(EForceHandle handle, const FORCE_EFFECT* pEffect) {
    if (!bInitialised || !pEffect || !pEffect->pWaveform) return false;
    float* p = pEffect->pWaveform;
    switch (handle) {
    case eForceHandle_1: lmtable[0] = lmtableloop[0] = p; return true;
    case eForceHandle_2: rmtable[0] = rmtableloop[0] = p; return true;
    case eForceHandle_3: lmtable[1] = lmtableloop[1] = p; return true;
    case eForceHandle_4: rmtable[1] = rmtableloop[1] = p; return true;
    default: return false;
    }
}

// Writes 8 bytes, with port and slot counted from 1.
void CPS2Controller::GetTopology(unsigned char* pTopology) {
    std::memset(pTopology, 0, 8);
    pTopology[0] = static_cast<unsigned char>(iPort + 1);
    pTopology[1] = static_cast<unsigned char>(iSlot + 1);
}
