// Small helpers of the whole arena. Headings (orientY) are fractions of a full turn about the
// vertical axis; a heading o points the local forward axis (0, 0, 1) along (-sin 2πo, 0, cos 2πo).
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

void saGetXandZfromOrientY(float* pX, float* pZ, float radius, float orientY);
// The turn through 2π(1 - orientY) about Y.
MAq saGetMAqFromOrientY(float orientY);
// The bytes' sum as unsigned values, wrapping.
u32 saChecksumCount(const void* p, unsigned int n);
// The stick's dead zone: |v| up to 0.2 is 0, the rest of the travel maps onto 0..1.
float saAStick(float v);
