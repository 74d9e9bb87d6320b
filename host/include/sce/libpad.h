// The pad library: two controller ports with one slot each. A port is opened with a 256-byte,
// 64-byte aligned DMA buffer; the library then samples the controller once per pad frame (each
// scePadGetState of the port is one frame) and answers reads in the controller's own byte layout.
// Mode changes, actuator alignment and pressure mode are requests: accepted at once, completed
// after the port's busy frames, and watched with scePadGetReqState.
#pragma once

// scePadGetState
constexpr int SCE_PAD_STATE_DISCONNECTED = 0;
constexpr int SCE_PAD_STATE_FINDPAD = 1;
constexpr int SCE_PAD_STATE_FINDCTP1 = 2; // found; as good as stable for reading
constexpr int SCE_PAD_STATE_EXECCMD = 5;  // a request is in flight
constexpr int SCE_PAD_STATE_STABLE = 6;
constexpr int SCE_PAD_STATE_ERROR = 7;

// scePadGetReqState
constexpr int SCE_PAD_REQ_COMPLETE = 0;
constexpr int SCE_PAD_REQ_FAILED = 1;
constexpr int SCE_PAD_REQ_BUSY = 2;

// scePadInfoMode terms
constexpr int SCE_PAD_INFO_CURRENT_ID = 1;  // 4 digital, 7 analogue
constexpr int SCE_PAD_INFO_EXTENDED_ID = 2; // the same for a controller with modes, else 0

// scePadSetMainMode
constexpr int SCE_PAD_MODE_DIGITAL = 0;
constexpr int SCE_PAD_MODE_ANALOGUE = 1;
constexpr int SCE_PAD_MODE_UNLOCK = 2;
constexpr int SCE_PAD_MODE_LOCK = 3;

constexpr int SCE_PAD_DMA_BUFFER_SIZE = 256;
constexpr int SCE_PAD_DMA_BUFFER_ALIGN = 64;
constexpr int SCE_PAD_READ_SIZE = 32;

// Raw read, byte 1: terminal type << 4 | half the data length.
constexpr unsigned char SCE_PAD_TERMINAL_DIGITAL = 0x41;
constexpr unsigned char SCE_PAD_TERMINAL_ANALOGUE = 0x73;
constexpr unsigned char SCE_PAD_TERMINAL_PRESSURE = 0x79;

int scePadInit(int mode);
int scePadEnd();
// 1 when opened; 0 for a bad port or slot, a buffer that is null or not 64-byte aligned, a port
// already open, or an injected failure.
int scePadPortOpen(int port, int slot, void* dmaBuffer);
int scePadPortClose(int port, int slot);
// Fills data (32 bytes) and returns the bytes read; 0 when nothing could be read.
// Byte 0: 0 valid; byte 1: terminal; bytes 2-3: buttons, active low; 4-7: right X, right Y,
// left X, left Y (centre 128); 8-19: pressures Right, Left, Up, Down, Triangle, Circle, Cross,
// Square, L1, R1, L2, R2.
int scePadRead(int port, int slot, unsigned char* data);
int scePadGetState(int port, int slot);
int scePadGetReqState(int port, int slot);
int scePadInfoMode(int port, int slot, int term, int offs);
int scePadSetMainMode(int port, int slot, int offs, int lock);
// actno -1: the number of actuators.
int scePadInfoAct(int port, int slot, int actno, int term);
// listno -1: the number of actuator combinations; (listno, -1): the actuators in that one.
int scePadInfoComb(int port, int slot, int listno, int offs);
int scePadSetActAlign(int port, int slot, const unsigned char* align);
int scePadSetActDirect(int port, int slot, const unsigned char* data);
int scePadInfoPressMode(int port, int slot);
int scePadEnterPressMode(int port, int slot);
int scePadExitPressMode(int port, int slot);
