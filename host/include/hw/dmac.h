// The DMA controller of the virtual console (channels 0 VIF0, 1 VIF1 and 2 GIF), and VIF1. A
// started transfer runs in the hardware step (hw::Idle), tag by tag, until it ends or VIF1
// stalls on a code with the interrupt bit; the stall raises INTC_VIF1 and holds the channel until
// VIF1_FBRST's STC bit is written. Registers are reached through hw/registers.h.
#pragma once

#include <cstdint>
#include <string>

namespace hw::dmac {

// Test injection: a hung channel 1 keeps STR set and never moves, as a wedged VIF1 would.
void SetChannel1Hang(bool hang);

// True when the channel's STR bit is set (running, or stalled behind VIF1).
bool ChannelRunning(int channel);
// The last error of a channel (a tag or address outside main memory, a call stack overflow), or
// empty. The channel stops on an error.
const std::string& ChannelError(int channel);

// Power-on state of every channel, VIF1 and the GIF paths.
void Reset();

} // namespace hw::dmac

namespace hw::vif1 {
// VIF1's visible registers (tests).
uint32_t Stat();
uint32_t Tops();
uint32_t Itops();
uint32_t Row(int i);
bool Stalled();
// Errors seen (unknown codes); the code is skipped.
uint32_t Errors();
void Reset();
} // namespace hw::vif1
