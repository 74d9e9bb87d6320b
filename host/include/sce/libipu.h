// The image processing unit's library on the virtual console (hw/ipu.h).
#pragma once

#include <cstdint>

// One decoded macroblock in 32-bit colour: 16 rows of 16 pixels, bytes R, G, B, A.
struct alignas(16) sceIpuRGB32 {
    uint8_t c[16 * 16 * 4];
};
static_assert(sizeof(sceIpuRGB32) == 1024);

// Resets the unit and loads the default intra quantiser matrix.
void sceIpuInit();
// Waits until the unit is idle (mode 0); the stand-in's commands complete as written.
int sceIpuSync(int mode, uint16_t timeout = 0);
