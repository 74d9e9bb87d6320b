// GS set-up: the drawing environment and the prebuilt register packets (clears, the copy into
// the display buffer, the vertical shrink, the lighting CLUT) sent by DMA channel 2 in normal
// mode, plus the per-field display registers. The game draws 512 pixels wide into buffer 0;
// the display reads the 640-wide buffer 1.
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

constexpr u32 framebuffer0Addr_g = 0x0000, framebuffer1Addr_g = 0x1000, zbufferAddr_g = 0x1A00,
              envMapFrameBufferAddr_g = 0x2A00, envMapZBufferAddr_g = 0x2A20, envMapAddr_g = 0x2A40,
              lightingCLUT_g = 0x2A60;
// FRAME_1 of the game's drawing: buffer 0, 512 pixels (8 x 64) wide, 32-bit colour.
constexpr u64 gameFrameRegister_g = framebuffer0Addr_g / 32 | 8ull << 16;
extern u32 defaultBackgroundColour_g;
extern s32 lightingThreshold_g;
extern float lightingParams[3];

struct GsContextRestorerData {
    u64 q[6][2];
};

// Packet sizes in quadwords.
constexpr u32 kDrawingEnvQwords = 9, kClearQwords = 41, kAlphaClearQwords = 42, kZClearQwords = 43,
              kCopyQwords = 75, kShrinkQwords = 75, kLightingClutQwords = 70, kClearVramQwords = 14;

void initialiseDisplay();
void initGS();
void initDoubleBuffer();
void clearVRAM();
void sendToGS(const void* packet, int bytes);
void setGSPriv(int field);
void setFrameBuffer(int field);
void setXYOffset(int field);
void clearFrameBuffer_gs();
void clearFrameBufferAlpha_gs();
void clearZBuffer();
void copyFramebuffer();
void setGsContextRestore(GsContextRestorerData* data, int field, int frame = 0);
void fillLightingClut(MAv4 ambient);
void setScreenOffsets(int x, int y);
void getScreenOffsets(int* x, int* y);
// Reads a rectangle of 32-bit pixels of local memory into dest (main memory) once the frame
// being sent has finished; grabFrameBuffer reads the displayed field (block 0x1000, 640 x 256).
void grabVRAM(char* dest, int block, int width, int height);
void grabFrameBuffer(char* dest);

// The packets, for the service models and tests.
const u64* gsFramebufferRegs();
const u64* gsFramebufferClearRegs();
const u64* gsFramebufferAlphaClearRegs();
const u64* gsZbufferClearRegs();
const u64* gsFramebufferCopyRegs();
const u64* gsFramebufferShrinkRegs();
const u64* lightingCLUTLoaderRegs();
// The display registers of a field: PMODE, SMODE2, DISPFB1, DISPLAY1, DISPFB2, DISPLAY2.
const u64* gsDisplayPrivRegs(int field);
