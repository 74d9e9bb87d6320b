// The effects' generator is the C library's default one, drawn from by the effects alone: the
// host's own rand (the same algorithm) gives the expected sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Sfx/SfxRand.h"

namespace {

TEST(SfxRandTest, EachSeedGivesTheCLibrarySequence) {
    for (unsigned seed : {1u, 0u, 42u, 0xDEADBEEFu}) {
        std::srand(seed);
        SfxSeedRand(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(SfxRand(), std::rand()) << "seed " << seed << " draw " << i;
    }
}

TEST(SfxRandTest, DrawsElsewhereDoNotMoveTheEffectsSequence) {
    SfxSeedRand(7);
    const int first = SfxRand();
    SfxSeedRand(7);
    std::srand(7);
    for (int i = 0; i < 10; ++i) (void)std::rand();
    EXPECT_EQ(SfxRand(), first);
}

// In float, draws within 64 of the top round to exactly 1: users of rnd() must take 1 as well.
TEST(SfxRandTest, RndSpansMinusOneToOne) {
    SfxSeedRand(3);
    float lo = 1.0f, hi = -1.0f;
    for (int i = 0; i < 20000; ++i) {
        const float r = SfxRnd();
        ASSERT_GE(r, -1.0f);
        ASSERT_LE(r, 1.0f);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_LT(lo, -0.99f);
    EXPECT_GT(hi, 0.99f);
}

} // namespace
