// The effects' random numbers: one generator with the C library's range (0 to 2^31 - 1) that
// only the effects draw from, so the order of draws is the effects' own and a seed pins it.
// The design choice: our own copy of the C library's additive generator rather than rand()
// itself, which anything else in the program (or a library) may also call.
#pragma once

enum { SFX_RAND_MAX = 0x7FFFFFFF };

int SfxRand();
// As srand: seed 1 is the sequence a fresh program starts with.
void SfxSeedRand(unsigned int uSeed);

// (rand() - 2^30) / 2^30, in [-1, 1): the effects' "A plus or minus B" is A + B * SfxRnd().
float SfxRnd();
