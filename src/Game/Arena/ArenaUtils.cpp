/*
 * Converts headings given as fractions of a turn into offsets and rotations, and holds a byte sum
 * and a stick dead zone.
 */
#include "Game/Arena/ArenaUtils.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
}

void saGetXandZfromOrientY(float* pX, float* pZ, float radius, float orientY) {
    *pX = radius * std::sin(2.0f * kPi * orientY);
    *pZ = radius * std::cos(2.0f * kPi * orientY);
}

MAq saGetMAqFromOrientY(float orientY) {
    const float half = kPi * (1.0f - orientY);
    return MAq(0.0f, std::sin(half), 0.0f, std::cos(half));
}

u32 saChecksumCount(const void* p, unsigned int n) {
    const u8* b = static_cast<const u8*>(p);
    u32 sum = 0;
    for (unsigned int i = 0; i < n; ++i) sum += b[i];
    return sum;
}

float saAStick(float v) {
    if (std::fabs(v) <= 0.2f) return 0.0f;
    // The factor 1.25 stretches the remaining 0.8 of travel to full range: 0.6 becomes 0.5, and -1
    // becomes -1.
    return v > 0.0f ? (v - 0.2f) * 1.25f : (v + 0.2f) * 1.25f;
}
