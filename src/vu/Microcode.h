// The vector-unit-1 microcode: C++ routines at the code addresses of VuContract.h, reached by
// VIF1's MSCAL and MSCNT. Each reads the data memory as the renderer laid it out and sends GIF
// packets on path 1.
#pragma once

#include <cstdint>

#include "hw/vu1.h"

// Makes the routines callable at their code addresses (what the upload of the code does).
void vuRegisterRoutines();

void vuGlobalPreprocessor(const hw::vu1::Call& call);
void vuTransformPreprocessor(const hw::vu1::Call& call);
// The blocks, by the quadword address of their header.
void vuRoutine0(uint32_t block);
void vuRoutine22(uint32_t block);
// Drawing routines: the block's record draws the geometry batch at quadword top.
void vuRoutine6(uint32_t block, uint32_t top);
void vuRoutine8(uint32_t block, uint32_t top);
void vuRoutine10(uint32_t block, uint32_t top);
void vuRoutine12(uint32_t block, uint32_t top);
void vuRoutine14(uint32_t block, uint32_t top);
void vuRoutine24(uint32_t block, uint32_t top);
void vuRoutine18(uint32_t block, uint32_t top);
void vuRoutine20(uint32_t block, uint32_t top);
// Drawing blocks seen whose routines come with the models (a count, for tests).
uint32_t vuPendingDrawingBlocks();

// The code image the renderer uploads: a DMA CNT packet of eight MPG blocks (0x3840 bytes at
// code address 0) followed by RET, in main memory. Built on first use.
const void* vuCodeImage();
constexpr uint32_t kVuCodeImageQwords = 904;
