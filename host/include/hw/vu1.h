// Vector unit 1 of the virtual console: its 16 KiB data memory, its micro memory (filled by MPG
// and otherwise unused), and the call of a microprogram. On the PC the microprograms are C++
// routines (src/vu/) registered by their code address; VIF1's MSCAL starts the routine at its
// address, MSCNT resumes at the address where the last routine said to continue. A routine
// reads and writes the data memory as the VIF1 codes laid it out and sends GIF packets from it
// with XgKick, which feeds GIF path 1 at once.
#pragma once

#include <cstdint>

namespace hw::vu1 {

constexpr uint32_t kDataQuadwords = 1024;
constexpr uint32_t kMicroBytes = 16 * 1024;

// One quadword of data memory, seen as integers or floats.
union alignas(16) Quadword {
    uint32_t u[4];
    int32_t i[4];
    float f[4];
};
static_assert(sizeof(Quadword) == 16);

Quadword* DataMemory(); // kDataQuadwords entries
uint8_t* MicroMemory();

// What VIF1 hands to a microprogram when it starts it.
struct Call {
    uint32_t address; // code address in bytes (MSCAL immediate x 8), or the continue address
    bool continued;   // started by MSCNT
    uint32_t top;     // VIF1 TOP: the buffer the last UNPACKs with the TOPS flag wrote
    uint32_t itop;    // VIF1 ITOPS latched at the call
};
using Routine = void (*)(const Call& call);

// Registers the routine that runs at a code address; nullptr removes it.
void RegisterRoutine(uint32_t address, Routine routine);
// Where the next MSCNT resumes (a routine calls this before returning; the default is the
// address of the routine that ran).
void SetContinueAddress(uint32_t address);

// Called by VIF1 (MSCAL/MSCALF with continued false, MSCNT with continued true). Runs the
// routine synchronously; an address without a routine counts as an unknown call and does nothing.
void Start(uint32_t address, bool continued, uint32_t top, uint32_t itop);

// Sends the GIF packet at data-memory quadword qwAddress (tags and data up to the tag with EOP,
// wrapping at the end of data memory) through GIF path 1.
void XgKick(uint32_t qwAddress);

uint32_t UnknownCalls();
uint32_t Calls();
// FBRST bit 9 (reset VU1) and tests: clears data memory, the continue address and counters;
// registered routines stay.
void Reset();

} // namespace hw::vu1
