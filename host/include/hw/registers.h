// The console's memory-mapped hardware registers, reached through a thin facade: console
// addresses cannot be dereferenced on the PC, so the game writes hw::Write32(VIF1_FBRST, 8) where
// the console code stores to the address. Unknown addresses read 0 and ignore writes.
#pragma once

#include <cstdint>

namespace hw {

// DMA controller: channel bases, and the offsets within a channel.
constexpr uint32_t D0_BASE = 0x10008000, D1_BASE = 0x10009000, D2_BASE = 0x1000A000;
constexpr uint32_t D_CHCR = 0x00, D_MADR = 0x10, D_QWC = 0x20, D_TADR = 0x30, D_ASR0 = 0x40,
                   D_ASR1 = 0x50, D_SADR = 0x80;
constexpr uint32_t D0_CHCR = D0_BASE + D_CHCR, D0_MADR = D0_BASE + D_MADR, D0_QWC = D0_BASE + D_QWC,
                   D0_TADR = D0_BASE + D_TADR;
constexpr uint32_t D1_CHCR = D1_BASE + D_CHCR, D1_MADR = D1_BASE + D_MADR, D1_QWC = D1_BASE + D_QWC,
                   D1_TADR = D1_BASE + D_TADR, D1_ASR0 = D1_BASE + D_ASR0, D1_ASR1 = D1_BASE + D_ASR1;
constexpr uint32_t D2_CHCR = D2_BASE + D_CHCR, D2_MADR = D2_BASE + D_MADR, D2_QWC = D2_BASE + D_QWC,
                   D2_TADR = D2_BASE + D_TADR, D2_ASR0 = D2_BASE + D_ASR0, D2_ASR1 = D2_BASE + D_ASR1;
constexpr uint32_t D_CTRL = 0x1000E000, D_STAT = 0x1000E010, D_PCR = 0x1000E020,
                   D_SQWC = 0x1000E030, D_RBSR = 0x1000E040, D_RBOR = 0x1000E050;

// CHCR bits.
constexpr uint32_t CHCR_DIR = 1u << 0;   // 1: from memory
constexpr uint32_t CHCR_MOD_CHAIN = 1u << 2;
constexpr uint32_t CHCR_TTE = 1u << 6;   // tags go to the peripheral too (VIF codes)
constexpr uint32_t CHCR_TIE = 1u << 7;
constexpr uint32_t CHCR_STR = 1u << 8;

// VIF1 and GIF.
constexpr uint32_t VIF1_STAT = 0x10003C00, VIF1_FBRST = 0x10003C10, VIF1_ERR = 0x10003C20,
                   VIF1_MARK = 0x10003C30;
constexpr uint32_t VIF0_STAT = 0x10003800, VIF0_FBRST = 0x10003810, VIF0_ERR = 0x10003820;
constexpr uint32_t GIF_CTRL = 0x10003000, GIF_MODE = 0x10003010, GIF_STAT = 0x10003020;

// GS privileged registers (64-bit).
constexpr uint32_t GS_PMODE = 0x12000000, GS_SMODE1 = 0x12000010, GS_SMODE2 = 0x12000020,
                   GS_SRFSH = 0x12000030, GS_SYNCH1 = 0x12000040, GS_SYNCH2 = 0x12000050,
                   GS_SYNCV = 0x12000060, GS_DISPFB1 = 0x12000070, GS_DISPLAY1 = 0x12000080,
                   GS_DISPFB2 = 0x12000090, GS_DISPLAY2 = 0x120000A0, GS_EXTBUF = 0x120000B0,
                   GS_EXTDATA = 0x120000C0, GS_EXTWRITE = 0x120000D0, GS_BGCOLOR = 0x120000E0;
constexpr uint32_t GS_CSR = 0x12001000, GS_IMR = 0x12001010, GS_BUSDIR = 0x12001040,
                   GS_SIGLBLID = 0x12001080;

void Write32(uint32_t address, uint32_t value);
uint32_t Read32(uint32_t address);
void Write64(uint32_t address, uint64_t value);
uint64_t Read64(uint32_t address);

} // namespace hw
