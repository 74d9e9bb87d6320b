// The sounds' own seedable sequence of floats in [min, max): the crash sounds' pitch and volume
// variation and the exhaust pops each keep theirs, so their choices repeat from the same seeds
// whatever else draws random numbers. One step: seed = (seed + 2) x gen (32-bit wrap-around),
// gen ^= seed, out = min + (max - min) x seed / 2^32; a call steps, then answers the new value.
#pragma once

#include "system/Types.h"

template <class T>
struct Random {
    Random(u32 uSeed, u32 uGen, T tMin, T tMax) : out(tMin), seed(uSeed), gen(uGen), min(tMin), max(tMax) {}
    T operator()() {
        seed = (seed + 2u) * gen;
        gen ^= seed;
        out = min + (max - min) * static_cast<T>(seed) / static_cast<T>(4294967296.0);
        return out;
    }

    T out;
    u32 seed;
    u32 gen;
    T min, max;
};
