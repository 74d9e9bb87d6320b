// VIF1's decoder, fed word by word by DMA channel 1. It stops taking words when it stalls on a
// code with the interrupt bit, so the channel holds the rest until the stall is cancelled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hw::vif1::detail {

// Feeds n words; returns how many were taken (fewer than n only when VIF1 stalled).
size_t Feed(const uint32_t* words, size_t n);
// True once after a code with the interrupt bit has stalled VIF1: the caller raises INTC_VIF1.
bool TakeInterrupt();
// True while VIF1 is inside a code that waits for more data.
bool Busy();
void WriteFbrst(uint32_t value);
void WriteErr(uint32_t value);
void WriteMark(uint32_t value);

} // namespace hw::vif1::detail
