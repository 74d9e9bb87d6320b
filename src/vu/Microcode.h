// The vector-unit-1 microcode: entry by code address, as VIF1's MSCAL and MSCNT reach it. Each
// routine reads the data memory laid out by VuContract.h and kicks GIF packets on path 1.
#pragma once

#include <cstdint>

constexpr uint32_t kVuContinue = 0xFFFFFFFFu; // MSCNT: continue where the program stopped

// Runs the program at a code address (bytes) with ITOPS and TOPS latched by VIF1.
void vuCall(uint32_t address, uint32_t itops, uint32_t tops);

// The routines this folder provides; each takes the address of its block.
void vuGlobalPreprocessor();
void vuTransformPreprocessor(uint32_t itops);
void vuRoutine0(uint32_t block);
void vuRoutine22(uint32_t block);

// The code image the renderer uploads: a DMA CNT packet of eight MPG blocks (0x3840 bytes at
// code address 0) followed by RET, in main memory. Built on first use.
const void* vuCodeImage();
constexpr uint32_t kVuCodeImageQwords = 904;
