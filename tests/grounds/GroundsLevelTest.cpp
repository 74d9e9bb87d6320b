// Louisiana's first course (data/levels/Louis1.txt through the level writer) loaded as the game's
// world: the bayou's water is a static object of material 19 whose top is the drawn surface, so a
// box of the cars' body material (11) dropped into it floats at the surface and one of any other
// material passes through it to the bed of mud; and the course carries the level file's shadows
// block (the water tower's casters), whose casters the level builds volumes for and draws.
#include "content/CourseFixture.h"

#include "Frontend/FrontendGlobals.h"
#include "Level/Level.h"
#include "Level/LevelServices.h"
#include "Renderer/Renderer.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "level/LevelWriter.h"
#include "physics/objects/phObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class Louis1 : public kvtest::CourseTest {
protected:
    void SetUp() override
    {
        CourseTest::SetUp();
        shadowsWere = InGameShadowsEnabled();
        SetInGameShadowsEnabled(TRUE);
        // Water is material 19.
        materialCount = 20;
        material = {0.1f, 0.5f, 1.0f, 1.0f};
        WriteCourses({"Louis1"});
        Load("Louis1");
    }
    void TearDown() override
    {
        CourseTest::TearDown();
        SetInGameShadowsEnabled(shadowsWere);
    }

    // A box the size of the sample car's body (half-extents 0.9, 0.6, 2.2) and its mass.
    OBobject* Body(int ground, MAv3 at)
    {
        OBobject* o = nullptr;
        MAq q;
        PHcollisionModel* m = mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Box(1.8f, 1.2f, 4.4f, ground)}, {}}}), 0);
        EXPECT_EQ(phObjectCreate(g_pPhysicsEngine, m, &at, &q, &o), PH_succeeded);
        // The mass and the solid box's moments of inertia, as a car's body has them.
        const float kg = 1260.0f;
        MAv3 inertia(kg / 12.0f * (1.2f * 1.2f + 4.4f * 4.4f), kg / 12.0f * (1.8f * 1.8f + 4.4f * 4.4f),
                     kg / 12.0f * (1.8f * 1.8f + 1.2f * 1.2f));
        phObjectMassSet(o, kg);
        phObjectMassTensorSet(o, &inertia);
        return o;
    }
    BOOL shadowsWere = TRUE;
};

constexpr float kSurface = -2.8f, kBed = -6.0f;

TEST_F(Louis1, TheBayouIsAWaterVolumeUpToItsDrawnSurface)
{
    int water = 0;
    for (const kvlevel::StaticObject& o : level.objects)
        if (o.model.solids.size() == 1 && o.model.solids[0].material == 19) {
            ++water;
            EXPECT_NEAR(o.position[1] + o.model.solids[0].b / 2, kSurface, 1e-4f);
            EXPECT_NEAR(o.position[1] - o.model.solids[0].b / 2, kBed, 1e-4f);
        }
    EXPECT_EQ(water, 1);
    // The bed under it is mud.
    MAv3 p(52.0f, 10.0f, 12.0f);
    PHterrainData t{};
    terrainCallback(&p, &t);
    EXPECT_NEAR(t.height, kBed, 1e-4f);
    EXPECT_EQ(t.materialIndex, 5);
}

TEST_F(Louis1, ACarsBodyFloatsInTheBayou)
{
    OBobject* car = Body(11, MAv3(52.3f, 1.0f, 12.0f));
    const MAv3 p = Run(car, 600);
    // Afloat: its centre within its half-height of the surface, and settled.
    EXPECT_GT(p[1], kSurface - 0.6f) << p[1];
    EXPECT_LT(p[1], kSurface + 0.6f) << p[1];
    EXPECT_LT(phObjectVelocity(car)->length(), 0.1f);
}

TEST_F(Louis1, AnythingElseSinksToTheBed)
{
    OBobject* box = Body(0, MAv3(52.3f, 1.0f, 12.0f));
    const MAv3 p = Run(box, 600);
    EXPECT_LT(p[1], kBed + 1.0f) << p[1];
    EXPECT_GT(p[1], kBed) << p[1];
}

TEST_F(Louis1, TheShadowsBlockIsLoadedAndItsCastersDrawn)
{
    ASSERT_EQ(level.casters.size(), 5u); // the water tower's tank and four legs
    ASSERT_EQ(World().m_dwShadowModels, 5u);
    ASSERT_NE(World().m_pShadows, nullptr);
    for (uint64_t i = 0; i < World().m_dwShadowModels; ++i) {
        const _tagSHADOW& s = World().m_pShadows[i];
        EXPECT_NE(s.pVolume, nullptr) << i;
        // Placed where the description put it.
        EXPECT_FLOAT_EQ(s.instance[3][0], level.casters[i].placement[12]) << i;
        EXPECT_FLOAT_EQ(s.instance[3][1], level.casters[i].placement[13]) << i;
        EXPECT_FLOAT_EQ(s.instance[3][2], level.casters[i].placement[14]) << i;
    }
}

} // namespace
