// The game's random generator: a 32-bit linear congruential state whose low 23 bits become the
// mantissa of a float in [1, 2).
#include <bit>

#include "system/Maths.h"

namespace {
MAuint s_uRandState = 0; // never reseeded: draws follow from the program's start
}

float maRand() {
    s_uRandState = s_uRandState * 1664525u + 1013904223u;
    const MAuint bits = 0x3F800000u | (s_uRandState & 0x007FFFFFu);
    return std::bit_cast<float>(bits) - 1.0f;
}

MAuint maRandState() { return s_uRandState; }
