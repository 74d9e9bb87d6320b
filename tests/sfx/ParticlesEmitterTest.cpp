// The particle emitter on the renderer's real particle model: emission by the accumulator, the
// life of a particle, what is written into the model, the order of random draws, and the
// emitter's own motion, following, reset and snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Sfx/ParticlesEmitter.h"
#include "Sfx/SfxRand.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"
#include "hw/memory.h"

namespace {

// As a pitch this points straight up, to (0, 1, 0).
constexpr float kHalfPi = 1.57079633f;

// Gives each test empty main memory, a new heap and the same random seed, so its draws do not
// depend on which tests ran before it.
class ParticlesEmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        hw::ResetMainMemory();
        HeapInit();
        SfxSeedRand(1);
    }

    // Particles without variation: born at (1, 2, 3), rising at 0.1 a frame, size 1, grey.
    static void Plain(CParticlesEmitter& e, float fRate, float fLife) {
        // Start and end values are equal, so speed, size and colour stay constant over a life and
        // only the position changes. Emission is not started here; the caller does that after any
        // changes of its own.
        e.SetEmitterPosition(Vector3_32(1.0f, 2.0f, 3.0f));
        e.SetParticlesPitch(kHalfPi);
        e.SetParticlesStartSpeed(0.1f);
        e.SetParticlesEndSpeed(0.1f);
        e.SetParticlesStartSizeX(1.0f);
        e.SetParticlesStartSizeY(1.0f);
        e.SetParticlesEndSizeX(1.0f);
        e.SetParticlesEndSizeY(1.0f);
        e.SetParticlesStartColorR(100.0f);
        e.SetParticlesStartColorA(100.0f);
        e.SetParticlesEndColorR(100.0f);
        e.SetParticlesEndColorA(100.0f);
        e.SetParticlesEmitsPerFrame(fRate);
        e.SetParticlesLife(fLife);
    }
};

struct EmissionCase {
    float rate;
    std::vector<float> live; // after each update
};

// The rate is added to the accumulator at each update, and whole particles are taken only when the
// sum is above 1. At rate 1.0 the sum is 1, which gives none, then 2, which gives two. At 0.24 it
// is 0.96 after four updates and 1.20 after five, so one is born and 0.20 stays. At 2.5 the births
// are 2, 3, 2 and 3.
TEST_F(ParticlesEmitterTest, WholeParticlesAreTakenOnlyOnceTheAccumulatorPassesOne) {
    const EmissionCase cases[] = {
        {1.0f, {0, 2, 2, 4, 4, 6}},    // exactly 1.0 is not enough: two every second frame
        {0.24f, {0, 0, 0, 0, 1, 1}},   // the first on the fifth frame
        {2.5f, {2, 5, 7, 10}},         // the fraction is carried
        {-1.0f, {0, 0, 0}},            // a debt: nothing
    };
    for (const EmissionCase& c : cases) {
        // A new emitter for each case starts with an empty accumulator, and a life of 100 lets no
        // particle die while births are counted.
        CParticlesEmitter e(64, 0, nullptr);
        Plain(e, c.rate, 100.0f);
        e.StartEmittingParticles();
        for (size_t f = 0; f < c.live.size(); ++f) {
            e.Update();
            EXPECT_EQ(e.m_fParticlesCurrentNumber, c.live[f]) << "rate " << c.rate << " update " << f + 1;
        }
    }
}

TEST_F(ParticlesEmitterTest, AFullPoolDropsBirthsYetTakesTheirCountAndRefillsAsSlotsFree) {
    // Three slots face five births an update. The two that find no slot are not owed later, or the
    // accumulator would grow with each update the pool is full.
    CParticlesEmitter e(3, 0, nullptr);
    Plain(e, 5.0f, 4.0f);
    e.StartEmittingParticles();
    e.Update();
    EXPECT_EQ(e.m_fParticlesCurrentNumber, 3.0f);
    EXPECT_EQ(e.m_fParticlesEmissionCounter, 0.0f) << "five attempts, three births, all five taken";
    for (int f = 2; f <= 4; ++f) {
        e.Update();
        EXPECT_EQ(e.m_fParticlesEmissionCounter, 0.0f) << f;
        // The counter is 4 at birth and falls by one an update: 3, 2 and 1 after updates 2, 3 and
        // 4.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(e.m_pParticlePool[i].uiLifeCounter, u32(5 - f)) << f;
    }
    // A slot freed in an update can be used again in that same update, so deaths must be handled
    // before births.
    e.Update(); // the three are freed and three are born in their slots
    EXPECT_EQ(e.m_fParticlesCurrentNumber, 3.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.m_pParticlePool[i].uiLifeCounter, 4u);
}

TEST_F(ParticlesEmitterTest, ALifeOfTwentyShowsOnTheBirthFrameMovesEighteenTimesHidesThenFrees) {
    CParticlesEmitter e(4, 0, nullptr);
    // At rate 1.5 the first update takes one particle and leaves 0.5. Without the stop below, the
    // next would reach 2.0 and add two more.
    Plain(e, 1.5f, 20.0f);
    e.StartEmittingParticles();
    e.Update();
    e.StopEmittingParticles();
    const u32 slot = 1; // the ring's first slot
    ASSERT_EQ(e.m_pParticlePool[slot].uiLifeCounter, 20u);
    EXPECT_EQ(e.position(slot).y, 2.0f) << "not moved on its birth frame";
    // Sizes are stored multiplied by 4096, so 4096 stands for the size 1.0.
    EXPECT_EQ(e.size(slot).pad0, 4096);
    float y = 2.0f;
    // These 18 updates take the life counter from 20 to 2 and the height from 2.0 to about 3.8.
    for (int k = 1; k <= 18; ++k) {
        e.Update();
        y += 0.1f;
        EXPECT_NEAR(e.position(slot).y, y, 1e-4f) << k;
        EXPECT_EQ(e.size(slot).pad0, 4096) << k;
    }
    e.Update();
    // Hiding writes a size of zero while the particle still holds its slot and is still counted.
    // One more update brings its counter to 0 and frees it.
    EXPECT_EQ(e.size(slot).pad0, 0) << "hidden on the 19th";
    EXPECT_NEAR(e.position(slot).y, y, 1e-4f) << "and not moved";
    EXPECT_EQ(e.m_fParticlesCurrentNumber, 1.0f);
    e.Update();
    EXPECT_EQ(e.m_fParticlesCurrentNumber, 0.0f);
    EXPECT_EQ(e.m_pParticlePool[slot].uiLifeCounter, 0u);
}

// A life under two frames would be hidden never (one) or freed never (zero) and a life of zero
// divides by it: every life is at least two.
TEST_F(ParticlesEmitterTest, LivesUnderTwoFramesLastTwo) {
    for (float life : {0.0f, 0.9f, 1.0f, -3.0f}) {
        CParticlesEmitter e(4, 0, nullptr);
        Plain(e, 1.5f, life);
        // Red now falls from 100 to 0, so its step per frame is not zero. Dividing that difference
        // by a life of zero would give an infinite step, which the isfinite check would catch.
        e.SetParticlesEndColorR(0.0f);
        e.StartEmittingParticles();
        e.Update();
        e.StopEmittingParticles();
        ASSERT_EQ(e.m_pParticlePool[1].uiLifeCounter, 2u) << life;
        EXPECT_TRUE(std::isfinite(e.m_pParticlePool[1].DeltaColorR)) << life;
        // With a counter of 2, the first update after birth already hides the particle and the
        // second frees it.
        e.Update();
        EXPECT_EQ(e.size(1).pad0, 0) << life;
        e.Update();
        EXPECT_EQ(e.m_fParticlesCurrentNumber, 0.0f) << life;
    }
}

// Three births fall due at each update with no slot to hold them, so the emitter must not count
// one or reach into the empty pool.
TEST_F(ParticlesEmitterTest, AnEmptyPoolNeverGivesBirth) {
    CParticlesEmitter e(0, 0, nullptr);
    Plain(e, 3.0f, 20.0f);
    e.StartEmittingParticles();
    for (int i = 0; i < 3; ++i) e.Update();
    EXPECT_EQ(e.m_fParticlesCurrentNumber, 0.0f);
}

// Colour bytes are the truncated value's low 8 bits, sizes x 4096 its low 16, both through a
// 32-bit integer; values past that range saturate instead of converting without a result.
TEST_F(ParticlesEmitterTest, WrittenColoursAndSizesKeepTheLowBitsOfTheirIntegerPart) {
    // As a colour, -5 is 0xFFFFFFFB, whose low byte is 251, and 300 - 256 leaves 44. As a size,
    // 16.5 * 4096 = 67584, less 65536, is 2048. The value 1e20 saturates at 0x7FFFFFFF, so all its
    // low bits are set.
    struct Case {
        float value;
        u8 colour;
        u16 size;
    };
    const Case cases[] = {
        {-5.0f, 251, u16(-20480)}, {300.7f, 44, u16(1231667)}, {255.9f, 255, u16(1048166)},
        {0.25f, 0, 1024},          {16.5f, 16, 2048},          {1e20f, 0xFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        CParticlesEmitter e(4, 0, nullptr);
        Plain(e, 1.5f, 20.0f);
        e.SetParticlesStartColorR(c.value);
        e.SetParticlesStartSizeX(c.value);
        e.StartEmittingParticles();
        e.Update();
        EXPECT_EQ(e.rgba(1).r, c.colour) << c.value;
        EXPECT_EQ(e.size(1).pad0, c.size) << c.value;
        EXPECT_EQ(e.size(1).width, 0) << "the fixed size stays 0";
    }
}

// One birth draws, in this order: the position jitter x, y, z; the common start size term, X,
// Y, then the end's; the common start colour term, R, G, B, A, then the end's; yaw, pitch, the
// start speed, the end speed and the life. Each variation is set so that the value it scales
// shows which draw it got.
TEST_F(ParticlesEmitterTest, OneBirthDrawsItsRandomNumbersInTheDocumentedOrder) {
    SfxSeedRand(99);
    const float rate = 1.5f;
    // Expected draws by index: 0-2 position, 3-5 start size, 6-8 end size, 9-13 start colour,
    // 14-18 end colour, 19 yaw, 20 pitch, 21 and 22 the speeds, 23 life.
    float r[24];
    SfxRnd(); // the emission's own draw comes first
    for (float& v : r) v = SfxRnd();
    // Going back to the same seed makes the emitter draw the very numbers just recorded.
    SfxSeedRand(99);

    CParticlesEmitter e(4, 0, nullptr);
    // The variations within a group differ, so two draws that changed places would give different
    // results.
    e.SetEmitterPositionVariation(1.0f, 2.0f, 4.0f);
    e.SetParticlesStartSizeX(10.0f);
    e.SetParticlesStartSizeY(10.0f);
    e.SetParticlesStartSizeVariationXY(1.0f);
    e.SetParticlesStartSizeVariationX(2.0f);
    e.SetParticlesStartSizeVariationY(4.0f);
    e.SetParticlesEndSizeX(20.0f);
    e.SetParticlesEndSizeY(20.0f);
    e.SetParticlesEndSizeVariationXY(1.0f);
    e.SetParticlesEndSizeVariationX(2.0f);
    e.SetParticlesEndSizeVariationY(4.0f);
    e.SetParticlesStartColorR(100.0f);
    e.SetParticlesStartColorG(100.0f);
    e.SetParticlesStartColorB(100.0f);
    e.SetParticlesStartColorA(100.0f);
    e.SetParticlesStartColorVariationRGB(8.0f);
    e.SetParticlesStartColorVariationR(16.0f);
    e.SetParticlesStartColorVariationG(32.0f);
    e.SetParticlesStartColorVariationB(64.0f);
    e.SetParticlesStartColorVariationA(8.0f);
    e.SetParticlesEndColorR(50.0f);
    e.SetParticlesEndColorG(50.0f);
    e.SetParticlesEndColorB(50.0f);
    e.SetParticlesEndColorA(50.0f);
    e.SetParticlesEndColorVariationRGB(8.0f);
    e.SetParticlesEndColorVariationR(16.0f);
    e.SetParticlesEndColorVariationG(32.0f);
    e.SetParticlesEndColorVariationB(64.0f);
    e.SetParticlesEndColorVariationA(4.0f);
    e.SetParticlesYawVariation(1.0f);
    e.SetParticlesPitchVariation(0.5f);
    e.SetParticlesStartSpeed(1.0f);
    e.SetParticlesStartSpeedVariation(0.5f);
    e.SetParticlesEndSpeed(2.0f);
    e.SetParticlesEndSpeedVariation(0.5f);
    e.SetParticlesLife(50.0f);
    e.SetParticlesLifeVariation(10.0f);
    e.SetParticlesEmitsPerFrame(rate);
    e.StartEmittingParticles();
    e.Update();
    ASSERT_EQ(e.m_fParticlesCurrentNumber, 1.0f);

    const Vector3_32 at = e.position(1);
    EXPECT_EQ(at.x, 1.0f * r[0]);
    EXPECT_EQ(at.y, 2.0f * r[1]);
    EXPECT_EQ(at.z, 4.0f * r[2]);
    // Both sizes share draw 3 and add one of their own, so the common term changes width and
    // height together.
    const float sx = 10.0f + r[3] + 2.0f * r[4], sy = 10.0f + r[3] + 4.0f * r[5];
    EXPECT_EQ(e.size(1).pad0, u16(s32(sx * 4096.0f)));
    EXPECT_EQ(e.size(1).pad1, u16(s32(sy * 4096.0f)));
    // Draw 8, the end size's Y term, is not compared itself, but the colours match only if it was
    // taken before them.
    const float ex = 20.0f + r[6] + 2.0f * r[7];
    const float cr = 100.0f + 8.0f * r[9] + 16.0f * r[10], ca = 100.0f + 8.0f * r[13];
    EXPECT_EQ(e.rgba(1).r, u8(s32(cr)));
    EXPECT_EQ(e.rgba(1).g, u8(s32(100.0f + 8.0f * r[9] + 32.0f * r[11])));
    EXPECT_EQ(e.rgba(1).b, u8(s32(100.0f + 8.0f * r[9] + 64.0f * r[12])));
    EXPECT_EQ(e.rgba(1).a, u8(s32(ca)));
    const float er = 50.0f + 8.0f * r[14] + 16.0f * r[15], ea = 50.0f + 4.0f * r[18];
    // The life keeps its fraction when the steps are divided by it, while the counter holds only
    // its whole part.
    const float life = 50.0f + 10.0f * r[23];
    const tParticle& p = e.m_pParticlePool[1];
    EXPECT_EQ(p.uiLifeCounter, u32(life));
    EXPECT_FLOAT_EQ(p.DeltaSizeX, (ex - sx) / life);
    EXPECT_FLOAT_EQ(p.DeltaColorR, (er - cr) / life);
    EXPECT_FLOAT_EQ(p.DeltaColorA, (ea - ca) / life);
    Vector3_32 d;
    // The arguments are pitch then yaw, the reverse of the order in which the two are drawn.
    CParticlesEmitter::RotationToDirection(0.5f * r[20], r[19], &d);
    const float v0 = 1.0f + 0.5f * r[21], v1 = 2.0f + 0.5f * r[22];
    EXPECT_FLOAT_EQ(p.Direction.x, d.x * v0);
    EXPECT_FLOAT_EQ(p.Direction.y, d.y * v0);
    EXPECT_FLOAT_EQ(p.DeltaDirection.z, (d.z * v1 - d.z * v0) / life);
    // The next number shows how far the sequence has moved. It matches the replay after 25 draws
    // only if the update used exactly 25, so an extra or missing draw at the end is caught too.
    const int next = SfxRand();
    SfxSeedRand(99);
    for (int i = 0; i < 25; ++i) SfxRnd();
    EXPECT_EQ(next, SfxRand()) << "25 draws in all, the emission's and the birth's 24";
}

TEST_F(ParticlesEmitterTest, RotationsAndDirectionsAreInverse) {
    struct Case {
        float pitch, yaw;
        Vector3_32 dir;
    };
    // The direction is (-sin yaw * cos pitch, sin pitch, cos pitch * cos yaw). Zero angles look
    // along +z, and a yaw of a quarter turn looks along -x.
    const Case cases[] = {
        {0.0f, 0.0f, {0.0f, 0.0f, 1.0f}},
        {kHalfPi, 0.0f, {0.0f, 1.0f, 0.0f}},
        {0.0f, kHalfPi, {-1.0f, 0.0f, 0.0f}},
        {-0.5f, 2.0f, {-std::sin(2.0f) * std::cos(0.5f), -std::sin(0.5f), std::cos(0.5f) * std::cos(2.0f)}},
    };
    for (const Case& c : cases) {
        Vector3_32 d;
        CParticlesEmitter::RotationToDirection(c.pitch, c.yaw, &d);
        EXPECT_NEAR(d.x, c.dir.x, 1e-6f);
        EXPECT_NEAR(d.y, c.dir.y, 1e-6f);
        EXPECT_NEAR(d.z, c.dir.z, 1e-6f);
        if (c.pitch == kHalfPi) continue; // straight up has no yaw
        float pitch, yaw;
        CParticlesEmitter::DirectionToRotation(&c.dir, &pitch, &yaw);
        EXPECT_NEAR(pitch, c.pitch, 1e-5f);
        EXPECT_NEAR(yaw, c.yaw, 1e-5f);
    }
    // Rounding may leave a direction a hair longer than a unit: no NaN pitch.
    const Vector3_32 up(0.0f, 1.0000001f, 0.0f);
    float pitch, yaw;
    // The y above is just over 1, where an arc sine has no result, so the pitch must come out as
    // that of straight up. The yaw is not checked, as this direction has none.
    CParticlesEmitter::DirectionToRotation(&up, &pitch, &yaw);
    EXPECT_NEAR(pitch, kHalfPi, 1e-6f);
}

// With no rotation set, the speed of 2 runs along z. An update moves the emitter first and
// accelerates it afterwards, so y is still 10 after the first update and 9 after the second, when
// the velocity has reached -2. The bounce turns that round and keeps 0.7 of it: 1.4.
TEST_F(ParticlesEmitterTest, AMovingEmitterAcceleratesAndBounces) {
    CParticlesEmitter e(4, 0, nullptr);
    e.SetEmitterPosition(Vector3_32(0, 10, 0), Vector3_32(1, 10, 0));
    e.SetEmitterSpeed(2.0f);
    e.SetEmitterAcceleration(0.0f, -1.0f, 0.0f);
    // Called once the speed is set and before the first update, as the motion starts from the
    // velocity prepared here.
    e.InitMovementParameters();
    e.StartMovingEmitter();
    e.Update();
    EXPECT_NEAR(e.m_vEmitterPosition[0].z, 2.0f, 1e-6f);
    EXPECT_NEAR(e.m_vEmitterPosition[1].x, 1.0f, 1e-6f);
    e.Update();
    EXPECT_NEAR(e.m_vEmitterPosition[0].y, 9.0f, 1e-6f);
    EXPECT_NEAR(e.m_vEmitterVelocity.y, -2.0f, 1e-6f);
    e.BounceEmitter();
    EXPECT_NEAR(e.m_vEmitterVelocity.y, 1.4f, 1e-6f);
}

TEST_F(ParticlesEmitterTest, AFollowerTakesItsLeadersPlaceOnlyWhenTheirShapesMatch) {
    CParticlesEmitter leader(4, 0, nullptr), follower(4, 0, nullptr);
    leader.SetEmitterPosition(Vector3_32(5, 6, 7), Vector3_32(8, 9, 10));
    follower.SetEmitterPosition(Vector3_32(1, 1, 1));
    follower.FollowEmitter(&leader);
    // A follower whose shape differs stays where it is but keeps its link, so changing the type
    // back is enough for the next update to take both of the leader's points.
    follower.SetEmitterType(PARTICLES_EMITTER_LINE);
    follower.Update();
    EXPECT_EQ(follower.GetEmitterPosition().x, 1.0f);
    follower.SetEmitterType(PARTICLES_EMITTER_POINT);
    follower.Update();
    EXPECT_EQ(follower.GetEmitterPosition().x, 5.0f);
    EXPECT_EQ(follower.m_vEmitterPosition[1].z, 10.0f);
    follower.StopFollowingEmitter();
    leader.SetEmitterPosition(Vector3_32(0, 0, 0));
    follower.Update();
    // The follower stays at the last place it took; it neither returns to its own old position nor
    // sees the leader's move to 0.
    EXPECT_EQ(follower.GetEmitterPosition().x, 5.0f);
}

TEST_F(ParticlesEmitterTest, ResetHidesEveryParticleAtOnceAndKeepsTheTuning) {
    CParticlesEmitter e(30, 0, nullptr);
    Plain(e, 6.0f, 40.0f);
    e.StartEmittingParticles();
    e.StartMovingEmitter();
    // Four updates of six births make 24 particles. That is below the pool's 30, and a life of 40
    // lets none die.
    for (int i = 0; i < 4; ++i) e.Update();
    ASSERT_EQ(e.m_fParticlesCurrentNumber, 24.0f);
    e.Reset();
    EXPECT_EQ(e.m_fParticlesCurrentNumber, 0.0f);
    EXPECT_EQ(e.m_bEmitterIsEmitting, 0);
    EXPECT_EQ(e.m_bEmitterIsMoving, 0);
    // Checks the whole pool, including the six slots that never held a particle.
    for (u32 i = 0; i < 30; ++i) {
        EXPECT_EQ(e.size(i).pad0, 0) << i;
        EXPECT_EQ(e.m_pParticlePool[i].uiLifeCounter, 0u) << i;
    }
    EXPECT_EQ(e.m_fParticlesLife, 40.0f);
    EXPECT_EQ(e.m_fParticlesEmittingRate, 6.0f);
    e.StartEmittingParticles();
    e.Update();
    EXPECT_EQ(e.m_fParticlesCurrentNumber, 6.0f) << "it emits again from an empty accumulator";
}

// The emitting flag comes first and the moving flag second, each as a 32-bit word with its low
// byte first. The stream of 8 bytes is exactly full after the write.
TEST_F(ParticlesEmitterTest, TheSnapshotIsTheEmittingAndMovingFlagsFourBytesEach) {
    CParticlesEmitter e(4, 0, nullptr), back(4, 0, nullptr);
    e.StartEmittingParticles();
    CMemoryStream s;
    ASSERT_TRUE(s.Open(MEMSTREAM_DATA, 8));
    ASSERT_TRUE(e.onWriteSnapshot(&s));
    const u8 expected[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(s.GetRawBuffer(), expected, 8), 0);
    // Writing left the position at the end, so it goes back to the start for the read.
    s.MoveTo(0);
    // The flag is set beforehand so that the read has to clear it; a reader that only switched
    // flags on would fail.
    back.StartMovingEmitter();
    ASSERT_TRUE(back.onReadSnapshot(&s));
    EXPECT_EQ(back.m_bEmitterIsEmitting, 1);
    EXPECT_EQ(back.m_bEmitterIsMoving, 0);

    // Four bytes have room for the first flag only. The reader must have both before it stores
    // either, and the writer must report that the second did not fit.
    CMemoryStream shortStream;
    ASSERT_TRUE(shortStream.Open(MEMSTREAM_DATA, 4));
    back.StartMovingEmitter();
    EXPECT_FALSE(back.onReadSnapshot(&shortStream));
    EXPECT_EQ(back.m_bEmitterIsMoving, 1) << "a short snapshot changes nothing";
    EXPECT_FALSE(back.onWriteSnapshot(&shortStream));
}

} // namespace
