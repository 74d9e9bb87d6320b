// The explosion: its 41 emitters, the tuning of each size, and the timeline of a blast (trail
// launch, fire puffs lighting in pairs, debris bursts, smoke, the trails' fade and stop, the
// return to the normal size), the delay a Reset puts before it, the trail heads' bounce on the
// terrain and the texture mirror.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Level/TerrainGrid.h"
#include "Renderer/FrontEnd.h"
#include "RendererRig.h"
#include "SfxTestSet.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxExplosion.h"
#include "Sfx/SfxRand.h"
#include "grid/GridWriter.h"
#include "tsc/SfxSet.h"

namespace {

constexpr float kPi = 3.14159265f;

class SfxExplosionTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(0);
        SfxSeedRand(1);
        CSfxDebris::currentDebrisTag = 0;
        std::string error;
        m_set = kvtest::LoadTestSet(tsc::SfxSet(), error);
        ASSERT_NE(m_set, nullptr) << error;
        gSfxDebris = new CSfxDebris(nullptr, nullptr);
        m_blast = new CSfxExplosion(m_set);
    }
    void TearDown() override {
        delete m_blast;
        delete gSfxDebris;
        gSfxDebris = nullptr;
    }
    static int Flying() {
        int n = 0;
        for (const tCSfxDebrisInstance& p : gSfxDebris->m_DebrisInstance) n += p.life > 0;
        return n;
    }
    std::vector<CParticlesEmitter*> All() const {
        std::vector<CParticlesEmitter*> v;
        for (int i = 0; i < 10; ++i) {
            v.push_back(m_blast->m_Fire1[i]);
            v.push_back(m_blast->m_Fire2[i]);
            v.push_back(m_blast->m_FireTrails[i]);
            v.push_back(m_blast->m_Trails[i]);
        }
        v.push_back(m_blast->m_Smoke);
        return v;
    }

    SCompiledTsdHeader* m_set = nullptr;
    CSfxExplosion* m_blast = nullptr;
};

TEST_F(SfxExplosionTest, ItHasFortyOneEmittersOfTheirPoolsAndMaterials) {
    const std::vector<CParticlesEmitter*> all = All();
    for (size_t n = 0; n < all.size(); ++n) {
        const int role = n == 40 ? 4 : static_cast<int>(n % 4);
        const unsigned pools[5] = {3, 15, 15, 30, 75}, materials[5] = {0, 5, 5, 0, 0};
        ASSERT_NE(all[n], nullptr);
        EXPECT_EQ(all[n]->numParticles(), pools[role]) << n;
        EXPECT_EQ(all[n]->m_fParticlesMaximumNumber, static_cast<float>(pools[role])) << n;
        EXPECT_EQ(all[n]->rendererModel_m->buffer[0].material.get(), materialFromTsc(m_set, materials[role])) << n;
    }
    EXPECT_EQ(m_blast->m_ExplosionType, CSFXEXPLOSION_NORMAL);
    EXPECT_FALSE(m_blast->m_bExploding);
    EXPECT_EQ(m_blast->m_iFrameCounter, 0);
    // The colour table feeds each pair of puffs.
    EXPECT_EQ(m_blast->m_Fire1[6]->m_fParticlesStartColorR, 238.0f);
    EXPECT_EQ(m_blast->m_Fire2[6]->m_fParticlesEndColorB, 30.0f);
    EXPECT_EQ(m_blast->m_Fire1[6]->m_fParticlesStartColorA, 74.0f);
}

// Each size's puffs, smoke and trails; a value that is no size is normal.
TEST_F(SfxExplosionTest, EachSizeTunesThePuffsTheSmokeAndTheTrails) {
    const struct {
        int type;
        tCSfxExplosionType stored;
        float puffPitch, puffSpeed, puffEndSpeed, puffStart, puffEnd;
        float smokePitch, smokeSpeed, smokeEnd, smokeAlpha, smokeAccelY;
        float trailRate;
    } cases[] = {
        {0, CSFXEXPLOSION_SMALL, kPi / 4, 0.045f, -0.015f, 0.1875f, 3, kPi / 36, 0.0225f, 1.875f, 60, 0, 0},
        {1, CSFXEXPLOSION_NORMAL, kPi / 4, 0.09f, -0.03f, 0.375f, 6, kPi / 36, 0.045f, 3.75f, 60, 0, 1},
        {2, CSFXEXPLOSION_BIG, kPi / 4, 0.1575f, -0.0525f, 0.5625f, 9, kPi / 12, 0.07875f, 5.625f, 60, -0.003f, 1},
        {3, CSFXEXPLOSION_CHIMNEY, kPi / 12, 0.1575f, -0.0525f, 0.375f, 9, kPi / 12, 0.1125f, 11.25f, 200, 0, 0},
        {7, CSFXEXPLOSION_NORMAL, kPi / 4, 0.09f, -0.03f, 0.375f, 6, kPi / 36, 0.045f, 3.75f, 60, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        m_blast->SetType(static_cast<tCSfxExplosionType>(c.type));
        EXPECT_EQ(m_blast->m_ExplosionType, c.stored);
        for (CParticlesEmitter* e : {m_blast->m_Fire1[3], m_blast->m_Fire2[8]}) {
            EXPECT_FLOAT_EQ(e->m_fParticlesPitch, c.puffPitch);
            EXPECT_FLOAT_EQ(e->m_fParticlesStartSpeed, c.puffSpeed);
            EXPECT_FLOAT_EQ(e->m_fParticlesEndSpeed, c.puffEndSpeed);
            EXPECT_FLOAT_EQ(e->m_fParticlesStartSizeX, c.puffStart);
            EXPECT_FLOAT_EQ(e->m_fParticlesEndSizeY, c.puffEnd);
            EXPECT_FLOAT_EQ(e->m_fEmitterPositionVariationY, 0.6f);
        }
        EXPECT_EQ(m_blast->m_Fire1[3]->m_fParticlesEmittingRate, 3.0f);
        EXPECT_EQ(m_blast->m_Fire2[3]->m_fParticlesEmittingRate, 15.0f);
        const CParticlesEmitter* s = m_blast->m_Smoke;
        EXPECT_FLOAT_EQ(s->m_fParticlesPitch, c.smokePitch);
        EXPECT_FLOAT_EQ(s->m_fParticlesStartSpeed, c.smokeSpeed);
        EXPECT_FLOAT_EQ(s->m_fParticlesEndSpeed, c.smokeSpeed);
        EXPECT_FLOAT_EQ(s->m_fParticlesEndSizeX, c.smokeEnd);
        EXPECT_EQ(s->m_fParticlesStartColorA, c.smokeAlpha);
        EXPECT_EQ(s->m_vEmitterAcceleration.y, c.smokeAccelY);
        for (int i : {0, 9}) {
            EXPECT_EQ(m_blast->m_FireTrails[i]->m_fParticlesEmittingRate, c.trailRate);
            EXPECT_EQ(m_blast->m_Trails[i]->m_fParticlesEmittingRate, c.trailRate);
        }
    }
    // Small and chimney blasts set nothing of the trails but their rates: the normal tuning stays.
    EXPECT_EQ(m_blast->m_FireTrails[0]->m_fEmitterSpeed, 0.18f);
    EXPECT_EQ(m_blast->m_Trails[0]->m_fParticlesLife, 30.0f);
}

// The timeline, update by update after Booom on a fresh explosion (update n acts on frame n - 1).
TEST_F(SfxExplosionTest, ABlastRunsItsTimelineAndEndsNormalAndIdle) {
    m_blast->SetType(CSFXEXPLOSION_BIG);
    m_blast->Booom(Vector3_32(2.0f, 10.0f, -3.0f));
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(m_blast->m_Fire1[i]->GetEmitterPosition().y, 10.0f + 0.25f * static_cast<float>(i));
        EXPECT_EQ(m_blast->m_FireTrails[i]->GetEmitterPosition().y, 11.0f);
    }
    m_blast->Booom(Vector3_32(50.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_blast->m_vExplosionPosition.x, 2.0f) << "a second Booom changes nothing";
    auto lit = [&](int i) { return m_blast->m_Fire1[i]->m_bEmitterIsEmitting == 1 && m_blast->m_Fire2[i]->m_bEmitterIsEmitting == 1; };
    auto litCount = [&] {
        int n = 0;
        for (int i = 0; i < 10; ++i) n += lit(i);
        return n;
    };
    float fireAlpha = 0.0f, trailAlpha = 0.0f;
    for (int frame = 0; frame <= 170; ++frame) {
        SCOPED_TRACE(frame);
        m_blast->Update();
        switch (frame) {
        case 0:
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(m_blast->m_FireTrails[i]->m_bEmitterIsMoving, 1);
                EXPECT_EQ(m_blast->m_FireTrails[i]->m_bEmitterIsEmitting, 1);
                EXPECT_EQ(m_blast->m_Trails[i]->m_pEmitterToFollow, m_blast->m_FireTrails[i]);
                EXPECT_EQ(m_blast->m_Trails[i]->m_bEmitterIsEmitting, 1);
            }
            EXPECT_EQ(litCount(), 0);
            fireAlpha = m_blast->m_FireTrailsAlpha;
            trailAlpha = m_blast->m_TrailsAlpha;
            EXPECT_NEAR(fireAlpha - trailAlpha, 30.0f, 1e-4f);
            EXPECT_GE(fireAlpha, 60.0f);
            EXPECT_LT(fireAlpha, 120.0f);
            EXPECT_EQ(Flying(), 0);
            break;
        case 1:
            EXPECT_TRUE(lit(0) && lit(1));
            EXPECT_EQ(litCount(), 2);
            EXPECT_EQ(m_blast->m_Smoke->m_bEmitterIsEmitting, 1);
            EXPECT_EQ(Flying(), 30);
            // Row 31: the fragments and black paint, from 0.75 below the blast.
            EXPECT_EQ(gSfxDebris->m_DebrisInstance[2].debrisType, CSFXDEBRIS_PAINT_BLACK);
            EXPECT_EQ(gSfxDebris->m_DebrisInstance[0].matrix[3][1], 9.25f);
            break;
        case 5:
        case 9:
        case 13:
        case 17: {
            const int pairs = (frame - 1) / 4 + 1;
            EXPECT_EQ(litCount(), 2 * pairs);
            EXPECT_TRUE(lit(2 * pairs - 2) && lit(2 * pairs - 1));
            EXPECT_EQ(Flying(), 30 * pairs) << "no piece lands with no ground";
            // Row 4 (the cursor starts it again): slate paint third.
            EXPECT_EQ(gSfxDebris->m_DebrisInstance[30 * pairs - 28].debrisType, CSFXDEBRIS_PAINT_SLATE);
            break;
        }
        case 29: EXPECT_EQ(litCount(), 10); break;
        case 30: EXPECT_EQ(litCount(), 0); break;
        case 49: EXPECT_EQ(m_blast->m_Smoke->m_bEmitterIsEmitting, 1); break;
        case 50: EXPECT_EQ(m_blast->m_Smoke->m_bEmitterIsEmitting, 0); break;
        case 129:
        case 130:
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(m_blast->m_FireTrails[i]->m_bEmitterIsEmitting, frame == 129 ? 1 : 0);
                EXPECT_EQ(m_blast->m_FireTrails[i]->m_bEmitterIsMoving, frame == 129 ? 1 : 0);
                EXPECT_EQ(m_blast->m_Trails[i]->m_bEmitterIsFollowingAnotherEmitter, frame == 129 ? 1 : 0);
                EXPECT_EQ(m_blast->m_Trails[i]->m_bEmitterIsEmitting, frame == 129 ? 1 : 0);
            }
            break;
        case 169:
            EXPECT_EQ(m_blast->m_ExplosionType, CSFXEXPLOSION_BIG);
            EXPECT_TRUE(m_blast->m_bExploding);
            break;
        case 170:
            EXPECT_EQ(m_blast->m_ExplosionType, CSFXEXPLOSION_NORMAL);
            EXPECT_FALSE(m_blast->m_bExploding);
            EXPECT_EQ(m_blast->m_iFrameCounter, 0);
            break;
        default: break;
        }
        // The fade takes one from each alpha on frames 51 to 129 while it is above 10.
        if (frame >= 51 && frame <= 129) {
            if (fireAlpha > 10.0f) fireAlpha -= 1.0f;
            if (trailAlpha > 10.0f) trailAlpha -= 1.0f;
        }
        ASSERT_EQ(m_blast->m_FireTrailsAlpha, fireAlpha);
        ASSERT_EQ(m_blast->m_TrailsAlpha, trailAlpha);
        EXPECT_EQ(m_blast->m_FireTrails[4]->m_fParticlesStartColorA, fireAlpha) << "fed to the trail heads";
    }
    // Idle: updates and draws do nothing.
    const s32 queued = addedInstances;
    m_blast->Update();
    m_blast->Render();
    EXPECT_EQ(m_blast->m_iFrameCounter, 0);
    EXPECT_EQ(addedInstances, queued);
    // A new blast without SetType is normal and starts at once.
    m_blast->Booom(Vector3_32(0.0f, 0.0f, 0.0f));
    m_blast->Update();
    EXPECT_EQ(m_blast->m_FireTrails[0]->m_bEmitterIsMoving, 1);
    m_blast->Render();
    EXPECT_EQ(addedInstances - queued, 41);
}

// After Reset the counter is -1: the first update of the next blast only moves the emitters, the
// trail launch comes with the second; a small blast launches heads that show no trail.
TEST_F(SfxExplosionTest, AfterAResetTheNextBlastStartsOneUpdateLater) {
    m_blast->SetType(CSFXEXPLOSION_SMALL);
    m_blast->Booom(Vector3_32(0.0f, 5.0f, 0.0f));
    m_blast->Update();
    m_blast->Update();
    EXPECT_GT(m_blast->m_Fire1[0]->m_fParticlesCurrentNumber, 0.0f);
    m_blast->Reset();
    for (CParticlesEmitter* e : All()) {
        EXPECT_EQ(e->m_fParticlesCurrentNumber, 0.0f);
        EXPECT_EQ(e->m_bEmitterIsEmitting, 0);
    }
    EXPECT_EQ(m_blast->m_ExplosionType, CSFXEXPLOSION_SMALL) << "Reset keeps the size";
    m_blast->Booom(Vector3_32(0.0f, 5.0f, 0.0f));
    m_blast->Update();
    EXPECT_EQ(m_blast->m_FireTrails[0]->m_bEmitterIsMoving, 0);
    m_blast->Update();
    EXPECT_EQ(m_blast->m_FireTrails[0]->m_bEmitterIsMoving, 1);
    for (int n = 0; n < 20; ++n) m_blast->Update();
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(m_blast->m_FireTrails[i]->GetEmitterPosition().y, 6.0f) << "the heads fly";
        EXPECT_EQ(m_blast->m_FireTrails[i]->m_fParticlesCurrentNumber, 0.0f);
        EXPECT_EQ(m_blast->m_Trails[i]->m_fParticlesCurrentNumber, 0.0f);
    }
}

// A trail head at or below the ground + 0.04 has its fall reversed x 0.7 (its place is not
// corrected); without a grid there is no ground.
TEST_F(SfxExplosionTest, TrailHeadsBounceOnTheTerrain) {
    const std::vector<uint8_t> bytes = kvgrid::FlatSquare(16.0f);
    char* p = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
    std::memcpy(p, bytes.data(), bytes.size());
    TCworldGrid* grid = nullptr;
    ASSERT_EQ(tcGridResolve(p, &grid), 0);
    for (TCworldGrid* g : {grid, static_cast<TCworldGrid*>(nullptr)}) {
        SCOPED_TRACE(g ? "ground" : "no grid");
        m_blast->Reset();
        m_blast->Initialise(g);
        m_blast->Booom(Vector3_32(1.0f, 0.0f, 1.0f));
        m_blast->Update(); // the counter from -1 to 0
        m_blast->Update(); // the launch
        CParticlesEmitter* head = m_blast->m_FireTrails[0];
        head->SetEmitterPosition(Vector3_32(1.0f, 0.2f, 1.0f));
        head->m_vEmitterVelocity = Vector3_32(0.0f, -0.17f, 0.0f);
        m_blast->Update(); // moves to 0.03, then the fall grows by 0.003
        EXPECT_NEAR(head->GetEmitterPosition().y, 0.03f, 1e-6f);
        EXPECT_NEAR(head->m_vEmitterVelocity.y, g ? 0.7f * 0.173f : -0.173f, 1e-6f);
    }
    m_blast->Release();
}

// The texture of each index is mirrored left to right for k = 1 and 2, top to bottom for 3; it
// is never turned both ways.
TEST_F(SfxExplosionTest, TheTextureFlipNeverTurnsBothWays) {
    m_blast->Booom(Vector3_32(0.0f, 0.0f, 0.0f));
    int seen[3] = {};
    for (int n = 0; n < 100; ++n) {
        m_blast->Update();
        for (int i = 0; i < 10; ++i) {
            const Pps2BatchFormat::Uv uv = m_blast->m_Fire1[i]->m_UV;
            for (CParticlesEmitter* e : {m_blast->m_Fire2[i], m_blast->m_FireTrails[i], m_blast->m_Trails[i]})
                ASSERT_EQ(std::memcmp(&e->m_UV, &uv, sizeof uv), 0);
            const bool whole = uv.u0 == 0 && uv.v0 == 0 && uv.u1 == 1024 && uv.v1 == 1024;
            const bool leftRight = uv.u0 == 1024 && uv.v0 == 0 && uv.u1 == 0 && uv.v1 == 1024;
            const bool topBottom = uv.u0 == 0 && uv.v0 == 1024 && uv.u1 == 1024 && uv.v1 == 0;
            ASSERT_TRUE(whole || leftRight || topBottom) << uv.u0 << " " << uv.v0 << " " << uv.u1 << " " << uv.v1;
            seen[whole ? 0 : leftRight ? 1 : 2]++;
        }
    }
    // Half the draws mirror left to right, a quarter each the others.
    EXPECT_GT(seen[1], seen[0] + seen[0] / 2);
    EXPECT_GT(seen[0], 150);
    EXPECT_GT(seen[2], 150);
}

} // namespace
