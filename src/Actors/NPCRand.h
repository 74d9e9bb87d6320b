// The one seeded random source of pedestrians and animals. It is separate from the game's other
// random numbers so that the characters of a mission draw the same values on every run: the
// mission reseeds it with the game frame when it loads.
#pragma once

#include "system/Types.h"

class CNPCRand {
public:
    explicit CNPCRand(u32 seed = 27) : m_seed(seed) {}

    void setSeed(u32 seed) { m_seed = seed; }
    // The next value in [0, 1): the seed's low 23 bits as the mantissa of a number in [1, 2).
    float get();

    u32 m_seed;
};

// The shared instance, seeded with 27 at start-up.
CNPCRand& npcGetNPCRand();
