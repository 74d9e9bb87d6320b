// The sample disc's level (data/levels/London.txt through the level writer) loaded as the game's
// world: its grid is the physics ground and its walls are static objects. A box dropped on the
// ramp slides down, one dropped over the gap lands on the pit floor, one pushed at a wall stops.
#include "../files/DiscFixture.h"

#include "Level/Level.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "level/LevelWriter.h"
#include "physics/objects/phObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class SampleLevel : public kvtest::DiscTest {
protected:
    static CLevel& World() { return g_pSystem->m_GameWorld; }

    void SetUp() override
    {
        kvtest::DiscTest::SetUp();
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/London.txt");
        std::stringstream text;
        text << in.rdbuf();
        level = kvlevel::Parse(text.str());
        WriteArchive({{"levels\\London.lvl", kvlevel::Write(level)}});
        ASSERT_TRUE(World().OpenLevel("London.lvl"));
        while (!World().OnUpdateRead())
            hw::Idle();
        ASSERT_TRUE(World().AssertValid());
        for (PHYSMATERIAL& m : materials)
            m = {0.1f, 0.3f, 1.0f, 1.0f};
        SetPhysicsMaterialTable(materials, 8);
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 0, false), 1);
    }
    void TearDown() override
    {
        World().DestroyLevel(); // destroys the physics engine too
        EXPECT_EQ(g_pPhysicsEngine, nullptr);
        SetPhysicsMaterialTable(nullptr, 0);
        kvtest::DiscTest::TearDown();
    }

    OBobject* Box(MAv3 at)
    {
        OBobject* o = nullptr;
        MAq q;
        PHcollisionModel* m = mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Box(1, 1, 1, 1)}, {}}}), 0);
        EXPECT_EQ(phObjectCreate(g_pPhysicsEngine, m, &at, &q, &o), PH_succeeded);
        return o;
    }
    static MAv3 Run(OBobject* o, int frames)
    {
        for (int i = 0; i < frames; ++i)
            phEngineRun(g_pPhysicsEngine, 0.02f);
        return *phObjectPosition(&o->head);
    }

    kvlevel::Level level;
    PHYSMATERIAL materials[8];
};

TEST_F(SampleLevel, TheLevelGivesGroundAndStaticObjects)
{
    ASSERT_NE(World().GetTerrain(), nullptr);
    ASSERT_NE(World().GetPhysicsHeader(), nullptr);
    EXPECT_EQ(World().GetPhysicsHeader()->nObjects, static_cast<int>(level.objects.size()));
    // The ground under a few points, as the terrain callback reports it.
    struct Case {
        float x, z, height;
        int material;
    } cases[] = {{8, 16, 0, 1}, {24, 16, 4, 2}, {30, 3, 7, 2}, {36, 16, -2, 3}, {52, 20, 6, 1}};
    for (const Case& c : cases) {
        MAv3 p(c.x, 50.0f, c.z);
        PHterrainData t{};
        terrainCallback(&p, &t);
        EXPECT_NEAR(t.height, c.height, 1e-4f) << c.x << ", " << c.z;
        EXPECT_EQ(t.materialIndex, c.material) << c.x << ", " << c.z;
    }
    MAv3 outside(80.0f, 0.0f, 16.0f);
    PHterrainData t{};
    terrainCallback(&outside, &t);
    EXPECT_LT(t.height, -1e30f);
}

TEST_F(SampleLevel, ABoxOnTheRampSlidesDown)
{
    OBobject* box = Box(MAv3(26.0f, 5.6f, 16.0f)); // the ramp is 5 m high at x = 26
    const MAv3 p = Run(box, 100);
    EXPECT_LT(p[0], 23.0f);
    EXPECT_GT(p[1], 0.5f * (p[0] - 16.0f) - 0.1f); // still on the ramp's surface or above
}

TEST_F(SampleLevel, ABoxDroppedOverTheGapLandsOnThePitFloor)
{
    OBobject* box = Box(MAv3(36.0f, 10.0f, 16.0f));
    const MAv3 p = Run(box, 250);
    // On the floor: the centre between half the box's height and half its diagonal above it,
    // and still inside the pit.
    EXPECT_GT(p[1], -2.0f + 0.5f - 0.1f);
    EXPECT_LT(p[1], -2.0f + 0.87f);
    EXPECT_GT(p[0], 32.5f);
    EXPECT_LT(p[0], 39.5f);
}

TEST_F(SampleLevel, ABoxPushedAtAWallStopsThere)
{
    OBobject* box = Box(MAv3(8.0f, 0.6f, 8.0f));
    MAv3 towardsWall(0.0f, 0.0f, -6.0f);
    phObjectVelocitySet(box, &towardsWall);
    const MAv3 p = Run(box, 150);
    EXPECT_GT(p[2], 1.0f + 0.5f - 0.1f); // the wall's face is at z = 1
    EXPECT_LT(p[2], 2.5f);               // and it got there
}

} // namespace
