// The smoke trails: the rocket's line laid from the rocket back to its last position (none after
// a start), its random texture turn, and the 8-byte replay record both effects keep.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Renderer/FrontEnd.h"
#include "RendererRig.h"
#include "SfxTestSet.h"
#include "Sfx/SfxRand.h"
#include "Sfx/SfxSmokeTrails.h"
#include "Sfx/SfxTuning.h"
#include "System/MemoryStream.h"
#include "tsc/SfxSet.h"

namespace {

class SfxSmokeTrailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(0);
        SfxSeedRand(1);
        std::string error;
        m_set = kvtest::LoadTestSet(tsc::SfxSet(), error);
        ASSERT_NE(m_set, nullptr) << error;
    }
    static void ExpectLine(const CParticlesEmitter* e, Vector3_32 a, Vector3_32 b) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(e->m_vEmitterPosition[0].element[i], a.element[i]) << i;
            EXPECT_EQ(e->m_vEmitterPosition[1].element[i], b.element[i]) << i;
        }
    }
    SCompiledTsdHeader* m_set = nullptr;
};

// The prop's order: the position, then the start; the next position gives a line of no length
// there, and each later one the stretch flown since the last.
TEST_F(SfxSmokeTrailsTest, TheRocketsLineSpansItsLastFrameOfFlight) {
    CSfxRocketSmokeTrail trail(m_set);
    EXPECT_EQ(trail.m_Smoke->m_EmitterType, PARTICLES_EMITTER_LINE);
    EXPECT_EQ(trail.m_Smoke->numParticles(), 200u);
    const Vector3_32 p0(0, 1, 0), p1(0, 2, 1), p2(0, 4, 3), p3(5, 5, 5);
    trail.SetRocketPosition(p0);
    trail.StartEmittingSmoke();
    EXPECT_EQ(trail.m_Smoke->m_bEmitterIsEmitting, 1);
    trail.SetRocketPosition(p1);
    ExpectLine(trail.m_Smoke, p1, p1);
    trail.Update();
    trail.SetRocketPosition(p2);
    ExpectLine(trail.m_Smoke, p2, p1);
    trail.Update();
    // The trail does not move its particles: each stands where it was born, at p1 or on the
    // stretch from p2 back to p1 (y 2 to 4 as z goes 1 to 3).
    int live = 0;
    for (u32 i = 0; i < trail.m_Smoke->numParticles(); ++i) {
        if (!trail.m_Smoke->m_pParticlePool[i].uiLifeCounter) continue;
        const Vector3_32 at = trail.m_Smoke->position(i);
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_NEAR(at.y - at.z, 1.0f, 1e-5f);
        EXPECT_GE(at.y, 2.0f);
        EXPECT_LE(at.y, 4.0f);
        ++live;
    }
    EXPECT_GE(live, 38) << "20 +- 1 a frame";
    trail.StopEmittingSmoke();
    EXPECT_EQ(trail.m_Smoke->m_bEmitterIsEmitting, 0);
    // A start forgets the last position.
    trail.StartEmittingSmoke();
    trail.SetRocketPosition(p3);
    ExpectLine(trail.m_Smoke, p3, p3);
}

// Each update turns the rocket trail's texture at random, both ways for k = 2; the chimney's
// never turns.
TEST_F(SfxSmokeTrailsTest, TheRocketTrailsTextureTurnsEveryWay) {
    CSfxRocketSmokeTrail trail(m_set);
    CSfxChimneySmoke chimney(m_set, Vector3_32(1, 2, 3));
    chimney.StartEmittingFire();
    bool seen[4] = {};
    for (int n = 0; n < 60; ++n) {
        trail.Update();
        chimney.Update();
        const Pps2BatchFormat::Uv uv = trail.m_Smoke->m_UV;
        const int k = uv.u0 == 0 ? (uv.v0 == 0 ? 0 : 3) : (uv.v0 == 0 ? 1 : 2);
        seen[k] = true;
        EXPECT_EQ(uv.u1, 1024 - uv.u0);
        EXPECT_EQ(uv.v1, 1024 - uv.v0);
        const Pps2BatchFormat::Uv c = chimney.m_Smoke->m_UV;
        ASSERT_TRUE(c.u0 == 0 && c.v0 == 0 && c.u1 == 1024 && c.v1 == 1024);
    }
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(seen[k]) << k;
    EXPECT_GT(chimney.m_Smoke->m_fParticlesCurrentNumber, 0.0f);
}

// The record is the emitter's emitting and moving flags, 4 bytes each: written while on and read
// back after a stop, it switches the smoke on again (live particles are not kept). Both answer 1
// whatever the stream does.
TEST_F(SfxSmokeTrailsTest, TheReplayRecordIsTheEmittersTwoFlags) {
    CSfxChimneySmoke chimney(m_set, Vector3_32(0, 0, 0));
    CSfxRocketSmokeTrail trail(m_set);
    chimney.StartEmittingFire();
    trail.m_Smoke->StartMovingEmitter();
    for (int i = 0; i < 10; ++i) chimney.Update();
    unsigned char bytes[16] = {};
    CMemoryStream out;
    ASSERT_TRUE(out.Open(bytes, sizeof bytes));
    EXPECT_TRUE(chimney.onWriteSnapshot(&out));
    EXPECT_TRUE(trail.onWriteSnapshot(&out));
    const unsigned char want[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, want, sizeof want), 0);

    chimney.StopEmittingFire();
    chimney.Reset();
    trail.m_Smoke->StopMovingEmitter();
    CMemoryStream in;
    ASSERT_TRUE(in.Open(bytes, sizeof bytes));
    EXPECT_TRUE(chimney.onReadSnapshot(&in));
    EXPECT_TRUE(trail.onReadSnapshot(&in));
    EXPECT_EQ(chimney.m_Smoke->m_bEmitterIsEmitting, 1);
    EXPECT_EQ(chimney.m_Smoke->m_fParticlesCurrentNumber, 0.0f);
    EXPECT_EQ(trail.m_Smoke->m_bEmitterIsMoving, 1);
    EXPECT_EQ(trail.m_Smoke->m_bEmitterIsEmitting, 0);

    // A stream that runs short changes nothing and still answers 1.
    CMemoryStream shortIn;
    ASSERT_TRUE(shortIn.Open(bytes, 5));
    chimney.StopEmittingFire();
    EXPECT_TRUE(chimney.onReadSnapshot(&shortIn));
    EXPECT_EQ(chimney.m_Smoke->m_bEmitterIsEmitting, 0);
    EXPECT_TRUE(chimney.onReadSnapshot(nullptr));

    // A trail whose emitter a full heap left unmade still writes and reads its 8 bytes (as "off"),
    // so that a record after it is read where it was written.
    SfxDeleteEmitter(trail.m_Smoke);
    unsigned char record[16];
    std::memset(record, 0xEE, sizeof record);
    CMemoryStream write;
    ASSERT_TRUE(write.Open(record, sizeof record));
    chimney.StartEmittingFire();
    EXPECT_TRUE(trail.onWriteSnapshot(&write));
    EXPECT_TRUE(chimney.onWriteSnapshot(&write));
    const unsigned char wantRecord[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(record, wantRecord, sizeof wantRecord), 0);
    chimney.StopEmittingFire();
    CMemoryStream read;
    ASSERT_TRUE(read.Open(record, sizeof record));
    EXPECT_TRUE(trail.onReadSnapshot(&read));
    EXPECT_TRUE(chimney.onReadSnapshot(&read));
    EXPECT_EQ(chimney.m_Smoke->m_bEmitterIsEmitting, 1);
}

// An idle effect still queues its (empty) particle model.
TEST_F(SfxSmokeTrailsTest, IdleTrailsAreStillDrawn) {
    CSfxChimneySmoke chimney(m_set, Vector3_32(0, 0, 0));
    CSfxRocketSmokeTrail trail(m_set);
    const s32 queued = addedInstances;
    chimney.Render();
    trail.Render();
    EXPECT_EQ(addedInstances - queued, 2);
}

} // namespace
