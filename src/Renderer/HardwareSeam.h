// TEMPORARY stand-in for the graphics hardware underneath the renderer (DMA channels 1 and 2,
// VIF1, the vector-unit-1 data memory and routine calls, GIF register writes): just enough to run
// the renderer's chains to completion, with the same register names, stops, stalls and
// interrupts. It records, but does not draw: every GS register write reaching the GIF (any path)
// is logged, image data is counted. Replaced by the host's own graphics stand-ins.
#pragma once

#include <cstdint>
#include <vector>

namespace rhw {

// Register addresses the renderer writes (the console's own).
constexpr uint32_t D1_CHCR = 0x10009000, D1_MADR = 0x10009010, D1_QWC = 0x10009020, D1_TADR = 0x10009030;
constexpr uint32_t D2_CHCR = 0x1000A000, D2_MADR = 0x1000A010, D2_QWC = 0x1000A020, D2_TADR = 0x1000A030;
constexpr uint32_t D_STAT = 0x1000E010, D_PCR = 0x1000E020;
constexpr uint32_t GIF_CTRL = 0x10003000, GIF_MODE = 0x10003010;
constexpr uint32_t VIF1_STAT = 0x10003C00, VIF1_FBRST = 0x10003C10, VIF1_ERR = 0x10003C20;
// Privileged GS registers (64-bit).
constexpr uint32_t GS_PMODE = 0x12000000, GS_SMODE2 = 0x12000020, GS_DISPFB1 = 0x12000070,
                   GS_DISPLAY1 = 0x12000080, GS_DISPFB2 = 0x12000090, GS_DISPLAY2 = 0x120000A0,
                   GS_CSR = 0x12001000, GS_IMR = 0x12001010, GS_BUSDIR = 0x12001040;

void Write32(uint32_t reg, uint32_t value);
uint32_t Read32(uint32_t reg);
void Write64(uint32_t reg, uint64_t value);
uint64_t Read64(uint32_t reg);
// Resets vector unit 1 (the VU FBRST control register's bit 9).
void ResetVu1();

// One register write that reached the GS, in arrival order.
struct GsWrite {
    uint8_t reg;
    uint64_t value;
    int path; // 1 VU1, 2 VIF1 DIRECT, 3 DMA channel 2
};
const std::vector<GsWrite>& GsLog();
void ClearGsLog();
uint64_t GsRegister(uint8_t reg); // last value written
uint64_t ImageQuadwords();        // IMAGE data received in total

// The VU1 data memory (1,024 quadwords) and the routine calls of the microcode.
uint32_t* VuMemory();
// Called at MSCAL/MSCNT with the VU code address in bytes and ITOPS/TOPS latched.
using VuEntry = void (*)(uint32_t address, uint32_t itops, uint32_t tops);
void SetVuEntry(VuEntry entry);
// Path 1: a GIF packet kicked by a VU routine (quadwords of VU memory or host data).
void GifKick(const void* packet, uint32_t qwords);

// VIF1 codes executed in order (for tests), and a switch that keeps channel 1 running forever.
const std::vector<uint32_t>& VifCodeLog();
void ClearVifCodeLog();
void SetChannel1Hang(bool hang);

// Tests: back to power-on (the work source stays installed).
void Reset();

} // namespace rhw
