// The level package: a written level loads through OpenLevel and OnUpdateRead from the disc's
// archive, gives every byte back on DestroyLevel, and any damaged file is refused and stays inert.
#include "../files/DiscFixture.h"

#include "Level/Level.h"
#include "Level/LevelServices.h"
#include "level/LevelWriter.h"
#include "physics/model/mmModels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Flat ground of 4 x 4 cells of 4 m from (0, 0) at height 1, material 2; two models, a root
// with two children, water numbers and two static boxes.
kvlevel::Level SmallLevel()
{
    kvlevel::Level l;
    kvgrid::Quad(l.ground, 0, 0, 16, 16, 1, 1, 1, 1, 2);
    l.gridLayout.cellSize = 4.0f;
    l.gridLayout.columns = l.gridLayout.rows = 4;
    l.models.push_back({{}, {{0, 0, 0}, 12.0f}, 0.5f, 0});
    l.models.push_back({{}, {{0, 0, 0}, 4.0f}, 0.5f, 0});
    l.nodes.push_back({kvlevel::Placed(0, 8, 0, 8), {1, 2}});
    l.nodes.push_back({kvlevel::Placed(1, 4, 0, 8, 1.0f, 0xCCCCCCCCu), {}});
    l.nodes.push_back({kvlevel::Placed(1, 12, 0, 8, 1.0f, 0x4u), {}});
    l.water = std::array<int, 4>{1, 2, 3, 4};
    for (float x : {2.0f, 14.0f}) {
        kvlevel::StaticObject o;
        o.position[0] = x;
        o.model.solids.push_back(kvpdl::Box(1, 2, 16, 5));
        l.objects.push_back(o);
    }
    return l;
}

class LevelTest : public kvtest::DiscTest {
protected:
    void TearDown() override
    {
        level.DestroyLevel();
        kvtest::DiscTest::TearDown();
    }

    void Publish(const Bytes& file, const char* name = "Test.lvl")
    {
        WriteArchive({{std::string("levels\\") + name, file}});
    }

    // OpenLevel, then OnUpdateRead polled as the loading state does; the number of polls.
    int Load(const char* name = "Test.lvl")
    {
        EXPECT_TRUE(level.OpenLevel(name));
        int polls = 1;
        while (!level.OnUpdateRead()) {
            ++polls;
            hw::Idle();
            if (polls > 100000)
                break;
        }
        return polls;
    }

    bool Inert() const
    {
        return level.m_pLodTree == nullptr && level.GetTerrain() == nullptr && level.GetPhysicsHeader() == nullptr &&
               level.GetPhysicsModels() == nullptr && !level.AssertValid();
    }

    CLevel level;
};

TEST_F(LevelTest, AWrittenLevelLoadsAndGivesEveryByteBack)
{
    Publish(kvlevel::Write(SmallLevel()));
    const unsigned freeBefore = totalFree;
    gSfxWater.SetModels(9, 9, 9, 9);
    EXPECT_GT(Load(), 1); // OnUpdateRead is false while the body is on its way
    ASSERT_TRUE(level.AssertValid());
    ASSERT_NE(level.m_pLodTree, nullptr);
    EXPECT_EQ(level.m_pLodTree->root.numChildren_m, 2u);
    EXPECT_EQ(level.m_pLodTree->root.child(0)->instance()->zoneBitmap, 0xFFFFFFFFu); // 0xCCCCCCCC: every zone
    EXPECT_EQ(level.m_pLodTree->root.child(1)->instance()->zoneBitmap, 0x4u);
    EXPECT_FLOAT_EQ(level.m_pLodTree->root.instance()->model()->volume()->radius_m, 12.0f);
    // Water: A pair as high detail, B pair as middle detail.
    EXPECT_EQ(gSfxWater.m_iWaterTopHiLodModelNumber, 1);
    EXPECT_EQ(gSfxWater.m_iWaterBottomHiLodModelNumber, 3);
    EXPECT_EQ(gSfxWater.m_iWaterTopMidLodModelNumber, 2);
    EXPECT_EQ(gSfxWater.m_iWaterBottomMidLodModelNumber, 4);
    TCface* f = nullptr;
    ASSERT_EQ(tcQueryFace(level.GetTerrain(), 5.0f, 7.0f, &f), 0);
    EXPECT_EQ(f->matRef, 2);
    ASSERT_NE(level.GetPhysicsHeader(), nullptr);
    EXPECT_EQ(level.GetPhysicsHeader()->nObjects, 2);
    ASSERT_NE(level.GetPhysicsModels(), nullptr);
    EXPECT_EQ(mmModelsCount(level.GetPhysicsModels()), 2);
    const auto* t = hw::ToHost<_tagPHYSICS_TRANSFORM>(level.GetPhysicsHeader()->pTransforms);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t[1].position[0], 14.0f);
    EXPECT_FALSE(level.Activate(1));
    EXPECT_TRUE(level.IsActive());
    level.DestroyLevel();
    EXPECT_EQ(totalFree, freeBefore);
    EXPECT_TRUE(Inert());
    EXPECT_FALSE(level.IsActive());
}

TEST_F(LevelTest, AnyLayoutThePackageAllowsLoads)
{
    kvlevel::Level l = SmallLevel();
    l.bodyPadding = 52;
    Publish(kvlevel::Write(l));
    Load();
    ASSERT_TRUE(level.AssertValid());
    TCface* f = nullptr;
    EXPECT_EQ(tcQueryFace(level.GetTerrain(), 15.0f, 15.0f, &f), 0);
    EXPECT_EQ(mmModelsCount(level.GetPhysicsModels()), 2);
}

TEST_F(LevelTest, OptionalSectionsMayBeAbsent)
{
    kvlevel::Level l = SmallLevel();
    l.ground.clear();
    l.water.reset();
    l.objects.clear();
    l.physics = true;
    WriteArchive({{"levels\\NoPhysics.lvl", kvlevel::Write([] {
                       kvlevel::Level m = SmallLevel();
                       m.ground.clear();
                       m.water.reset();
                       m.objects.clear();
                       return m;
                   }())},
                  {"levels\\NoObjects.lvl", kvlevel::Write(l)}});
    gSfxWater.SetModels(9, 9, 9, 9);
    Load("NoPhysics.lvl");
    ASSERT_TRUE(level.AssertValid());
    EXPECT_EQ(level.GetPhysicsHeader(), nullptr);
    EXPECT_EQ(level.GetPhysicsModels(), nullptr);
    EXPECT_EQ(level.GetTerrain(), nullptr);
    TCface* f = nullptr;
    EXPECT_EQ(tcQueryFace(level.GetTerrain(), 1.0f, 1.0f, &f), 1);
    EXPECT_EQ(gSfxWater.m_iWaterTopHiLodModelNumber, -1);
    EXPECT_EQ(gSfxWater.m_iWaterBottomMidLodModelNumber, -1);
    Load("NoObjects.lvl");
    ASSERT_TRUE(level.AssertValid());
    ASSERT_NE(level.GetPhysicsHeader(), nullptr);
    EXPECT_EQ(level.GetPhysicsHeader()->nObjects, 0);
    EXPECT_EQ(level.GetPhysicsModels(), nullptr);
}

TEST_F(LevelTest, AMissingFileOrAWrongMagicFailsTheOpen)
{
    Bytes bad = kvlevel::Write(SmallLevel());
    bad[3] = '!';
    Publish(bad);
    const unsigned freeBefore = totalFree;
    EXPECT_FALSE(level.OpenLevel("Missing.lvl"));
    EXPECT_FALSE(level.OpenLevel("Test.lvl"));
    EXPECT_EQ(totalFree, freeBefore); // nothing allocated for a wrong magic
    EXPECT_FALSE(CFile::PerformingASync());
    EXPECT_TRUE(level.OnUpdateRead()); // nothing pending
    EXPECT_TRUE(Inert());
}

TEST_F(LevelTest, AHugeLengthFailsTheOpenWhenTheBlockCannotBeHad)
{
    Bytes file = kvlevel::Write(SmallLevel());
    kvlevel::SetWord(file, 8, 0xFFFFFF00u);
    Publish(file);
    EXPECT_FALSE(level.OpenLevel("Test.lvl"));
    EXPECT_FALSE(CFile::PerformingASync());
}

TEST_F(LevelTest, DamagedFilesAreRefusedAndTheLevelStaysInert)
{
    const Bytes good = kvlevel::Write(SmallLevel());
    const kvlevel::Offsets o = kvlevel::Locate(good);
    ASSERT_EQ(o.nodes.size(), 3u);
    const uint32_t root = o.nodes[0] - 16, child = o.nodes[1] - 16;
    using Change = std::function<void(Bytes&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"version 8", [](Bytes& b) { kvlevel::SetWord(b, 4, 8); }},
        {"Length beyond the file", [&](Bytes& b) { kvlevel::SetWord(b, 8, static_cast<uint32_t>(good.size())); }},
        {"Length below the level header", [](Bytes& b) { kvlevel::SetWord(b, 8, 8); }},
        {"visual header outside", [](Bytes& b) { kvlevel::SetWord(b, 16, 0x7FFFFFF0u); }},
        {"visual header at 0", [](Bytes& b) { kvlevel::SetWord(b, 16, 0); }},
        {"collision section outside", [](Bytes& b) { kvlevel::SetWord(b, 20, 0x10000000u); }},
        {"physics block outside", [](Bytes& b) { kvlevel::SetWord(b, 28, 0xFFFFFFF0u); }},
        {"more objects than models", [&](Bytes& b) { kvlevel::SetWord(b, o.physics, 3); }},
        {"fewer objects than models", [&](Bytes& b) { kvlevel::SetWord(b, o.physics, 1); }},
        {"negative object count", [&](Bytes& b) { kvlevel::SetWord(b, o.physics, 0xFFFFFFFFu); }},
        {"placements outside", [&](Bytes& b) { kvlevel::SetWord(b, o.physics + 8, 0x7FFFFF00u); }},
        {"collision models damaged", [&](Bytes& b) { b[o.physics + 16 + 16] = 'X'; }},
        {"scene outside", [&](Bytes& b) { kvlevel::SetWord(b, o.visualHeader, 0x7FFFFFF0u); }},
        {"model count beyond the body", [&](Bytes& b) { kvlevel::SetWord(b, o.modelHeader, 0x10000000u); }},
        {"sphere outside", [&](Bytes& b) { kvlevel::SetWord(b, o.models + 4, 0x7FFFFFF0u); }},
        {"cyclic tree", [&](Bytes& b) {
             // The first child's one child is itself (through the root's child array).
             kvlevel::SetWord(b, o.nodes[1] + 4, 1);
             kvlevel::SetWord(b, o.nodes[1] + 8, kvlevel::GetWord(b, o.nodes[0] + 8));
         }},
        {"node shared by two parents", [&](Bytes& b) {
             const uint32_t array = kvlevel::GetWord(b, o.nodes[0] + 8) + 16;
             kvlevel::SetWord(b, array + 4, child);
         }},
        {"root outside", [&](Bytes& b) { kvlevel::SetWord(b, o.scene, 0x7FFFFFF0u); }},
        {"child count beyond the body", [&](Bytes& b) { kvlevel::SetWord(b, o.nodes[0] + 4, 0x40000000u); }},
        {"instance not on a model record", [&](Bytes& b) {
             const uint32_t instance = kvlevel::GetWord(b, o.nodes[0]) + 16;
             kvlevel::SetWord(b, instance + 80, root);
         }},
        {"shadow count beyond the body", [&](Bytes& b) {
             // A shadows block placed over the water record, counting far too many casters.
             kvlevel::SetWord(b, o.visualHeader + 4, kvlevel::GetWord(b, o.visualHeader + 8));
             kvlevel::SetWord(b, o.water, 0x20000000u);
         }},
    };
    const unsigned freeBefore = totalFree;
    for (const auto& [what, change] : cases) {
        Bytes file = good;
        change(file);
        Publish(file);
        Load();
        EXPECT_TRUE(Inert()) << what;
        CBasicRenderer* none = nullptr;
        level.OnRender3D(none); // draws nothing, never touches the damaged records
        level.DestroyLevel();
        EXPECT_EQ(totalFree, freeBefore) << what;
    }
}

} // namespace
