// The console graphics and DMA calls the library's renderer makes, behind one small seam.
//
// Temporary: the host graphics hardware is not built yet. These calls keep a record of what the
// renderer asked for (resets, display positions, swapped buffers, the packets sent on DMA
// channel 1) so that packets can be checked; once the host graphics stand-in exists, each call
// becomes the console call named beside it and the record goes away.
#pragma once

#include <vector>

#include "felib/Source/feTypes.h"

struct FeGsRecord {
    int resets = 0;                   // sceGsResetGraph (with the VIF0/VU0/path/DMA resets)
    bool pal = true;
    int width = 0, height = 0;        // sceGsSetDefDBuff
    u64 display[2] = {0, 0};          // DISPLAY register of each buffer
    int swaps = 0;                    // sceGsSwapDBuff
    int vsyncs = 0;                   // waitForVsync
    std::vector<std::vector<u8>> packets; // sceDmaSend on channel 1, each packet's own bytes
};

FeGsRecord& feGsRecord();
void feGsResetRecord();

void feGsReset(bool pal);                 // sceDevVif0Reset, sceDevVu0Reset, sceGsResetPath, sceDmaReset, sceGsResetGraph
// sceGsSetDefDBuff (32-bit colour, width x height/2, depth test mode 2); returns the DISPLAY value
// it chose for the first buffer.
u64 feGsSetDefDBuff(int width, int height);
void feGsSetDisplay(int buffer, u64 display);
int feGsField();                          // the field bit of the status register
void feGsSwapDBuff(int field);            // sceGsSwapDBuff
void feGsWaitVSync();                     // waitForVsync
void feDmaSendVif1(const void* packet, unsigned bytes); // sceDmaSend on channel 1
void feGsSyncPath();                      // sceGsSyncPath

// DISPLAY register fields.
inline u64 feDisplayDX(u64 d) { return d & 0xFFF; }
inline u64 feDisplayDY(u64 d) { return (d >> 12) & 0x7FF; }
inline u64 feDisplaySetPos(u64 d, u64 dx, u64 dy) { return (d & ~0x7FFFFFull) | (dx & 0xFFF) | ((dy & 0x7FF) << 12); }
