// Vector unit 0 stand-in: the routines in plain single-precision C++.
#include "hw/vu0.h"

#include <cmath>

namespace hw::vu0 {
namespace {
uint32_t g_cmsar0 = 0;
bool g_resident = false;
uint32_t g_chains = 0;
} // namespace

void WriteCmsar0(uint32_t startAddress) { g_cmsar0 = startAddress; }
uint32_t ReadCmsar0() { return g_cmsar0; }

// Nothing of the chain is read: the routines already exist as functions below, so the upload
// only has to make them resident.
void StartVif0Chain(uint32_t tadr) {
    (void)tadr;
    ++g_chains;
    g_resident = true;
}
bool MicroCodeResident() { return g_resident; }
uint32_t Vif0ChainsStarted() { return g_chains; }

void Reset() {
    g_cmsar0 = 0;
    g_resident = false;
    g_chains = 0;
}

Quad VU0_SINCOS(Quad v) {
    const float a = v.lane[0];
    v.lane[0] = std::sin(a);
    v.lane[1] = std::cos(a);
    return v;
}

Quad VU0_SINE(Quad v) {
    for (float& f : v.lane) f = std::sin(f);
    return v;
}

Quad VU0_COSINE(Quad v) {
    for (float& f : v.lane) f = std::cos(f);
    return v;
}

// Each result column is a times the matching column of b: one multiply, three multiply-adds.
void VU0_MULTIPLY_MATRICES_4(Quad out[4], const Quad a[4], const Quad b[4]) {
    Quad r[4];
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 4; ++i) {
            float acc = a[0].lane[i] * b[c].lane[0];
            acc += a[1].lane[i] * b[c].lane[1];
            acc += a[2].lane[i] * b[c].lane[2];
            acc += a[3].lane[i] * b[c].lane[3];
            r[c].lane[i] = acc;
        }
    }
    for (int c = 0; c < 4; ++c) out[c] = r[c];
}

} // namespace hw::vu0
