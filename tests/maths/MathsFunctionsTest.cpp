/*
 * Checks the integer angle function, the random generator and the matrix's text dump against
 * separately computed results. Angles run from 0 to 4095, with 4096 to a turn. The generator keeps
 * its state between calls, so its test needs that state untouched and then predicts each draw from
 * the state before it.
 */
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "system/Maths.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(ATan, AnglesOfKnownVectors) {
    const long kMax = std::numeric_limits<long>::max();
    const long kMin = std::numeric_limits<long>::min();
    // (1, 2) lies at 63.43 degrees, and 63.43 / 360 * 4096 rounds to 722.
    struct Case {
        long x, y;
        int angle;
    } cases[] = {
        {0, 0, 0},       {1, 0, 0},          {0, 1, 1024},     {-1, 0, 2048},   {0, -1, 3072},
        {1, -1, 3584},   {1, 2, 722},        {-1, 2, 1326},    {1, 1, 512},     {-1, 1, 1536},
        {-1, -1, 2560},  {2, 1, 302},        {-2, 1, 1746},    {-2, -1, 2350},  {-1, -2, 2770},
        {1, -2, 3374},   {2, -1, 3794},      // Just below +x: one unit short of a turn, or rounded back to 0, never 4096.
        {1000, -1, 4095}, {1000000, -1, 0},
        // Magnitudes whose ratio would overflow a 64-bit product.
        {kMax, kMax, 512}, {kMin, 0, 2048},  {0, kMin, 3072},  {kMin, kMin, 2560}, {kMax, -kMax, 3584},
    };
    for (const Case& c : cases) EXPECT_EQ(ATan(c.x, c.y), c.angle) << "(" << c.x << ", " << c.y << ")";
}

TEST(ATan, SweepStaysInRangeAndFollowsTheArc) {
    for (int i = 0; i < 20000; ++i) {
        const double a = 2.0 * kPi * i / 20000.0;
        for (double r : {3.0, 250.0, 1.0e6}) {
            // Rounding moves the point off angle a, most at radius 3, so the expected angle comes
            // from the rounded x and y.
            const long x = std::lround(r * std::cos(a)), y = std::lround(r * std::sin(a));
            if (x == 0 && y == 0) continue;
            const int got = ATan(x, y);
            ASSERT_GE(got, 0);
            ASSERT_LT(got, 4096) << x << "," << y;
            double want = std::atan2(double(y), double(x)) * 4096.0 / (2.0 * kPi);
            if (want < 0) want += 4096.0;
            double diff = std::fabs(got - want);
            // Angles wrap: 0 against 4095.7 differs by 4095.7 one way round but by 0.3 the other.
            diff = std::min(diff, 4096.0 - diff);
            ASSERT_LE(diff, 1.0) << x << "," << y;
        }
    }
}

TEST(ATan, TableHoldsRoundedArctangents) {
    EXPECT_EQ(g_maATanTable[0], 0);
    EXPECT_EQ(g_maATanTable[1024], 512);
    for (int k = 0; k <= 1024; ++k)
        ASSERT_EQ(g_maATanTable[k], std::lround(std::atan(k / 1024.0) * 4096.0 / (2.0 * kPi))) << k;
}

// The only test in this program that draws, so the state is still the program's initial one.
TEST(MaRand, FirstDrawThenTheLinearCongruentialSequence) {
    ASSERT_EQ(maRandState(), 0u);
    EXPECT_EQ(maRand(), 0.8668021f);
    EXPECT_EQ(maRandState(), 1013904223u);
    for (int i = 0; i < 5000; ++i) {
        const MAuint next = maRandState() * 1664525u + 1013904223u;
        const float r = maRand();
        ASSERT_EQ(maRandState(), next);
        // The low 23 bits over 2^23: state 1013904223 leaves 7271263, which gives 0.8668021. A
        // float holds 23 bits exactly, so the comparison can be exact.
        ASSERT_EQ(r, float(next & 0x7FFFFFu) / 8388608.0f);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

std::string Dump(const MAm4& m) {
    std::FILE* f = std::tmpfile();
    m.dump(f);
    // The position after writing is the dump's length, so it is taken before the rewind.
    std::string s(std::size_t(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(s.data(), 1, s.size(), f), s.size());
    std::fclose(f);
    return s;
}

TEST(MatrixDump, OneLinePerRowWithTheTranslationLast) {
    // The constructor takes columns: the first four arguments go down the first column, so the
    // first printed row is 1, -4, 7, 10.
    const MAm4 m(1.0f, 2.0f, 3.0f, 0.0f, -4.0f, 5.5f, 6.0f, 0.0f, 7.0f, 8.0f, 0.25f, 0.0f, 10.0f, 20.0f, -30.0f, 1.0f);
    EXPECT_EQ(Dump(m), " [ 1.000000 -4.000000 7.000000 10.000000 ]\n "
                       " [ 2.000000 5.500000 8.000000 20.000000 ]\n "
                       " [ 3.000000 6.000000 0.250000 -30.000000 ]\n "
                       " [ 0.000000 0.000000 0.000000 1.000000 ]\n ");
}

} // namespace
