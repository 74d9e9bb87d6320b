// Vector unit 0 of the virtual console: the microprogram start-address register, the upload of
// the resident routines over vector interface 0, and the four routines themselves. On the PC the
// routines are native single-precision functions; the upload only marks them resident.
#pragma once

#include <cstdint>

namespace hw::vu0 {

// One 128-bit register or memory quadword: lanes x, y, z, w.
struct alignas(16) Quad {
    float lane[4];
};

// Microprogram start-address register (CMSAR0).
void WriteCmsar0(uint32_t startAddress);
uint32_t ReadCmsar0();

// Starts a chain transfer on the vector-interface-0 DMA channel from the chain at tadr (a guest
// address). The transfer completes at once; the routines are then resident in micro memory.
void StartVif0Chain(uint32_t tadr);
bool MicroCodeResident();
uint32_t Vif0ChainsStarted();

// Tests: forget the upload and clear the register.
void Reset();

// The resident routines; argument and result travel in one vector.
// Sine of lane x in lane x, its cosine in lane y; z and w pass through.
Quad VU0_SINCOS(Quad v);
// Sine and cosine of each of the four lanes (radians).
Quad VU0_SINE(Quad v);
Quad VU0_COSINE(Quad v);
// out = a * b for column-major 4x4 matrices (b applied first). out may alias a or b.
void VU0_MULTIPLY_MATRICES_4(Quad out[4], const Quad a[4], const Quad b[4]);

} // namespace hw::vu0
