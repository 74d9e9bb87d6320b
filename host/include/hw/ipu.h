// The image processing unit of the virtual console and its two DMA channels (3 from the unit,
// 4 to it). Only what the movie decoder uses is there: reset, bit-stream clear, fixed-length
// peeks (FDEC) and intra decoding to RGB32 (IDEC) of pictures whose layout host/ipu/PicCode.h
// describes. Commands complete as they are written (the unit is never busy); channel 4 appends
// its whole chain to the input at once and channel 3 receives one decoded macroblock per start.
// When decoding fails (a bad code, or input that ends inside the picture), channel 3 keeps its
// start bit set for ever, as the console's unit stalls, so the game's poll limit decides.
#pragma once

#include <cstdint>
#include <string>

namespace hw {

constexpr uint32_t IPU_CMD = 0x10002000, IPU_CTRL = 0x10002010, IPU_BP = 0x10002020, IPU_TOP = 0x10002030;
constexpr uint32_t D3_BASE = 0x1000B000, D4_BASE = 0x1000B400;
constexpr uint32_t D3_CHCR = D3_BASE + 0x00, D3_MADR = D3_BASE + 0x10, D3_QWC = D3_BASE + 0x20;
constexpr uint32_t D4_CHCR = D4_BASE + 0x00, D4_MADR = D4_BASE + 0x10, D4_QWC = D4_BASE + 0x20,
                   D4_TADR = D4_BASE + 0x30;

namespace ipu {

// Power-on state: empty input, no command, both channels stopped.
void Reset();
// Register traffic (the register facade routes IPU_* and channels 3 and 4 here).
bool Owns(uint32_t address);
void Write(uint32_t address, uint32_t value);
uint32_t Read(uint32_t address);

// Tests: reads of channel 3's CHCR since the last reset (the game's poll count), writes to the
// unit's registers, the last decoding error (empty when none), bytes in the input.
uint64_t Channel3StatusReads();
uint64_t RegisterWrites();
const std::string& LastError();
size_t InputBytes();

} // namespace ipu
} // namespace hw
