// CPS2Controller: one opened console pad. Each frame it reads the port, steps a set-up machine
// that identifies the controller, switches it into (locked) analogue mode, aligns its two motors
// and enters pressure mode, decodes the raw read into sticks, pressures and buttons, and drives
// the motors from waveform tables. The machine restarts by itself when the pad is pulled or
// changes mode, so a pad can come and go at any time.
#pragma once

#include "System/Gamepad.h"
#include "System/Heap/HeapNew.h"

class CPS2Controller {
public:
    KV_HEAP_NEW

    // The set-up machine's phases.
    enum : u8 {
        PHASE_IDENTIFY = 0,
        PHASE_DIGITAL = 40,
        PHASE_SETMODE = 41,
        PHASE_SETMODEWAIT = 42,
        PHASE_ANALOGUE = 70,
        PHASE_ALIGNWAIT = 71,
        PHASE_PRESSURE = 72,
        PHASE_ENTERPRESSURE = 76,
        PHASE_PRESSUREWAIT = 77,
        PHASE_PRESSUREDONE = 78,
        PHASE_COMBINATIONS = 98,
        PHASE_RUNNING = 99
    };
    // Control entries a motor channel may pass in one frame before the waveform is ended: a
    // table that loops onto its own control values would otherwise never yield a value.
    enum { MAX_WAVEFORM_CONTROLS = 4 };

    CPS2Controller();
    virtual void Clear();
    virtual void UpdateData();
    virtual ~CPS2Controller();
    virtual bool Initialise(unsigned char uPort, unsigned char uSlot, bool bLockAnalogue);
    virtual bool Update(PADSTATE* pState);
    virtual bool IsPressed(GAMEPAD_BUTTON button);
    virtual bool WasPressed(GAMEPAD_BUTTON button);
    virtual bool SetForceEffect(EForceHandle handle, const FORCE_EFFECT* pEffect);
    virtual bool IsUSB() { return false; }
    virtual void GetTopology(unsigned char* pTopology);

    void SetForceMagnitude(float fMagnitude);
    u8 GetButton(GAMEPAD_BUTTON button) const { return button < NUM_BUTTONS ? buttons[button] : 0; }
    s8 GetStick(GAMEPAD_STICK stick) const { return stick <= STICK_RIGHT_VERT ? sticks[stick] : 0; }
    static u8 GetMotorValue(float a, float b, float fPower);
    u8 GetMotorValue(float a, float b) const { return GetMotorValue(a, b, fForcePower); }

    bool bInitialised;
    u8 iPort, iSlot;
    bool bInitialRun;
    s8 sticks[4];
    u8 buttons[NUM_BUTTONS];
    u32 digibut, olddigi;
    float fForcePower;
    bool bDummy;
    bool bDualShock;
    bool bDualShock2;
    bool bDSInUse;
    u8 lockAnalogue;
    u8 phase;
    u8 padID;
    u8 padType;
    u8 buffer[32];
    u8* dmabuffer;
    u8 align[6];
    u8 motors[2]; // [0] small motor, [1] large motor
    float* lmtable[2];
    float* lmtableloop[2];
    float* rmtable[2];
    float* rmtableloop[2];

private:
    void StepSetup(int iState);
    void InvalidateRead() { buffer[0] = 255; }
    // The next value of one motor channel (0 when it has none).
    static float NextWaveValue(float*& pCursor, float*& pLoop);
};

// The digital button word's bit for each GAMEPAD_BUTTON.
extern const u32 g_PadButtonBits[NUM_BUTTONS];
