// The burning props: each set's emitters (pools, materials, where they stand), pools and rates
// that scale with a line's length (an empty pool included), start and stop, the fence's moving
// bars, the large fires frozen while off-screen, and the tank flash's schedule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "RendererRig.h"
#include "SfxTestSet.h"
#include "Sfx/SfxFires.h"
#include "Sfx/SfxRand.h"
#include "tsc/SfxSet.h"

namespace {

class SfxFiresTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(0);
        SfxSeedRand(1);
        std::string error;
        m_set = kvtest::LoadTestSet(tsc::SfxSet(), error);
        ASSERT_NE(m_set, nullptr) << error;
    }
    // The frame's camera at the origin looking along +z.
    static void LookAlongZ() {
        const MAm4 identity = MAm4::CreateIdentity();
        clearFrameBuffer();
        startFrame_renderer();
        const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
        setPerFrameData_renderer(1.04719758f, &identity, one, one, one);
    }
    const Material* Mat(unsigned m) const { return materialFromTsc(m_set, m); }
    static const Material* MaterialOf(const CParticlesEmitter* e) { return e->rendererModel_m->buffer[0].material.get(); }
    static void ExpectAt(const Vector3_32& got, float x, float y, float z, const char* what) {
        EXPECT_NEAR(got.x, x, 1e-5f) << what;
        EXPECT_NEAR(got.y, y, 1e-5f) << what;
        EXPECT_NEAR(got.z, z, 1e-5f) << what;
    }

    SCompiledTsdHeader* m_set = nullptr;
};

// Pools and materials: fire 4, sparks 2, smoke 0; the flash's fires 1.
TEST_F(SfxFiresTest, EachSetHasItsPoolsAndMaterials) {
    const Vector3_32 o(0, 0, 0), x(4, 0, 0), z(0, 0, 3), xz(4, 0, 3);
    CSfxDrainFire drain(m_set, o);
    CSfxHoopFire hoop(m_set, o, 0.5f);
    CSfxPetrolStationFire station(m_set, o, x, xz, z, o, x, o, z);
    CSfxTankFire tank(m_set);
    const Vector3_32 a[7] = {o, o, o, o, o, o, o}, b[7] = {x, x, x, x, x, x, x};
    CSfxFenceFire fence(m_set, a, b);
    const struct {
        const char* what;
        const CParticlesEmitter* e;
        unsigned pool, material;
        float rate, rateVar;
    } cases[] = {
        {"drain fire", drain.m_Fire, 100, 4, 5, 1},          {"drain sparks", drain.m_Sparks, 30, 2, 1, 0.5f},
        {"drain smoke", drain.m_Smoke, 25, 0, 0.4f, 0.1f},    {"hoop fire", hoop.m_Fire, 600, 4, 30, 1},
        {"hoop sparks", hoop.m_Sparks, 45, 2, 1.5f, 0.5f},    {"hoop smoke", hoop.m_Smoke, 300, 0, 4.8f, 0.1f},
        {"fence fire", fence.m_Fire[6], 40, 4, 4, 0.5f},      {"fence smoke", fence.m_Smoke[6], 20, 0, 0.5f, 0.1f},
        {"building fire", station.m_BuildingFire[3], 200, 4, 4, 2},
        {"building sparks", station.m_BuildingSparks[3], 60, 2, 2, 1},
        {"building smoke", station.m_BuildingSmoke[3], 100, 0, 1, 0.6f},
        {"pump fire", station.m_PumpFire[1], 150, 4, 3, 1.5f}, {"pump sparks", station.m_PumpSparks[1], 45, 2, 1.5f, 0.75f},
        {"pump smoke", station.m_PumpSmoke[1], 75, 0, 0.75f, 0.45f},
        {"flash 1", tank.m_Fire1, 20, 1, 20, 5},              {"flash 2", tank.m_Fire2, 200, 1, 20, 5},
        {"flash smoke", tank.m_Smoke, 60, 0, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.e->numParticles(), c.pool);
        EXPECT_EQ(MaterialOf(c.e), Mat(c.material));
        EXPECT_FLOAT_EQ(c.e->m_fParticlesEmittingRate, c.rate);
        EXPECT_FLOAT_EQ(c.e->m_fParticlesEmittingRateVariation, c.rateVar);
    }
    EXPECT_EQ(hoop.m_Fire->m_EmitterType, PARTICLES_EMITTER_CIRCLE);
    EXPECT_EQ(hoop.m_Smoke->m_fEmitterDiameter, 3.0f);
    EXPECT_EQ(hoop.m_Sparks->m_fEmitterOrientation, 0.5f);
    EXPECT_EQ(station.m_PumpFire[0]->m_fEmitterPositionVariationX, 0.7f);
}

// A line of length L: pools 16 L, 2.5 L and 8 L whole particles, fire 0.3 L +- 0.15 L a frame,
// sparks and smoke 0.075 L +- 0.0375 L. Shorter than 1/16 the fire has no pool and still runs.
TEST_F(SfxFiresTest, ALinesPoolsAndRatesScaleWithItsLength) {
    const struct {
        float length;
        unsigned fire, sparks, smoke;
    } cases[] = {{10, 160, 25, 80}, {1, 16, 2, 8}, {0.5f, 8, 1, 4}, {0.05f, 0, 0, 0}};
    LookAlongZ(); // the lines stand 3 ahead: in view
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CSfxFireLine line(m_set, Vector3_32(0, 0, 3), Vector3_32(0, 0, 3 + c.length));
        EXPECT_EQ(line.m_Fire->numParticles(), c.fire);
        EXPECT_EQ(line.m_Sparks->numParticles(), c.sparks);
        EXPECT_EQ(line.m_Smoke->numParticles(), c.smoke);
        EXPECT_NEAR(line.m_Fire->m_fParticlesEmittingRate, 0.3f * c.length, 1e-5f);
        EXPECT_NEAR(line.m_Fire->m_fParticlesEmittingRateVariation, 0.15f * c.length, 1e-5f);
        EXPECT_NEAR(line.m_Smoke->m_fParticlesEmittingRate, 0.075f * c.length, 1e-5f);
        EXPECT_NEAR(line.m_Sparks->m_fParticlesEmittingRateVariation, 0.0375f * c.length, 1e-5f);
        line.StartEmittingFire();
        for (int i = 0; i < 40; ++i) line.Update();
        EXPECT_LE(line.m_Fire->m_fParticlesCurrentNumber, static_cast<float>(c.fire));
        if (c.fire == 0) {
            EXPECT_EQ(line.m_Fire->m_fParticlesCurrentNumber, 0.0f);
            const s32 queued = addedInstances;
            line.Render();
            EXPECT_EQ(addedInstances - queued, 3) << "its three (empty) models are still queued";
        } else {
            EXPECT_GT(line.m_Fire->m_fParticlesCurrentNumber, 0.0f);
        }
    }
}

// Line sets: fire 0.8 below the points, sparks on them, smoke 0.4 above; the shed's fourth side
// runs from the fourth corner back to the first; the drain's smoke 0.4 above its point.
TEST_F(SfxFiresTest, EachSetStandsOnItsPoints) {
    const Vector3_32 c1(0, 1, 0), c2(6, 1, 0), c3(6, 1, 4), c4(0, 1, 4);
    CSfxShedFire shed(m_set, c1, c2, c3, c4);
    ExpectAt(shed.m_Fire[3]->m_vEmitterPosition[0], 0, 0.2f, 4, "side 4 fire from c4");
    ExpectAt(shed.m_Fire[3]->m_vEmitterPosition[1], 0, 0.2f, 0, "side 4 fire to c1");
    ExpectAt(shed.m_Sparks[3]->m_vEmitterPosition[0], 0, 1, 4, "side 4 sparks");
    ExpectAt(shed.m_Smoke[3]->m_vEmitterPosition[1], 0, 1.4f, 0, "side 4 smoke");
    ExpectAt(shed.m_Sparks[1]->m_vEmitterPosition[0], 6, 1, 0, "side 2 from c2");
    ExpectAt(shed.m_Sparks[1]->m_vEmitterPosition[1], 6, 1, 4, "side 2 to c3");
    // Sides of 6 and 4: their own pools.
    EXPECT_EQ(shed.m_Fire[0]->numParticles(), 96u);
    EXPECT_EQ(shed.m_Fire[1]->numParticles(), 64u);
    EXPECT_EQ(shed.m_Smoke[3]->m_EmitterType, PARTICLES_EMITTER_LINE);

    CSfxPetrolStationFire station(m_set, c1, c2, c3, c4, Vector3_32(1, 0, 1), Vector3_32(2, 0, 1), Vector3_32(3, 0, 2),
                                  Vector3_32(3, 0, 3));
    ExpectAt(station.m_BuildingFire[3]->m_vEmitterPosition[0], 0, 0.2f, 4, "building side 4");
    ExpectAt(station.m_PumpSparks[0]->m_vEmitterPosition[1], 2, 0, 1, "pump 1 end");
    ExpectAt(station.m_PumpSmoke[1]->m_vEmitterPosition[0], 3, 0.4f, 2, "pump 2 smoke");

    CSfxDrainFire drain(m_set, Vector3_32(5, 6, 7));
    ExpectAt(drain.m_Fire->GetEmitterPosition(), 5, 6, 7, "drain fire");
    ExpectAt(drain.m_Smoke->GetEmitterPosition(), 5, 6.4f, 7, "drain smoke");
}

// A stop lets the live particles age and die; Reset kills them at once.
TEST_F(SfxFiresTest, StartingAndStoppingSwitchEveryEmitter) {
    CSfxDrainFire drain(m_set, Vector3_32(0, 0, 10));
    const CParticlesEmitter* all[3] = {drain.m_Fire, drain.m_Sparks, drain.m_Smoke};
    drain.StartEmittingFire();
    for (const CParticlesEmitter* e : all) EXPECT_EQ(e->m_bEmitterIsEmitting, 1);
    for (int i = 0; i < 10; ++i) drain.Update();
    EXPECT_GT(drain.m_Fire->m_fParticlesCurrentNumber, 30.0f);
    drain.StopEmittingFire();
    for (const CParticlesEmitter* e : all) EXPECT_EQ(e->m_bEmitterIsEmitting, 0);
    const float live = drain.m_Fire->m_fParticlesCurrentNumber;
    drain.Update();
    EXPECT_GT(drain.m_Fire->m_fParticlesCurrentNumber, 0.0f);
    EXPECT_LE(drain.m_Fire->m_fParticlesCurrentNumber, live);
    for (int i = 0; i < 25; ++i) drain.Update();
    EXPECT_EQ(drain.m_Fire->m_fParticlesCurrentNumber, 0.0f) << "the flames live 20 +- 1 updates";
    EXPECT_GT(drain.m_Smoke->m_fParticlesCurrentNumber, 0.0f) << "the smoke 60 +- 10";
    drain.Reset();
    EXPECT_EQ(drain.m_Smoke->m_fParticlesCurrentNumber, 0.0f);

    const Vector3_32 o(0, 0, 5), x(4, 0, 5);
    const Vector3_32 a[7] = {o, o, o, o, o, o, o}, b[7] = {x, x, x, x, x, x, x};
    CSfxFenceFire fence(m_set, a, b);
    fence.StartEmittingFire();
    EXPECT_EQ(fence.m_Fire[0]->m_bEmitterIsEmitting, 1);
    EXPECT_EQ(fence.m_Smoke[6]->m_bEmitterIsEmitting, 1);
    fence.StopEmittingFire();
    EXPECT_EQ(fence.m_Smoke[6]->m_bEmitterIsEmitting, 0);
}

// The bars move: each update first places every segment, flames on the bar and smoke 0.2 above,
// then updates it, so this update's flames are born on the new bars.
TEST_F(SfxFiresTest, TheFenceFollowsItsBarsBeforeEachUpdate) {
    Vector3_32 a[7], b[7];
    for (int k = 0; k < 7; ++k) {
        a[k] = Vector3_32(static_cast<float>(k), 0, 0);
        b[k] = Vector3_32(static_cast<float>(k), 1, 0);
    }
    CSfxFenceFire fence(m_set, a, b);
    fence.StartEmittingFire();
    for (int k = 0; k < 7; ++k) {
        a[k].z = b[k].z = 20.0f;
    }
    fence.Update(a, b);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        ExpectAt(fence.m_Fire[k]->m_vEmitterPosition[1], static_cast<float>(k), 1, 20, "fire");
        ExpectAt(fence.m_Smoke[k]->m_vEmitterPosition[0], static_cast<float>(k), 0.2f, 20, "smoke");
        ASSERT_GT(fence.m_Fire[k]->m_fParticlesCurrentNumber, 0.0f);
        // Every flame born this update stands near the new bar (jitter 0.02).
        for (u32 i = 0; i < fence.m_Fire[k]->numParticles(); ++i)
            if (fence.m_Fire[k]->m_pParticlePool[i].uiLifeCounter) {
                EXPECT_NEAR(fence.m_Fire[k]->position(i).z, 20.0f, 0.021f);
            }
    }
}

// The fire line, shed and petrol station ask whether their sphere is in view: out of it they
// neither age nor draw, and go on where they stopped when seen again.
TEST_F(SfxFiresTest, LargeFiresOutOfViewAreFrozen) {
    LookAlongZ();
    CSfxFireLine ahead(m_set, Vector3_32(-1, 0, 20), Vector3_32(1, 0, 20));
    CSfxFireLine behind(m_set, Vector3_32(-1, 0, -20), Vector3_32(1, 0, -20));
    CSfxShedFire shed(m_set, Vector3_32(-1, 0, -20), Vector3_32(1, 0, -20), Vector3_32(1, 0, -22), Vector3_32(-1, 0, -22));
    CSfxPetrolStationFire station(m_set, Vector3_32(-1, 0, -20), Vector3_32(1, 0, -20), Vector3_32(1, 0, -22),
                                  Vector3_32(-1, 0, -22), Vector3_32(0, 0, -21), Vector3_32(0.5f, 0, -21),
                                  Vector3_32(0, 0, -21.5f), Vector3_32(0.5f, 0, -21.5f));
    EXPECT_FALSE(ahead.IsCulled());
    EXPECT_TRUE(behind.IsCulled());
    EXPECT_TRUE(shed.IsCulled());
    EXPECT_TRUE(station.IsCulled());
    ahead.StartEmittingFire();
    behind.StartEmittingFire();
    shed.StartEmittingFire();
    station.StartEmittingFire();
    for (int i = 0; i < 5; ++i) {
        ahead.Update();
        behind.Update();
        shed.Update();
        station.Update();
    }
    EXPECT_GT(ahead.m_Fire->m_fParticlesCurrentNumber, 0.0f);
    EXPECT_EQ(behind.m_Fire->m_fParticlesCurrentNumber, 0.0f);
    EXPECT_EQ(shed.m_Fire[2]->m_fParticlesCurrentNumber, 0.0f);
    EXPECT_EQ(station.m_PumpFire[1]->m_fParticlesCurrentNumber, 0.0f);
    const s32 queued = addedInstances;
    ahead.Render();
    EXPECT_EQ(addedInstances - queued, 3);
    behind.Render();
    shed.Render();
    station.Render();
    EXPECT_EQ(addedInstances - queued, 3) << "nothing of the fires out of view";
}

// The flash emits on its first 10 updates after Booom and takes a new Booom from its 101st; the
// second fire and the smoke are pushed along the gun. After Reset it starts an update later.
TEST_F(SfxFiresTest, TheTankFlashFiresTenUpdatesAndIsReadyAfterAHundred) {
    CSfxTankFire tank(m_set);
    tank.Booom(Vector3_32(1, 2, 3), Vector3_32(0, 0, 1));
    EXPECT_FLOAT_EQ(tank.m_Fire2->m_vParticlesAcceleration.z, 0.01f);
    EXPECT_FLOAT_EQ(tank.m_Smoke->m_vParticlesAcceleration.z, 0.000833333f);
    ExpectAt(tank.m_Smoke->GetEmitterPosition(), 1, 2, 3, "smoke");
    for (int n = 1; n <= 101; ++n) {
        SCOPED_TRACE(n);
        tank.Update();
        EXPECT_EQ(tank.m_Fire1->m_bEmitterIsEmitting, n <= 10 ? 1 : 0);
        EXPECT_EQ(tank.m_Smoke->m_bEmitterIsEmitting, n <= 10 ? 1 : 0);
        if (n == 50) {
            tank.Booom(Vector3_32(9, 9, 9), Vector3_32(1, 0, 0));
            ExpectAt(tank.m_Fire1->GetEmitterPosition(), 1, 2, 3, "a Booom while firing is ignored");
        }
        EXPECT_EQ(tank.m_bExploding != 0, n <= 100);
    }
    tank.Booom(Vector3_32(9, 9, 9), Vector3_32(1, 0, 0));
    ExpectAt(tank.m_Fire1->GetEmitterPosition(), 9, 9, 9, "ready again");
    tank.Update();
    EXPECT_EQ(tank.m_Fire1->m_bEmitterIsEmitting, 1);
    tank.Reset();
    EXPECT_EQ(tank.m_Fire1->m_fParticlesCurrentNumber, 0.0f);
    tank.Booom(Vector3_32(0, 0, 0), Vector3_32(0, 1, 0));
    tank.Update();
    EXPECT_EQ(tank.m_Fire1->m_bEmitterIsEmitting, 0);
    tank.Update();
    EXPECT_EQ(tank.m_Fire1->m_bEmitterIsEmitting, 1);
    // Drawn whether firing or not.
    tank.Reset();
    const s32 queued = addedInstances;
    LookAlongZ();
    tank.Render();
    EXPECT_EQ(addedInstances - queued, 3);
}

} // namespace
