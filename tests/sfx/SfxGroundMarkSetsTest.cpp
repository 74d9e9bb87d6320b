// The ground marks' texture sets and how the driver takes them up: the writer's pictures (the
// colour each mark is looked for by, clear at the rims so no quad edge shows), and the driver's
// pools made again with the sets once they are read, the cars' reserved slots kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "SfxDiscFixture.h"
#include "Sfx/SfxDriver.h"
#include "Sfx/SfxPedShadow.h"
#include "tsc/GroundMarkSets.h"

namespace {

TEST(GroundMarkSets, EachPictureHasItsColourAtTheMiddleAndIsClearAtItsRims) {
    struct Case {
        const char* what;
        tsc::Image img;
        uint32_t colour;
        bool clearCorners, clearSides;
    };
    const Case cases[] = {
        {"pedestrian shadow", tsc::PedShadowPicture(tsc::kPedShadowPedestrian), tsc::kShadowColour, true, true},
        {"car shadow", tsc::PedShadowPicture(tsc::kPedShadowCar), tsc::kShadowColour, true, true},
        // A mark runs on along the strip: clear only across it (its left and right edges).
        {"tarmac", tsc::SkidmarkPicture(tsc::kSkidmarkTarmac), tsc::kSkidmarkColour[0], false, true},
        {"grass", tsc::SkidmarkPicture(tsc::kSkidmarkGrass), tsc::kSkidmarkColour[1], false, true},
        {"snow", tsc::SkidmarkPicture(tsc::kSkidmarkSnow), tsc::kSkidmarkColour[2], false, true},
    };
    const uint32_t n = tsc::kGroundMarkPictureSize;
    for (const Case& c : cases) {
        ASSERT_EQ(c.img.width, n) << c.what;
        EXPECT_EQ(c.img.At(n / 2, n / 2), c.colour) << c.what;
        for (uint32_t p : c.img.pixels) EXPECT_EQ(p & 0xFFFFFFu, c.colour & 0xFFFFFFu) << c.what;
        if (c.clearCorners) {
            EXPECT_EQ(c.img.At(0, 0) >> 24, 0u) << c.what;
        }
        if (c.clearSides) {
            EXPECT_LT(c.img.At(0, n / 2) >> 24, (c.colour >> 24) / 4) << c.what;
            EXPECT_LT(c.img.At(n - 1, n / 2) >> 24, (c.colour >> 24) / 4) << c.what;
        }
    }
}

class SfxGroundMarkDriverTest : public kvtest::SfxDiscTest {
protected:
    static const Material* MaterialOf(const CSfxPedShadow* p) { return p->m_pRendererModel->buffer[0].material.get(); }
};

TEST_F(SfxGroundMarkDriverTest, ThePoolsTakeUpTheShadowSetAndKeepTheCarsSlots) {
    WriteArchive({{"media/pedshad.tsc", TscBytes(tsc::PedShadowSet())}, {"media/skidmark.tsc", TscBytes(tsc::SkidmarkSet())}});
    InitSfx();
    ASSERT_NE(gSfxCarShadow, nullptr);
    EXPECT_EQ(MaterialOf(gSfxCarShadow), nullptr) << "start-up reads nothing";
    const int a = gSfxCarShadow->requestIndex(), b = gSfxCarShadow->requestIndex();
    gSfxCarShadow->freeIndex(a);
    testing::internal::CaptureStdout();
    SfxLoadTextureSets(); // the particle set is missing: the marks' sets are read all the same
    testing::internal::GetCapturedStdout();
    ASSERT_NE(gPedShadowTsc, nullptr);
    ASSERT_NE(gSkidmarkTsc, nullptr);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(MaterialOf(gSfxPedShadow[i]), materialFromTsc(gPedShadowTsc, tsc::kPedShadowPedestrian));
    EXPECT_EQ(MaterialOf(gSfxCarShadow), materialFromTsc(gPedShadowTsc, tsc::kPedShadowCar));
    EXPECT_EQ(gSfxCarShadow->allocatedIndices[b], 1) << "a car's slot outlives the pool's remaking";
    EXPECT_EQ(gSfxCarShadow->requestIndex(), a) << "and a freed one stays free";
    // The frame's pedestrian pool alternates.
    const int first = currentPedShadow;
    RenderSfx();
    EXPECT_EQ(currentPedShadow, 1 - first);
}

} // namespace
