// The effects driver: the shared splash and debris smoke are made at start-up without a texture
// set, which is read once, with the first level, and given to them; a set the disc lacks is not
// looked for again, and the effects run without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SfxDiscFixture.h"
#include "Sfx/SfxBursts.h"
#include "Sfx/SfxDriver.h"
#include "tsc/SfxSet.h"

namespace {

class SfxDriverTest : public kvtest::SfxDiscTest {
protected:
    static const Material* MaterialOf(const CParticlesEmitter* e) { return e->rendererModel_m->buffer[0].material.get(); }
};

TEST_F(SfxDriverTest, TheParticleSetIsReadOnceAndTheSharedEffectsDrawWithIt) {
    WriteArchive({{"media/sfx.tsc", TscBytes(tsc::SfxSet())}});
    InitSfx();
    ASSERT_NE(gSfxSplash, nullptr);
    ASSERT_NE(gSfxDebrisSmoke, nullptr);
    EXPECT_EQ(gSfxTsc, nullptr) << "start-up reads nothing";
    EXPECT_EQ(MaterialOf(gSfxSplash->m_Water), nullptr);
    SfxLoadTextureSets();
    ASSERT_NE(gSfxTsc, nullptr);
    EXPECT_EQ(MaterialOf(gSfxSplash->m_Water), materialFromTsc(gSfxTsc, tsc::kSfxClods));
    EXPECT_EQ(MaterialOf(gSfxSplash->m_Smoke), materialFromTsc(gSfxTsc, tsc::kSfxSmoke));
    EXPECT_EQ(MaterialOf(gSfxDebrisSmoke->m_Smoke), materialFromTsc(gSfxTsc, tsc::kSfxSmoke));
    const SCompiledTsdHeader* first = gSfxTsc;
    const CSfxSplash* splash = gSfxSplash;
    SfxLoadTextureSets();
    EXPECT_EQ(gSfxTsc, first) << "read once";
    EXPECT_EQ(gSfxSplash, splash);
}

TEST_F(SfxDriverTest, ASetTheDiscLacksIsLookedForOnceAndTheEffectsRunWithoutIt) {
    WriteArchive({{"media/other.tsc", TscBytes(tsc::SfxSet())}});
    InitSfx();
    testing::internal::CaptureStdout();
    SfxLoadTextureSets();
    WriteArchive({{"media/sfx.tsc", TscBytes(tsc::SfxSet())}});
    SfxLoadTextureSets();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gSfxTsc, nullptr) << "not looked for again in the same run";
    gSfxSplash->Booom(Vector3_32(1, 2, 3));
    gSfxDebrisSmoke->Booom(Vector3_32(1, 2, 3));
    for (int i = 0; i < 3; ++i) UpdateSfx();
    EXPECT_GT(gSfxSplash->m_Water->m_fParticlesCurrentNumber, 0.0f);
    EXPECT_GT(gSfxDebrisSmoke->m_Smoke->m_fParticlesCurrentNumber, 0.0f);
    // A new start-up looks again.
    InitSfx();
    SfxLoadTextureSets();
    EXPECT_NE(gSfxTsc, nullptr);
}

} // namespace
