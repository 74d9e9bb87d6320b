// The arena's own random generator: everything of a drive that must replay the same (the crowd's
// choices, the show effects) draws from it, seeded from the drive's start variables.
#pragma once

#include "System/Heap/HeapNew.h"
#include "system/Types.h"

class CArenaRand {
    KV_HEAP_NEW
public:
    explicit CArenaRand(u32 seed) : m_seed(seed) {}
    void setSeed(u32 seed) { m_seed = seed; }
    // A float in [0, 1): the low 23 bits of the next state as the mantissa of one in [1, 2).
    float get();

    u32 m_seed;
};

extern CArenaRand* g_pArenaRand;
