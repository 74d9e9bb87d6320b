// Free functions of the maths layer: the integer arctangent, the game's one random generator and
// the vector-unit-0 microcode loader. The generator is a single global that is never reseeded, so
// a run's random draws depend only on how many came before.
#pragma once

#include <cstdint>

#include "system/MathsMatrix.h"
#include "system/MathsVector.h"

// Angle of (x, y) counter-clockwise from +x in 1/4096 turn, 0..4095; (0, 0) gives 0.
int ATan(long x, long y);
// atan(k / 1024) in 1/4096 turn for k = 0..1024, rounded to the nearest unit.
extern const uint16_t g_maATanTable[1025];

// Next value in [0, 1).
float maRand();
// The generator's state, for diagnostics and tests (reading it draws nothing).
MAuint maRandState();

// Uploads the vector-unit-0 routines; call once at platform start-up, before any routine runs.
void maLoadVu0MicroCode();

// Validity hooks for assertions: every value passes.
inline bool initialisedProperLike(const MAv3&) { return true; }
inline bool initialisedProperLike(const MAv4&) { return true; }
inline bool initialisedProperLike(const MAm3&) { return true; }
inline bool initialisedProperLike(const MAm4&) { return true; }
