#include "Sfx/SfxRand.h"

namespace {

// The C library's default generator: 34 words seeded by a multiplicative generator, then
// r[i] = r[i-3] + r[i-31] (mod 2^32), the first 310 results discarded, each result shifted
// right by one.
struct SAdditive {
    unsigned int r[34];
    unsigned int i;
};

SAdditive Seeded(unsigned int uSeed) {
    SAdditive s{};
    int w[34];
    w[0] = static_cast<int>(uSeed == 0 ? 1 : uSeed);
    for (int k = 1; k < 31; ++k) {
        // 16807 * w mod (2^31 - 1) by Schrage's method, as the library does it.
        const long long hi = w[k - 1] / 127773, lo = w[k - 1] % 127773;
        long long word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        w[k] = static_cast<int>(word);
    }
    for (int k = 31; k < 34; ++k) w[k] = w[k - 31];
    for (int k = 0; k < 34; ++k) s.r[k] = static_cast<unsigned int>(w[k]);
    s.i = 0;
    return s;
}

unsigned int Next(SAdditive& s) {
    // A ring of 34: slot i holds r[n-34]; r[n] = r[n-31] + r[n-3].
    const unsigned int v = s.r[(s.i + 3) % 34] + s.r[(s.i + 31) % 34];
    s.r[s.i] = v;
    s.i = (s.i + 1) % 34;
    return v;
}

SAdditive MakeState(unsigned int uSeed) {
    SAdditive s = Seeded(uSeed);
    for (int k = 0; k < 310; ++k) Next(s);
    return s;
}

SAdditive& State() {
    static SAdditive s_state = MakeState(1);
    return s_state;
}

} // namespace

int SfxRand() { return static_cast<int>(Next(State()) >> 1); }

void SfxSeedRand(unsigned int uSeed) { State() = MakeState(uSeed); }

float SfxRnd() { return static_cast<float>(SfxRand() - 0x40000000) / 1073741824.0f; }
