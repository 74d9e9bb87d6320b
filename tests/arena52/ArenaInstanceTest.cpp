// The arena instance and its small pieces: the mode outside and inside an instance, the service
// objects made and cleared, the start seed, the arena's own random generator, the run-to-run seed
// and the heading, checksum and stick helpers.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "Game/Arena/ArenaCrowdSound.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaRand.h"
#include "Game/Arena/ArenaSoundbank.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Game/Arena/ArenaUtils.h"
#include "System/Heap/Heap.h"
#include "sound/SoundProbe.h"

namespace {

// Checks the arena through the globals that ArenaCreate fills and ArenaDestroy nulls, then checks
// the seed, random and geometry helpers by value. The fixture puts a sound probe in place but
// opens no arena: each of its cases calls ArenaCreate itself, and TearDown closes what is left.
// Those globals outlive a case, so one that left an arena open would upset the next one's opening
// checks.
class ArenaInstance : public ::testing::Test {
protected:
    void SetUp() override {
        if (!heap) HeapInit();
        probe = std::make_unique<kvtest::SoundProbe>();
    }
    void TearDown() override {
        // Also runs after a case that closed the arena itself, so ArenaDestroy has to accept being
        // called with none open. The probe goes last because the arena's sound objects were made
        // while it was in place.
        ArenaDestroy();
        probe.reset();
    }
    std::unique_ptr<kvtest::SoundProbe> probe;
};

TEST_F(ArenaInstance, OpensWithItsModeAndClosesBackToInvalid) {
    EXPECT_EQ(saGetArenaMode(), SAEAM_enterArenaMode__Invalid);
    EXPECT_EQ(g_pArenaRand, nullptr);
    ArenaCreate(SAEAM_enterArenaMode_Preset);
    EXPECT_TRUE(saArenaExists());
    EXPECT_EQ(saGetArenaMode(), SAEAM_enterArenaMode_Preset);
    ASSERT_NE(g_pArenaRand, nullptr);
    EXPECT_EQ(g_pArenaRand->m_seed, 0u); // seeded from the start variables only when a drive begins
    ASSERT_NE(g_pArenaSpectator, nullptr);
    EXPECT_NE(g_pArenaSoundbank, nullptr);
    EXPECT_NE(g_pArenaSoundbankFx, nullptr);
    ASSERT_NE(l_hArenaCrowdSound, nullptr);
    EXPECT_EQ(l_hArenaCrowdSound->obj, g_pArenaSpectator);
    EXPECT_FALSE(l_hArenaCrowdSound->enabled); // silent until the arena's states switch it on
    // Both directions are checked: 2 switches the crowd sound on and 0 switches it off again.
    saArenaEffectsSwitch(2);
    EXPECT_TRUE(l_hArenaCrowdSound->enabled);
    saArenaEffectsSwitch(0);
    EXPECT_FALSE(l_hArenaCrowdSound->enabled);
    ArenaDestroy();
    EXPECT_FALSE(saArenaExists());
    EXPECT_EQ(saGetArenaMode(), SAEAM_enterArenaMode__Invalid);
    for (const void* p : {static_cast<const void*>(g_pArenaRand), static_cast<const void*>(g_pArenaSpectator),
                          static_cast<const void*>(g_pArenaSoundbank), static_cast<const void*>(g_pArenaSoundbankFx),
                          static_cast<const void*>(l_hArenaCrowdSound)})
        EXPECT_EQ(p, nullptr);
}

TEST(ArenaInstanceWithoutSound, IsSilentRatherThanStartingTheDriver) {
    if (!heap) HeapInit();
    // Stops the case if a sound object is left over, since the null checks below would then prove
    // nothing.
    ASSERT_EQ(SoundObjBase::snd(), nullptr);
    ArenaCreate(SAEAM_enterArenaMode_Load);
    EXPECT_NE(g_pArenaSpectator, nullptr);
    EXPECT_EQ(g_pArenaSoundbank, nullptr);
    EXPECT_EQ(l_hArenaCrowdSound, nullptr);
    g_pArenaSpectator->Init();
    g_pArenaSpectator->TriggerRoll();
    for (int i = 0; i < 30; ++i) g_pArenaSpectator->Iterate();
    EXPECT_EQ(SoundObjBase::snd(), nullptr);
    // No fixture here, so the case must close its own arena.
    ArenaDestroy();
}

TEST_F(ArenaInstance, OpeningTwiceReplacesTheFirstInstance) {
    ArenaCreate(SAEAM_enterArenaMode_New);
    // The 77 marks the first generator; reading 0 after the second create shows that its state did
    // not carry over.
    g_pArenaRand->setSeed(77);
    ArenaCreate(SAEAM_enterArenaMode_Replay);
    EXPECT_EQ(saGetArenaMode(), SAEAM_enterArenaMode_Replay);
    ASSERT_NE(g_pArenaRand, nullptr);
    EXPECT_EQ(g_pArenaRand->m_seed, 0u);
}

TEST(ArenaRand, SeedZeroStartsAtTheLowBitsOfTheIncrement) {
    CArenaRand r(0);
    // The low 23 bits of the state become the mantissa of a float in [1, 2), and subtracting 1
    // moves it to [0, 1). Here they are 7271263, and 7271263 / 8388608 is about 0.8668.
    const float expected = std::bit_cast<float>((1013904223u & 0x7FFFFFu) | 0x3F800000u) - 1.0f;
    EXPECT_EQ(r.get(), expected);
    EXPECT_NEAR(expected, 0.8668f, 1e-4f);
    // The whole state is kept; the mask applies only to the value returned.
    EXPECT_EQ(r.m_seed, 1013904223u);
    // The same seed gives the same sequence, always in [0, 1).
    CArenaRand a(12345), b(99);
    b.setSeed(12345);
    for (int i = 0; i < 1000; ++i) {
        const float x = a.get();
        EXPECT_EQ(x, b.get());
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
    }
}

std::vector<float> g_fakeDraws;
size_t g_nextDraw = 0;
// Takes no arguments, so the draws and the position are globals that each case must refill and
// rewind first.
float FakeRand() { return g_fakeDraws[g_nextDraw++]; }

TEST(ArenaSeed, EachCounterByteMovesByItsOwnDrawLowestFirst) {
    struct Case {
        u32 counter;
        std::array<float, 4> draws;
        u32 expected;
    };
    // Each byte gains its draw times 256, cut to a whole number, with no carry into the next byte.
    // In the first row 0x04 + 128 gives 0x84, 0x03 stays, and 0x01 + 64 gives 0x41.
    const Case cases[] = {
        {0x01020304u, {0.5f, 0.0f, 0.999f, 0.25f}, 0x41010384u}, // 0x02 + 255 wraps to 0x01
        {0xFFFFFFFFu, {0.00390625f, 0.0f, 0.0f, 0.0f}, 0xFFFFFF00u},
        {0u, {0.0f, 0.0f, 0.0f, 0.0f}, 0u},
        {0x80808080u, {0.5f, 0.5f, 0.5f, 0.5f}, 0u},
    };
    for (const Case& c : cases) {
        g_fakeDraws.assign(c.draws.begin(), c.draws.end());
        g_nextDraw = 0;
        EXPECT_EQ(randUINT32From(c.counter, FakeRand), c.expected) << std::hex << c.counter;
        EXPECT_EQ(g_nextDraw, 4u);
    }
}

TEST(ArenaUtils, StickDeadZoneHeadingsAndChecksum) {
    // Beyond the 0.2 dead zone the rest is stretched to reach 1: (0.6 - 0.2) / 0.8 = 0.5, with the
    // sign kept.
    const std::array<std::pair<float, float>, 7> stick = {{
        {0.2f, 0.0f}, {-0.2f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {-0.6f, -0.5f}, {0.6f, 0.5f},
    }};
    for (auto [in, out] : stick) EXPECT_NEAR(saAStick(in), out, 1e-6f) << in;

    // Starting at 9 exposes an output the helper fails to write.
    float x = 9, z = 9;
    // Headings are in turns: 0 points along +z and a quarter along +x, scaled by the length.
    saGetXandZfromOrientY(&x, &z, 1.0f, 0.25f);
    EXPECT_NEAR(x, 1.0f, 1e-6f);
    EXPECT_NEAR(z, 0.0f, 1e-6f);
    saGetXandZfromOrientY(&x, &z, 2.0f, 0.0f);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(z, 2.0f, 1e-6f);

    // The plain sum of the bytes: 97 + 98 + 99.
    EXPECT_EQ(saChecksumCount("abc", 3), 294u);
    EXPECT_EQ(saChecksumCount("abc", 0), 0u);
    const u8 high[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(saChecksumCount(high, 4), 1020u); // bytes are unsigned
}

TEST(ArenaUtils, HeadingQuaternionTurnsForwardWhereTheOffsetHelperPoints) {
    for (float o : {0.0f, 0.125f, 0.25f, 0.6f, 0.9583f}) {
        const MAq q = saGetMAqFromOrientY(o);
        // Half the turn angle, as a quaternion needs. For o = 0.25 the turn is 270 degrees, which
        // takes forward to (-1, 0, 0), the helper's answer for 0.75.
        const float a = 3.14159265f * (1.0f - o);
        EXPECT_NEAR(q[0], 0.0f, 1e-6f);
        EXPECT_NEAR(q[1], std::sin(a), 1e-6f);
        EXPECT_NEAR(q[2], 0.0f, 1e-6f);
        EXPECT_NEAR(q[3], std::cos(a), 1e-6f);
        // Forward (0, 0, 1) turned lands at the offset the helper gives for (1, 1 - o).
        MAv3 fwd(0.0f, 0.0f, 1.0f);
        fwd.rotate(q);
        float x = 0, z = 0;
        saGetXandZfromOrientY(&x, &z, 1.0f, 1.0f - o);
        EXPECT_NEAR(fwd[0], x, 1e-5f) << o;
        EXPECT_NEAR(fwd[2], z, 1e-5f) << o;
    }
}

} // namespace
