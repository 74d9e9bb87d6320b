// The continuous effects the cars own: wheel spray (dust, mud, grass; snow), tyre smoke, engine
// and exhaust smoke. Their emitters come from their tables with the particle set's materials;
// the owners' settings aim, speed and fade them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "RendererRig.h"
#include "SfxTestSet.h"
#include "Sfx/SfxCarSmoke.h"
#include "Sfx/SfxRand.h"
#include "Sfx/SfxWheelSpray.h"
#include "tsc/SfxSet.h"

namespace {

constexpr float kDeg = 0.017453292f;

class SfxEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(0);
        std::string error;
        m_set = kvtest::LoadTestSet(tsc::SfxSet(), error);
        ASSERT_NE(m_set, nullptr) << error;
        SfxSeedRand(1);
    }
    static void Run(CParticlesEmitter* e, int updates) {
        for (int i = 0; i < updates; ++i) e->Update();
    }
    // The alpha written for every live particle.
    static std::vector<int> Alphas(const CParticlesEmitter* e) {
        std::vector<int> a;
        for (u32 i = 0; i < e->numParticles(); ++i)
            if (e->m_pParticlePool[i].uiLifeCounter > 2) a.push_back(e->rgba(i).a);
        return a;
    }
    SCompiledTsdHeader* m_set = nullptr;
};

// Every material an effect names is in the particle set, its picture white (so the particle's
// colour shows as it is) with its shape in the alpha: solid or glowing at the middle, clear at
// the corners, where a sprite's square would otherwise show. The sun's flare is the quadrant of
// a ring whose centre is the first texel: its alpha depends only on the distance from there,
// brightest on the ring, clear at the three other corners.
TEST_F(SfxEffectsTest, TheParticleSetHasEightWhitePicturesShapedByTheirAlpha) {
    for (uint32_t m = 0; m < tsc::kSfxMaterials; ++m) {
        EXPECT_NE(materialFromTsc(m_set, m), nullptr) << m;
        const tsc::Image img = tsc::SfxPicture(static_cast<tsc::SfxMaterial>(m));
        const uint32_t size = m == tsc::kSfxFlare ? 128u : 64u, last = size - 1;
        ASSERT_EQ(img.width, size);
        ASSERT_EQ(img.height, size);
        uint32_t brightest = 0;
        for (uint32_t p : img.pixels) {
            EXPECT_EQ(p & 0xFFFFFFu, 0x808080u) << m;
            EXPECT_LE(p >> 24, 0x80u) << m;
            brightest = std::max(brightest, p >> 24);
        }
        EXPECT_GE(brightest, 0x40u) << m << ": something shows";
        for (uint32_t corner : {img.At(last, 0), img.At(0, last), img.At(last, last)}) EXPECT_EQ(corner >> 24, 0u) << m;
        if (m != tsc::kSfxFlare) { EXPECT_EQ(img.At(0, 0) >> 24, 0u) << m; }
    }
    const tsc::Image flare = tsc::SfxPicture(tsc::kSfxFlare);
    const uint32_t ring = uint32_t(std::lround(tsc::kSfxFlareRing * 127));
    // Along both edges from the centre and along the diagonal, the ring is where its radius says.
    for (auto [dx, dy] : {std::pair{1.0, 0.0}, {0.0, 1.0}, {0.7071, 0.7071}}) {
        uint32_t at = 0, best = 0;
        for (uint32_t d = 0; d < 128; ++d) {
            const uint32_t x = uint32_t(std::lround(d * dx)), y = uint32_t(std::lround(d * dy));
            if (x > 127 || y > 127) break;
            const uint32_t a = flare.At(x, y) >> 24;
            if (a > best) best = a, at = d;
        }
        EXPECT_NEAR(double(at), double(ring), 3.0) << dx << ", " << dy;
        EXPECT_EQ(best, 0x80u);
    }
    EXPECT_EQ(materialFromTsc(m_set, tsc::kSfxMaterials), nullptr);
}

TEST_F(SfxEffectsTest, EachEmitterHasItsPoolMaterialAndAimFromItsTable) {
    CSfxDust dust(m_set);
    CSfxSnow snow(m_set);
    CSfxSmoke smoke(m_set);
    CSfxEngineSmoke engine(m_set);
    CSfxExhaustSmoke exhaust(m_set);
    const struct Row {
        const char* what;
        const CParticlesEmitter* e;
        u32 count, material;
        float pitchDeg, pitchVarDeg, rate, life, startAlpha;
    } rows[] = {
        {"dust", dust.m_Dust, 20, 0, 90, 30, 0.24f, 80, 70},
        {"mud", dust.m_Mud, 64, 0, 0, 15, 0.8f, 80, 70},
        {"grass", dust.m_Grass, 100, 3, 20, 15, 10, 40, 240},
        {"caterpillar snow", snow.m_Caterpillar, 200, 3, 90, 40, 5, 40, 200},
        {"near snow puff", snow.m_Smoke1, 40, 0, 90, 30, 1, 40, 110},
        {"kicked snow", snow.m_Smoke2, 100, 0, 0, 15, 1, 100, 70},
        {"tyre smoke", smoke.m_Wheel, 64, 0, 90, 30, 1, 60, 0},
        {"white engine smoke", engine.m_WhiteSmoke, 100, 0, 90, 30, 0.3f, 50, 20},
        {"black engine smoke", engine.m_BlackSmoke, 60, 0, 90, 15, 2, 30, 20},
        {"engine fire", engine.m_Fire, 100, 4, 90, 30, 5, 20, 20},
        {"exhaust", exhaust.m_Smoke, 60, 0, 0, 10, 0.5f, 30, 15},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.e, nullptr) << r.what;
        EXPECT_EQ(r.e->numParticles(), r.count) << r.what;
        EXPECT_EQ(r.e->rendererModel_m->buffer[0].material.get(), materialFromTsc(m_set, r.material)) << r.what;
        EXPECT_FLOAT_EQ(r.e->m_fParticlesPitch, r.pitchDeg * kDeg) << r.what;
        EXPECT_FLOAT_EQ(r.e->m_fParticlesPitchVariation, r.pitchVarDeg * kDeg) << r.what;
        EXPECT_EQ(r.e->m_fParticlesEmittingRate, r.rate) << r.what;
        EXPECT_EQ(r.e->m_fParticlesLife, r.life) << r.what;
        EXPECT_EQ(r.e->m_fParticlesStartColorA, r.startAlpha) << r.what;
        EXPECT_EQ(r.e->m_UV.u1, 1024) << r.what;
        EXPECT_EQ(r.e->m_bEmitterIsEmitting, 0) << r.what << " starts idle";
    }
}

// Mud flies at the spin's own speed; grass never slower than 2 and ever less of it the faster
// the wheel spins, none from 10.
TEST_F(SfxEffectsTest, MudAndGrassTakeTheirSpeedsAndRateFromTheSpin) {
    const struct Case {
        float speed, mudStart, mudVar, grassStart, grassRate;
    } cases[] = {
        {0.5f, 0.025f, 0.0175f, 0.1f, 12.0f},
        {4.0f, 0.2f, 0.14f, 0.2f, 9.0f},
        {10.0f, 0.5f, 0.35f, 0.5f, 0.0f},
        {12.0f, 0.6f, 0.42f, 0.6f, -3.0f},
    };
    for (const Case& c : cases) {
        CSfxDust dust(m_set);
        dust.SetMudDirection(Vector3_32(0.0f, 0.0f, -1.0f), c.speed);
        EXPECT_FLOAT_EQ(dust.m_Mud->m_fParticlesStartSpeed, c.mudStart) << c.speed;
        EXPECT_FLOAT_EQ(dust.m_Mud->m_fParticlesStartSpeedVariation, c.mudVar) << c.speed;
        EXPECT_EQ(dust.m_Mud->m_fParticlesEndSpeed, 0.0f);
        EXPECT_FLOAT_EQ(dust.m_Grass->m_fParticlesStartSpeed, c.grassStart) << c.speed;
        EXPECT_FLOAT_EQ(dust.m_Grass->m_fParticlesEmittingRate, c.grassRate) << c.speed;
        EXPECT_NEAR(std::fabs(dust.m_Grass->m_fParticlesYaw), 3.14159265f, 1e-6f) << "thrown backwards";
        EXPECT_FLOAT_EQ(dust.m_Grass->m_fParticlesPitch, 20.0f * kDeg) << "grass keeps its own pitch";
        dust.StartEmittingGrass();
        for (int i = 0; i < 40; ++i) dust.Update();
        EXPECT_EQ(dust.m_Grass->m_fParticlesCurrentNumber > 0.0f, c.grassRate > 1.0f) << c.speed;
    }
}

TEST_F(SfxEffectsTest, TyreSmokeShowsOnlyOnceTheWheelGivesItAnAlpha) {
    CSfxSmoke smoke(m_set);
    smoke.SetWheelPosition(Vector3_32(1, 0, 1));
    smoke.StartEmittingSmoke();
    for (int i = 0; i < 30; ++i) smoke.Update();
    ASSERT_GT(smoke.m_Wheel->m_fParticlesCurrentNumber, 5.0f);
    for (int a : Alphas(smoke.m_Wheel)) EXPECT_EQ(a, 0);
    smoke.m_Wheel->Reset();
    smoke.SetAlpha(12.0f);
    smoke.StartEmittingSmoke();
    for (int i = 0; i < 30; ++i) smoke.Update();
    const std::vector<int> alphas = Alphas(smoke.m_Wheel);
    ASSERT_FALSE(alphas.empty());
    for (int a : alphas) {
        EXPECT_GT(a, 0);
        EXPECT_LE(a, 12);
    }
}

TEST_F(SfxEffectsTest, AlphaRatiosScaleTheStartAlphaOfNewSmoke) {
    CSfxEngineSmoke engine(m_set);
    CSfxExhaustSmoke exhaust(m_set);
    engine.SetAlphaRatio(0.5f);
    exhaust.SetAlphaRatio(0.5f);
    engine.StartEmittingSmoke();
    exhaust.StartEmittingSmoke();
    EXPECT_EQ(engine.m_WhiteSmoke->m_fParticlesStartColorA, 10.0f);
    EXPECT_EQ(exhaust.m_Smoke->m_fParticlesStartColorA, 7.5f);
    // A particle born in an update shows its start alpha in that update.
    auto newborn = [](const CParticlesEmitter* e) {
        for (u32 i = 0; i < e->numParticles(); ++i)
            if (e->m_pParticlePool[i].uiLifeCounter > 2 && e->m_pParticlePool[i].CurrentColorA == e->m_fParticlesStartColorA)
                return int(i);
        return -1;
    };
    int w = -1, x = -1;
    for (int i = 0; i < 100 && (w < 0 || x < 0); ++i) {
        engine.Update();
        exhaust.Update();
        if (w < 0) w = newborn(engine.m_WhiteSmoke);
        if (x < 0) x = newborn(exhaust.m_Smoke);
    }
    ASSERT_GE(w, 0);
    ASSERT_GE(x, 0);
    EXPECT_EQ(engine.m_WhiteSmoke->rgba(u32(w)).a, 10);
    EXPECT_EQ(exhaust.m_Smoke->rgba(u32(x)).a, 7) << "7.5 is written as 7";
}

TEST_F(SfxEffectsTest, EngineFireBurnsBelowTheSmokeAndRisesWhileItsLaunchSlows) {
    CSfxEngineSmoke engine(m_set);
    engine.SetPosition(Vector3_32(3.0f, 2.0f, 1.0f));
    EXPECT_EQ(engine.m_WhiteSmoke->GetEmitterPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(engine.m_Fire->GetEmitterPosition().y, 1.7f);
    engine.StartEmittingFire();
    EXPECT_EQ(engine.m_BlackSmoke->m_bEmitterIsEmitting, 1) << "black smoke goes with the fire";
    engine.Update();
    engine.StopEmittingFire();
    const CParticlesEmitter* f = engine.m_Fire;
    std::vector<std::pair<u32, float>> born;
    for (u32 i = 0; i < f->numParticles(); ++i)
        if (f->m_pParticlePool[i].uiLifeCounter) born.push_back({i, f->position(i).y});
    ASSERT_FALSE(born.empty());
    for (int k = 0; k < 15; ++k) engine.Update();
    for (const auto& [i, y] : born) {
        EXPECT_GT(f->position(i).y, y) << "rises";
        EXPECT_LT(f->m_pParticlePool[i].DeltaDirection.y, 0.0f) << "its own launch slows";
    }
}

// One draw per update picks the texture's mirror image for the effect's particles of that update.
TEST_F(SfxEffectsTest, TheMirrorImageIsPickedByOneDrawPerUpdate) {
    const Pps2BatchFormat::Uv rects[4] = {{0, 0, 1024, 1024}, {1024, 0, 0, 1024}, {1024, 1024, 0, 0}, {0, 1024, 1024, 0}};
    bool seen[4] = {};
    for (unsigned seed = 1; seed < 40; ++seed) {
        SfxSeedRand(seed);
        const int k = int(2.0f * SfxRnd() + 2.0f);
        SfxSeedRand(seed);
        CSfxExhaustSmoke exhaust(m_set);
        exhaust.Update();
        const Pps2BatchFormat::Uv& uv = exhaust.m_Smoke->m_UV;
        EXPECT_EQ(uv.u0, rects[k].u0) << seed;
        EXPECT_EQ(uv.v0, rects[k].v0) << seed;
        EXPECT_EQ(uv.u1, rects[k].u1) << seed;
        EXPECT_EQ(uv.v1, rects[k].v1) << seed;
        seen[k] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

TEST_F(SfxEffectsTest, EngineFireKeepsItsRectangleWhileTheSmokeIsMirrored) {
    CSfxEngineSmoke engine(m_set);
    for (int i = 0; i < 20; ++i) {
        engine.Update();
        EXPECT_EQ(engine.m_Fire->m_UV.u0, 0);
        EXPECT_EQ(engine.m_Fire->m_UV.u1, 1024);
        EXPECT_EQ(engine.m_WhiteSmoke->m_UV.u0, engine.m_BlackSmoke->m_UV.u0);
    }
}

} // namespace
