// The driver's shared debris and explosion: made at start-up, made again with the debris and
// particle sets read with the first level (the paints are the debris set's materials 1 to 13,
// both fragment kinds material 0), advanced by UpdateSfx, drawn by RenderSfx, gone after
// TerminateSfx.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "SfxDiscFixture.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxDriver.h"
#include "Sfx/SfxExplosion.h"
#include "tsc/CarDebrisSet.h"
#include "tsc/SfxSet.h"

namespace {

using SfxSharedEffectsTest = kvtest::SfxDiscTest;

TEST_F(SfxSharedEffectsTest, TheDebrisAndExplosionDrawWithTheirSetsAndRunWithThePlay) {
    WriteArchive({{"media/sfx.tsc", TscBytes(tsc::SfxSet())}, {"media/cardebri.tsc", TscBytes(tsc::CarDebrisSet())}});
    InitSfx();
    ASSERT_NE(gSfxDebris, nullptr);
    ASSERT_NE(gSfxExplosion, nullptr);
    SfxLoadTextureSets();
    ASSERT_NE(gCarDebrisTsc, nullptr);
    ASSERT_NE(gSfxTsc, nullptr);
    for (int kind = 0; kind < CSFXDEBRIS_FRAGMENT_LAST; ++kind) {
        const unsigned material = kind < CSFXDEBRIS_PAINT_LAST ? static_cast<unsigned>(kind) + 1 : 0;
        EXPECT_EQ(gSfxDebris->m_DebrisBase[kind]->m_pRendererModel->buffer[0].material.get(),
                  materialFromTsc(gCarDebrisTsc, material))
            << kind;
    }
    EXPECT_EQ(gSfxExplosion->m_Fire2[0]->rendererModel_m->buffer[0].material.get(),
              materialFromTsc(gSfxTsc, tsc::kSfxDenseFire));

    // A blast: the driver advances it (its debris bursts into the pool) and draws it.
    gSfxExplosion->Booom(Vector3_32(0.0f, 50.0f, 0.0f));
    for (int i = 0; i < 3; ++i) UpdateSfx();
    EXPECT_EQ(gSfxExplosion->m_iFrameCounter, 3);
    int flying = 0;
    for (const tCSfxDebrisInstance& p : gSfxDebris->m_DebrisInstance) flying += p.life > 0;
    EXPECT_EQ(flying, 30);
    const s32 queued = addedInstances;
    RenderSfx();
    EXPECT_GE(addedInstances - queued, 30 + 41) << "every piece and every explosion emitter";

    TerminateSfx();
    EXPECT_EQ(gSfxDebris, nullptr);
    EXPECT_EQ(gSfxExplosion, nullptr);
}

} // namespace
