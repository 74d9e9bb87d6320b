// The level package: a written level loads through OpenLevel and OnUpdateRead from the disc's
// archive, gives every byte back on DestroyLevel, and any damaged file is refused and stays inert.
#include "../files/DiscFixture.h"

#include "Level/Level.h"
#include "Level/LevelServices.h"
#include "level/LevelWriter.h"
#include "Renderer/Camera.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "Renderer/ShadowPasses.h"
#include "shadow/ShadowWriter.h"
#include "gps/GpsWriter.h"
#include "tsc/TscWriter.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Model.h"
#include "hw/trace.h"
#include "physics/model/mmModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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
    l.models.push_back({{}, {{0, 0, 0}, 12.0f}, 0.5f, 0, {}, 0, {}, {}});
    l.models.push_back({{}, {{0, 0, 0}, 4.0f}, 0.5f, 0, {}, 0, {}, {}});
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
    void SetUp() override
    {
        kvtest::DiscTest::SetUp();
        gSfxWater = &water;
    }
    void TearDown() override
    {
        level.DestroyLevel();
        gSfxWater = nullptr;
        kvtest::DiscTest::TearDown();
    }
    CSfxWater water;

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
    gSfxWater->SetModels(9, 9, 9, 9);
    EXPECT_GT(Load(), 1); // OnUpdateRead is false while the body is on its way
    ASSERT_TRUE(level.AssertValid());
    ASSERT_NE(level.m_pLodTree, nullptr);
    EXPECT_EQ(level.m_pLodTree->root.numChildren_m, 2u);
    EXPECT_EQ(level.m_pLodTree->root.child(0)->instance()->zoneBitmap, 0xFFFFFFFFu); // 0xCCCCCCCC: every zone
    EXPECT_EQ(level.m_pLodTree->root.child(1)->instance()->zoneBitmap, 0x4u);
    EXPECT_FLOAT_EQ(level.m_pLodTree->root.instance()->model()->volume()->radius_m, 12.0f);
    // Water: A pair as high detail, B pair as middle detail.
    EXPECT_EQ(gSfxWater->m_iWaterTopHiLodModelNumber, 1);
    EXPECT_EQ(gSfxWater->m_iWaterBottomHiLodModelNumber, 3);
    EXPECT_EQ(gSfxWater->m_iWaterTopMidLodModelNumber, 2);
    EXPECT_EQ(gSfxWater->m_iWaterBottomMidLodModelNumber, 4);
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
    gSfxWater->SetModels(9, 9, 9, 9);
    Load("NoPhysics.lvl");
    ASSERT_TRUE(level.AssertValid());
    EXPECT_EQ(level.GetPhysicsHeader(), nullptr);
    EXPECT_EQ(level.GetPhysicsModels(), nullptr);
    EXPECT_EQ(level.GetTerrain(), nullptr);
    TCface* f = nullptr;
    EXPECT_EQ(tcQueryFace(level.GetTerrain(), 1.0f, 1.0f, &f), 1);
    EXPECT_EQ(gSfxWater->m_iWaterTopHiLodModelNumber, -1);
    EXPECT_EQ(gSfxWater->m_iWaterBottomMidLodModelNumber, -1);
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
    // Each failure names the file and says whether it will ever load.
    EXPECT_FALSE(level.OpenLevel("Missing.lvl"));
    EXPECT_STREQ(level.GetFileName(), "levels\\Missing.lvl");
    EXPECT_STREQ(level.GetRefusal(), "the file is not in the disc archive");
    EXPECT_FALSE(level.OpenLevel("Test.lvl"));
    EXPECT_STREQ(level.GetRefusal(), "the file does not start with \"SET*\"");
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

// The terrain grid is relocated after the tree: a tree record lying in it would be rewritten
// after it was checked. Here a leaf lies over the first column's last row (0, the column is one
// row deep) and cell index (0): the grid would turn that index into an address, giving the leaf
// millions of children for the frame walk to go through.
// Two nodes may place one instance: it is checked and relocated once, and both draw it.
TEST_F(LevelTest, AnInstancePlacedByTwoNodesIsResolvedOnce)
{
    Bytes file = kvlevel::Write(SmallLevel());
    const kvlevel::Offsets o = kvlevel::Locate(file);
    kvlevel::SetWord(file, o.nodes[2], kvlevel::GetWord(file, o.nodes[1]));
    Publish(file);
    Load();
    ASSERT_TRUE(level.AssertValid()) << level.GetRefusal();
    const LodNode& root = level.m_pLodTree->root;
    ASSERT_EQ(root.child(0)->instance(), root.child(1)->instance());
    EXPECT_EQ(root.child(0)->instance()->model(), level.GetModel(1));
    EXPECT_EQ(root.child(0)->instance()->zoneBitmap, 0xFFFFFFFFu); // stored as the unset pattern
}

// A tree whose records lie in the order the walk meets them is relocated in one pass; one that
// breaks the order part-way through (children listed against their records' order, an
// instance placed twice) is handed to the claims walk with what was done undone. Either way
// every byte of the body ends as the stored offsets say: pointers rebased, unset zones set,
// and nothing else touched.
TEST_F(LevelTest, WhicheverWalkResolvesTheTreeEveryByteIsAsStored)
{
    kvlevel::Level l;
    for (float r : {12.0f, 4.0f})
        l.models.push_back({{}, {{0, 0, 0}, r}, 0.5f, 0, {}, 0, {}, {}});
    // Numbered as the walk meets them: the root, a middle node and its two leaves, a node that
    // only groups, a leaf.
    l.nodes.push_back({kvlevel::Placed(0, 8, 0, 8), {1, 4, 5}});
    l.nodes.push_back({kvlevel::Placed(1, 4, 0, 8, 1.0f, 0x4u), {2, 3}});
    l.nodes.push_back({kvlevel::Placed(1, 12, 0, 8, 1.0f, 0xCCCCCCCCu), {}});
    l.nodes.push_back({kvlevel::Placed(1, 2, 0, 8, 1.0f, 0x10u), {}});
    l.nodes.push_back({std::nullopt, {}});
    l.nodes.push_back({kvlevel::Placed(0, 6, 0, 8), {}});
    const Bytes ordered = kvlevel::Write(l);
    l.nodes[0].children = {5, 4, 1};
    const Bytes listedBackwards = kvlevel::Write(l);
    Bytes shared = ordered;
    {
        const kvlevel::Offsets o = kvlevel::Locate(shared);
        kvlevel::SetWord(shared, o.nodes[3], kvlevel::GetWord(shared, o.nodes[2]));
    }
    // The last leaf places the instance of the leaf resolved in a run of its own (node 3, the
    // instance right after node 2's): what that run did is undone with the rest.
    Bytes sharedAfterARun = ordered;
    {
        const kvlevel::Offsets o = kvlevel::Locate(sharedAfterARun);
        kvlevel::SetWord(sharedAfterARun, o.nodes[5], kvlevel::GetWord(sharedAfterARun, o.nodes[3]));
    }
    // A leaf with a table word but no children keeps the word, relocated.
    Bytes strayTable = ordered;
    {
        const kvlevel::Offsets o = kvlevel::Locate(strayTable);
        kvlevel::SetWord(strayTable, o.nodes[3] + 8, kvlevel::GetWord(strayTable, o.nodes[1] + 8));
    }
    const std::pair<const char*, const Bytes*> cases[] = {{"in walk order", &ordered},
                                                          {"children listed backwards", &listedBackwards},
                                                          {"instance placed twice", &shared},
                                                          {"instance placed twice after a run", &sharedAfterARun},
                                                          {"a leaf with a table word", &strayTable}};
    auto Body = [&] { return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(level.m_pKestravaLevel)); };
    for (const auto& [what, file] : cases) {
        ASSERT_TRUE(level.LoadLevelImage(file->data(), static_cast<unsigned>(file->size()))) << what << ": " << level.GetRefusal();
        const uint32_t base = hw::ToGuest(Body());
        const kvlevel::Offsets o = kvlevel::Locate(*file);
        Bytes expected(file->begin() + 16, file->end());
        auto word = [&](uint32_t at) -> uint32_t& { return *reinterpret_cast<uint32_t*>(expected.data() + at); };
        for (uint32_t m = 0; m < 2; ++m) {
            word(o.models - 16 + 16 * m) = 0; // no texture set: nothing to draw
            word(o.models - 16 + 16 * m + 4) += base;
        }
        std::vector<uint32_t> instances;
        for (uint32_t node : o.nodes) {
            node -= 16;
            const uint32_t instance = word(node), table = word(node + 8);
            if (instance != 0 && std::find(instances.begin(), instances.end(), instance) == instances.end()) {
                instances.push_back(instance);
                word(instance + 80) += base;
                if (word(instance + 84) == 0 || word(instance + 84) == 0xCCCCCCCCu)
                    word(instance + 84) = 0xFFFFFFFFu;
            }
            for (uint32_t i = 0; i < word(node + 4); ++i)
                word(table + 4 * i) += base;
            if (instance != 0)
                word(node) += base;
            if (table != 0)
                word(node + 8) += base;
        }
        EXPECT_EQ(Bytes(Body(), Body() + expected.size()), expected) << what;
        ASSERT_NE(level.m_pLodTree, nullptr) << what;
        level.DestroyLevel();
    }
}

// Leaves written one after the other are resolved as a run, whose bounds are checked once for
// the whole run: the last leaf fits up to the body's end or the start of the section relocated
// after the tree, and not one word beyond either. An instance written right after a child table
// whose length leaves it off its 16-byte boundary is refused, however well it follows the run.
TEST_F(LevelTest, ARunOfLeavesFitsUpToTheNextSectionAndNotAWordBeyond)
{
    kvlevel::Level l;
    l.models.push_back({{}, {{0, 0, 0}, 12.0f}, 0.5f, 0, {}, 0, {}, {}});
    l.nodes.push_back({kvlevel::Placed(0, 8, 0, 8), {}});
    for (int i = 1; i <= 6; ++i) {
        l.nodes[0].children.push_back(i);
        l.nodes.push_back({kvlevel::Placed(0, static_cast<float>(i), 0, 8), {}});
    }
    const Bytes file = kvlevel::Write(l);
    const kvlevel::Offsets o = kvlevel::Locate(file);
    // Body offsets, as the records store them.
    const uint32_t whole = static_cast<uint32_t>(file.size()) - 16;
    const uint32_t root = o.nodes[0] - 16, models = o.models - 16;
    const uint32_t nodesEnd = o.nodes.back() - 16 + 12;
    const uint32_t instancesEnd = kvlevel::GetWord(file, o.nodes.back()) + 96;
    ASSERT_LT(nodesEnd, instancesEnd);
    struct Case {
        const char* what;
        uint32_t length, laterBegin, laterEnd;
        bool resolves;
        bool firstInstanceRightAfterTheTable = false;
    };
    const Case cases[] = {
        {"the whole body", whole, 0, 0, true},
        {"a body ending with the last instance", instancesEnd, 0, 0, true},
        {"a body ending inside the last instance", instancesEnd - 4, 0, 0, false},
        {"a later section from the last instance's end", whole, instancesEnd, whole, true},
        {"a later section over the last instance's last word", whole, instancesEnd - 4, whole, false},
        {"a later section over the last node's last word", whole, nodesEnd - 4, nodesEnd, false},
        {"an instance off its boundary", whole, 0, 0, false, true},
    };
    const uint32_t tableEnd = kvlevel::GetWord(file, o.nodes[0] + 8) + 4 * 6;
    ASSERT_NE(tableEnd % 16, 0u);
    auto* body = static_cast<uint8_t*>(HeapAllocate(whole, 128));
    ASSERT_NE(body, nullptr);
    const uint32_t base = hw::ToGuest(body);
    for (const Case& c : cases) {
        std::memcpy(body, file.data() + 16, whole);
        if (c.firstInstanceRightAfterTheTable) {
            // The whole instance moved down, so that nothing but its boundary is wrong.
            std::memmove(body + tableEnd, body + kvlevel::GetWord(file, o.nodes[1]), 96);
            std::memcpy(body + o.nodes[1] - 16, &tableEnd, 4);
        }
        auto* model = reinterpret_cast<LodModel*>(body + models);
        ASSERT_TRUE(lodResolveModels(base, c.length, model, 1, nullptr)) << c.what;
        LodTree* tree = nullptr;
        EXPECT_EQ(lodResolveTree(base, c.length, root, models, 1, &tree, nullptr, c.laterBegin, c.laterEnd), c.resolves)
            << c.what;
        if (!c.resolves || tree == nullptr)
            continue;
        for (unsigned i = 0; i < 6; ++i) {
            const LodNode* leaf = tree->root.child(i);
            ASSERT_EQ(leaf, reinterpret_cast<const LodNode*>(body + o.nodes[i + 1] - 16)) << c.what;
            EXPECT_EQ(leaf->instance(), reinterpret_cast<LodInstance*>(body + kvlevel::GetWord(file, o.nodes[i + 1])));
            EXPECT_EQ(leaf->instance()->model(), model) << c.what;
        }
    }
    HeapFree(body);
}

TEST_F(LevelTest, ATreeNodeOnTheTerrainGridIsRefused)
{
    kvlevel::Level l = SmallLevel();
    l.ground.clear();
    kvgrid::Quad(l.ground, 0, 0, 16, 4, 1, 1, 1, 1, 2);
    l.gridLayout.rows = 1;
    Bytes file = kvlevel::Write(l);
    const kvlevel::Offsets o = kvlevel::Locate(file);
    const uint32_t column = o.grid + kvlevel::GetWord(file, o.grid + 4);
    ASSERT_EQ(kvlevel::GetWord(file, column + 4), 0u);
    ASSERT_EQ(kvlevel::GetWord(file, column + 8), 0u);
    Publish(file);
    Load();
    ASSERT_TRUE(level.AssertValid()) << level.GetRefusal();
    level.DestroyLevel();
    const uint32_t array = kvlevel::GetWord(file, o.nodes[0] + 8) + 16;
    kvlevel::SetWord(file, array + 4, column - 16 + 4);
    Publish(file);
    Load();
    EXPECT_TRUE(Inert());
    EXPECT_STREQ(level.GetRefusal(), "the model tree is damaged (outside the body, shared or cyclic)");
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
        {"node on the model records", [&](Bytes& b) {
             // A leaf there would relocate the second model's sphere word out of the body.
             const uint32_t array = kvlevel::GetWord(b, o.nodes[0] + 8) + 16;
             kvlevel::SetWord(b, array + 4, o.models - 16 + 12);
         }},
        {"root outside", [&](Bytes& b) { kvlevel::SetWord(b, o.scene, 0x7FFFFFF0u); }},
        {"child count beyond the body", [&](Bytes& b) { kvlevel::SetWord(b, o.nodes[0] + 4, 0x40000000u); }},
        {"instance overlapping another", [&](Bytes& b) {
             // The second child's instance starts 16 bytes into the first child's.
             kvlevel::SetWord(b, o.nodes[2], kvlevel::GetWord(b, o.nodes[1]) + 16);
         }},
        {"instance on a child table", [&](Bytes& b) {
             kvlevel::SetWord(b, o.nodes[2], kvlevel::GetWord(b, o.nodes[0] + 8) & ~15u);
         }},
        {"instance not on a model record", [&](Bytes& b) {
             const uint32_t instance = kvlevel::GetWord(b, o.nodes[0]) + 16;
             kvlevel::SetWord(b, instance + 80, root);
         }},
        {"a child's instance inside a model record", [&](Bytes& b) {
             const uint32_t instance = kvlevel::GetWord(b, o.nodes[2]) + 16;
             kvlevel::SetWord(b, instance + 80, o.models - 16 + 4);
         }},
        {"a child's instance just past the model records", [&](Bytes& b) {
             const uint32_t instance = kvlevel::GetWord(b, o.nodes[2]) + 16;
             kvlevel::SetWord(b, instance + 80, o.models - 16 + 16 * kvlevel::GetWord(b, o.modelHeader));
         }},
        // Without its grid the level would have no ground for a car to stand on.
        {"terrain grid of another version", [&](Bytes& b) { b[o.grid + 48] = 'X'; }},
        {"terrain grid larger than the body", [&](Bytes& b) { kvlevel::SetWord(b, o.grid + 44, 0x10000000u); }},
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
        EXPECT_NE(level.GetRefusal(), nullptr) << what;
        CBasicRenderer* none = nullptr;
        level.OnRender3D(none); // draws nothing, never touches the damaged records
        level.DestroyLevel();
        EXPECT_EQ(totalFree, freeBefore) << what;
    }
}

} // namespace

// The frame walk over the small level's tree: a root of radius 12 at (8, 0, 8) whose two
// children (radius 4) sit at x = 4 and x = 12; the camera looks down -z from (8, 0, 8 + d).
namespace {

std::vector<const LodInstance*>& Drawn()
{
    static std::vector<const LodInstance*> s;
    return s;
}

class LodWalkTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        Publish(kvlevel::Write(SmallLevel()));
        Load();
        ASSERT_TRUE(level.AssertValid());
        root = &level.m_pLodTree->root;
        View(1000.0f);
        setVisibleZones(0xFFFFFFFFu);
        setZoneBoundingSpheres(0, nullptr, nullptr);
    }
    void TearDown() override
    {
        hw::trace::Enable(false);
        setVisibleZones(0xFFFFFFFFu);
        setZoneBoundingSpheres(0, nullptr, nullptr);
        drawDistance_g = 6500.0f;
        LevelTest::TearDown();
    }

    // The renderer's frame as the walk reads it: camera, field of view and the two frusta.
    static Frustrum& Culling() { return renderer_m().frameData.frustra[0]; }
    void View(float d, float tanHalf = 1.0f)
    {
        FrameData& f = renderer_m().frameData;
        f.cameraPosition = MAv4(8.0f, 0.0f, 8.0f + d, 1.0f);
        renderer_m().tanHalfFieldOfView = tanHalf;
        for (MAv4& p : f.frustra[0].plane_m)
            p = MAv4(0.0f, 0.0f, 0.0f, 1e6f);
        f.frustra[1] = f.frustra[0];
        f.frustra[1].plane_m[0] = MAv4(0.0f, 0.0f, -1.0f, 8.0f + d); // the near plane at the camera
    }

    // The instances the walk hands to the renderer, in order (from the call record).
    std::vector<const LodInstance*> Walk()
    {
        hw::trace::Enable(true);
        hw::trace::Clear();
        level.OnRender3D(nullptr);
        Drawn().clear();
        for (const std::string& e : hw::trace::Take()) {
            unsigned address = 0;
            if (std::sscanf(e.c_str(), "LodModel::render %x", &address) == 1)
                Drawn().push_back(hw::ToHost<LodInstance>(address));
        }
        hw::trace::Enable(false);
        return Drawn();
    }

    const LodInstance* Root() const { return root->instance(); }
    const LodInstance* Child(unsigned i) const { return root->child(i)->instance(); }

    const LodNode* root = nullptr;
};

using Drawing = std::vector<const LodInstance*>;

TEST_F(LodWalkTest, ANodeHandsOverToItsChildrenAboveItsThreshold)
{
    View(1000.0f);
    EXPECT_EQ(Walk(), Drawing{Root()});
    View(20.0f);
    EXPECT_EQ(Walk(), (Drawing{Child(0), Child(1)}));
    // Exactly at the threshold the node draws itself; just below it hands over.
    LodModel* model = Root()->model();
    const MAv4 centre = model->volume()->worldPosition_m(Root()->instanceToWorld_m, 1.0f);
    const float keep = model->threshold_m;
    model->threshold_m = model->volume()->measure(centre, 1.0f);
    EXPECT_EQ(Walk(), Drawing{Root()});
    model->threshold_m = std::nextafter(model->threshold_m, 0.0f);
    EXPECT_EQ(Walk(), (Drawing{Child(0), Child(1)}));
    model->threshold_m = keep;
}

TEST_F(LodWalkTest, SpheresBehindAViewPlaneAreDroppedWithTheirSubtree)
{
    Culling().plane_m[2] = MAv4(1.0f, 0.0f, 0.0f, -30.0f); // centre 22 behind, radius 12
    EXPECT_TRUE(Walk().empty());
    Culling().plane_m[2] = MAv4(1.0f, 0.0f, 0.0f, -15.0f); // 7 behind: partly in view
    EXPECT_EQ(Walk(), Drawing{Root()});
    drawDistance_g = 10.0f; // the root's nearest point is 1000 - 12 away
    EXPECT_TRUE(Walk().empty());
}

TEST_F(LodWalkTest, ZonesShowAndHideInstances)
{
    View(20.0f);
    level.SetVisibleZones(~0x4u);
    EXPECT_EQ(level.GetVisibleZones(), ~0x4u);
    EXPECT_EQ(Walk(), Drawing{Child(0)}); // the second child lives in zone 0x4 only
    level.SetVisibleZones(0x4u);
    EXPECT_EQ(Walk(), (Drawing{Child(0), Child(1)})); // the first is in every zone
    level.SetVisibleZones(0);
    EXPECT_TRUE(Walk().empty()); // bit 0 set and no zone on: nothing of the subtree

    // Two marker spheres stand for zone 0x4: it stays on while either is in view.
    level.SetVisibleZones(0xFFFFFFFFu);
    MAv4 spheres[2] = {MAv4(0.0f, 0.0f, 0.0f, 1.0f), MAv4(100.0f, 0.0f, 0.0f, 1.0f)};
    int zones[2] = {0x4, 0x4};
    setZoneBoundingSpheres(2, spheres, zones);
    Culling().plane_m[3] = MAv4(-1.0f, 0.0f, 0.0f, 50.0f); // x > 51 is out of view
    EXPECT_EQ(findVisibleZones(0xFFFFFFFFu), 0xFFFFFFFFu);
    spheres[0] = MAv4(200.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(findVisibleZones(0xFFFFFFFFu), ~0x4u);
    EXPECT_EQ(Walk(), Drawing{Child(0)});
    setZoneBoundingSpheres(0, nullptr, nullptr);
    EXPECT_EQ(findVisibleZones(0x1234u), 0x1234u);
}

TEST(LodTree, MeasureEncodingAndSpheresFromVertices)
{
    renderer_m().frameData.cameraPosition = MAv4(1.0f, 2.0f, 3.0f, 1.0f);
    renderer_m().tanHalfFieldOfView = 0.5f;
    BoundingSphere s{};
    s.initialise(MAv4(0, 0, 0, 1), 4.0f);
    // A camera inside the sphere: r^2 / (0.5 r^2 tan^2).
    EXPECT_FLOAT_EQ(s.measure(MAv4(1.0f, 2.0f, 3.0f, 1.0f), 1.0f), 16.0f / (8.0f * 0.25f));
    EXPECT_FLOAT_EQ(s.measure(MAv4(1.0f, 2.0f, 13.0f, 1.0f), 1.0f), 16.0f / (84.0f * 0.25f));

    EXPECT_EQ(encodeNormal(MAv3(1, 0, 0)), 511u << 20);
    EXPECT_EQ(encodeNormal(MAv3(0, 1, 0)), 511u << 10);
    EXPECT_EQ(encodeNormal(MAv3(0, 0, -1)), 0x201u);

    BoundingSphere b{};
    b.StartInitialisationFromVertices(MAv3(-1, -2, -3));
    b.AddInitialisationVertex(MAv3(3, 2, 1));
    b.AddInitialisationVertex(MAv3(0, 0, 0));
    b.EndInitialisationFromVertices();
    EXPECT_FLOAT_EQ(b.position_m[0], 1.0f);
    EXPECT_FLOAT_EQ(b.position_m[1], 0.0f);
    EXPECT_FLOAT_EQ(b.position_m[2], -1.0f);
    EXPECT_FLOAT_EQ(b.radius_m, std::sqrt(48.0f) / 2.0f);
}

} // namespace

// Static shadow casters: each builds its volume for the sun once when the level loads, draws
// through the renderer within the shadow draw distance, and goes back to the heap with the level.
namespace {

kvlevel::Level CasterLevel(std::vector<uint8_t> shadowModel)
{
    kvlevel::Level l = SmallLevel();
    kvlevel::Caster c;
    c.placement[12] = 8.0f; // translation (8, 3, 8)
    c.placement[13] = 3.0f;
    c.placement[14] = 8.0f;
    c.shadowModel = std::move(shadowModel);
    l.casters.push_back(c);
    return l;
}

TEST_F(LevelTest, ACasterBuildsItsVolumeForTheSunAndGivesItBack)
{
    Publish(kvlevel::Write(CasterLevel(kvtools::shadow::WriteShadowModel(kvtools::shadow::Box({-1, 0, -1}, {1, 2, 1}), 1))));
    const unsigned freeBefore = totalFree;
    Load();
    ASSERT_TRUE(level.AssertValid()) << level.GetRefusal();
    ASSERT_EQ(level.m_dwShadowModels, 1u);
    const _tagSHADOW& s = level.m_pShadows[0];
    ASSERT_NE(s.pVolume, nullptr);
    EXPECT_GT(static_cast<ShadowGps2Batch*>(s.pVolume->buffer_m[0]->geometry_m->batch_m[0])->numEntries(), 1u);
    EXPECT_FLOAT_EQ(s.instance[3][1], 3.0f);
    EXPECT_FLOAT_EQ(s.instanceScale[0], 1.0f);
    // The sphere takes in the box (y 3 to 5) and seven units along the light from each corner.
    MAv4 sun;
    GetSunDirection(&sun);
    const float reach = 0.5f * std::sqrt(12.0f + 49.0f);
    EXPECT_GT(s.boundingSphere.radius_m, 1.7f);
    EXPECT_LT(s.boundingSphere.radius_m, reach + 2.0f);
    EXPECT_NEAR(s.boundingSphere.position_m[1], 4.0f - 3.5f * sun[1], 0.01f); // the light is -sun
    level.DestroyLevel();
    EXPECT_EQ(totalFree, freeBefore);
}

TEST_F(LevelTest, WithInGameShadowsOffNoCasterIsBuilt)
{
    Publish(kvlevel::Write(CasterLevel(kvtools::shadow::WriteShadowModel(kvtools::shadow::Box({-1, 0, -1}, {1, 2, 1}), 1))));
    SetInGameShadowsEnabled(0);
    Load();
    SetInGameShadowsEnabled(1);
    ASSERT_TRUE(level.AssertValid());
    EXPECT_EQ(level.m_dwShadowModels, 0u);
    EXPECT_EQ(level.m_pShadows, nullptr);
}

TEST_F(LevelTest, ADamagedCasterModelRefusesTheLevel)
{
    Publish(kvlevel::Write(CasterLevel(kvtools::shadow::WriteBrokenShadowModel(
        kvtools::shadow::Box({-1, 0, -1}, {1, 2, 1}), kvtools::shadow::Damage::EdgePositionOutOfRange))));
    const unsigned freeBefore = totalFree;
    Load();
    EXPECT_TRUE(Inert());
    EXPECT_EQ(level.m_pShadows, nullptr);
    level.DestroyLevel();
    EXPECT_EQ(totalFree, freeBefore);
}

// The caster table is checked before the texture set, models, tree and grid are relocated; a
// table that shares words with one of them must be checked again where it is read. The table is
// laid over every word of the body in turn: some places pass the first check and are refused by
// the second, and no place crashes or keeps a byte of the heap.
TEST_F(LevelTest, ACasterTableOverARelocatedTableIsRefused)
{
    const Bytes good = kvlevel::Write(kvlevel::EverySection());
    const kvlevel::Offsets o = kvlevel::Locate(good);
    const uint32_t length = kvlevel::GetWord(good, 8);
    const unsigned freeBefore = totalFree;
    int overlaps = 0;
    for (uint32_t at = 4; at + 8 <= length; at += 4) {
        Bytes file = good;
        kvlevel::SetWord(file, o.visualHeader + 4, at);
        Publish(file);
        Load();
        const char* why = level.GetRefusal();
        if (why != nullptr) {
            EXPECT_TRUE(Inert()) << at;
            overlaps += std::string(why) == "shadow casters overlap a relocated table";
        }
        level.DestroyLevel();
        EXPECT_EQ(totalFree, freeBefore) << at;
    }
    EXPECT_GT(overlaps, 0);
}

TEST_F(LevelTest, CastersDrawWithinTheShadowDrawDistanceOnly)
{
    Publish(kvlevel::Write(CasterLevel(kvtools::shadow::WriteShadowModel(kvtools::shadow::Box({-1, 0, -1}, {1, 2, 1}), 1))));
    Load();
    ASSERT_EQ(level.m_dwShadowModels, 1u);
    initialise_renderer(2);
    // The camera 60 units back along -z, looking along +z at the caster.
    MAm4 view = MAm4::CreateIdentity();
    view[3] = MAv4(-8.0f, -3.0f, 52.0f, 1.0f);
    const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
    setPerFrameData_renderer(1.04719758f, &view, one, one, one);
    CRenderer renderer;
    renderer.m_bShadowsEnabled = 1;
    float distance = 0.0f;
    const MAm4 identity = MAm4::CreateIdentity();
    isClipped_renderer(identity, MAv4(1, 1, 1, 1), level.m_pShadows[0].boundingSphere, &distance);
    takeShadowVolumesOfFrame();
    const float keep = shadowDrawDistance_g;
    shadowDrawDistance_g = distance; // exactly at the distance: not drawn
    level.OnRender3D(&renderer);
    EXPECT_EQ(takeShadowVolumesOfFrame(), 0);
    shadowDrawDistance_g = std::nextafter(distance, 1e9f);
    level.OnRender3D(&renderer);
    EXPECT_EQ(takeShadowVolumesOfFrame(), 1);
    renderer.m_bShadowsEnabled = 0;
    level.OnRender3D(&renderer);
    EXPECT_EQ(takeShadowVolumesOfFrame(), 0);
    shadowDrawDistance_g = keep;
}

// Shadow-casting tree models: the small level's second model casts a box, so each of the two
// instances placing it builds its own volume for the sun when the level loads, adds it while its
// instance is drawn, and gives it back with the level.
kvlevel::Level TreeCasterLevel()
{
    kvlevel::Level l = SmallLevel();
    l.models[1].type = 1;
    l.models[1].shadowMesh = kvtools::shadow::Box({-1, 0, -1}, {1, 2, 1});
    l.models[1].shadowModel = kvtools::shadow::WriteShadowModel(l.models[1].shadowMesh, 1);
    return l;
}

const LodShadowInstance* TreeCaster(const CLevel& level, unsigned child)
{
    const LodInstance* i = level.m_pLodTree->root.child(child)->instance();
    return i != nullptr && i->model()->type_m == 1 ? static_cast<const LodShadowInstance*>(i) : nullptr;
}

TEST_F(LevelTest, TreeCastersBuildTheirVolumesDrawWithTheirInstancesAndGiveThemBack)
{
    Publish(kvlevel::Write(TreeCasterLevel()));
    initialise_renderer(2);
    const unsigned freeBefore = totalFree;
    Load();
    ASSERT_TRUE(level.AssertValid()) << level.GetRefusal();
    EXPECT_EQ(level.m_dwShadowModels, 0u); // no shadows block: only the tree casts
    for (unsigned child : {0u, 1u}) {
        const LodShadowInstance* s = TreeCaster(level, child);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->volume(), nullptr) << child;
        EXPECT_GT(static_cast<ShadowGps2Batch*>(s->volume()->buffer_m[0]->geometry_m->batch_m[0])->numEntries(), 1u);
    }
    EXPECT_NE(TreeCaster(level, 0)->volume(), TreeCaster(level, 1)->volume());

    // Near enough that the root hands over to its two children.
    MAm4 view = MAm4::CreateIdentity();
    view[3] = MAv4(-8.0f, -2.0f, 4.0f, 1.0f);
    const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
    setPerFrameData_renderer(1.04719758f, &view, one, one, one);
    CRenderer renderer;
    struct Case {
        const char* what;
        BOOL shadows;
        unsigned zones;
        int volumes;
    } cases[] = {
        {"both instances drawn", 1, 0xFFFFFFFFu, 2},
        {"the second's zone off", 1, ~0x4u, 1},
        {"shadows off", 0, 0xFFFFFFFFu, 0},
    };
    takeShadowVolumesOfFrame();
    for (const Case& c : cases) {
        renderer.m_bShadowsEnabled = c.shadows;
        level.SetVisibleZones(c.zones);
        level.OnRender3D(&renderer);
        EXPECT_EQ(takeShadowVolumesOfFrame(), c.volumes) << c.what;
        EXPECT_TRUE(renderer.LightingEnabled()) << c.what; // the mission's models drawn after take the sun
    }
    level.SetVisibleZones(0xFFFFFFFFu);
    level.DestroyLevel();
    EXPECT_EQ(totalFree, freeBefore);
}

TEST_F(LevelTest, WithInGameShadowsOffNoTreeCasterBuildsItsVolume)
{
    Publish(kvlevel::Write(TreeCasterLevel()));
    SetInGameShadowsEnabled(0);
    Load();
    SetInGameShadowsEnabled(1);
    ASSERT_TRUE(level.AssertValid()) << level.GetRefusal();
    for (unsigned child : {0u, 1u}) {
        ASSERT_NE(TreeCaster(level, child), nullptr);
        EXPECT_NE(TreeCaster(level, child)->shadowModel(), nullptr);
        EXPECT_EQ(TreeCaster(level, child)->volume(), nullptr);
    }
}

TEST_F(LevelTest, ATreeCastersDamagedShadowModelRefusesTheLevel)
{
    const Bytes good = kvlevel::Write(TreeCasterLevel());
    const kvlevel::Offsets o = kvlevel::Locate(good);
    const uint32_t word = kvlevel::GetWord(good, o.nodes[1]) + 16 + kvlevel::kInstanceShadowModel;
    const uint32_t shadow = kvlevel::GetWord(good, word) + 16;
    ASSERT_NE(shadow, 16u);
    using Change = std::function<void(Bytes&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"shadow model outside the body", [&](Bytes& b) { kvlevel::SetWord(b, word, 0x7FFFFFF0u); }},
        {"shadow model unaligned", [&](Bytes& b) { kvlevel::SetWord(b, word, kvlevel::GetWord(b, word) + 2); }},
        {"shadow model over the root node", [&](Bytes& b) { kvlevel::SetWord(b, word, o.nodes[0] - 16); }},
        {"shadow model over its own instance", [&](Bytes& b) { kvlevel::SetWord(b, word, word - 16 - 100); }},
        {"shadow model of another version", [&](Bytes& b) { b[shadow + 2] = 7; }},
        {"shadow model's edges past its positions", [&](Bytes& b) {
             const Bytes broken = kvtools::shadow::WriteBrokenShadowModel(
                 kvtools::shadow::Box({-1, 0, -1}, {1, 2, 1}), kvtools::shadow::Damage::EdgePositionOutOfRange);
             std::copy_n(broken.begin(), std::min(broken.size(), b.size() - shadow), b.begin() + shadow);
         }},
    };
    const unsigned freeBefore = totalFree;
    for (const auto& [what, change] : cases) {
        Bytes file = good;
        change(file);
        Publish(file);
        Load();
        EXPECT_TRUE(Inert()) << what;
        EXPECT_NE(level.GetRefusal(), nullptr) << what;
        level.DestroyLevel();
        EXPECT_EQ(totalFree, freeBefore) << what;
    }
}

} // namespace

// Drawing: with a texture set, every model's geometry block is resolved against it and the
// model takes its first renderer model; two models naming one block share it, resolved once.
namespace {

std::vector<uint8_t> TexturedSet()
{
    tsc::SetDesc desc;
    tsc::Image img;
    img.width = img.height = 16;
    img.pixels.assign(256, 0x80406080u);
    desc.textures.push_back({img, tsc::Format::CT32});
    tsc::SubstanceDesc sub;
    sub.texture = 0;
    desc.substances.push_back(sub);
    desc.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
    return bytes;
}

std::vector<uint8_t> BoxGeometry()
{
    gps::ModelDesc box;
    box.buffers.push_back({0, gps::Box(2.0f, 2.0f, 2.0f)});
    return gps::WriteGeometry({box});
}

TEST_F(LevelTest, ModelsResolveTheirGeometryOnceAgainstTheLevelsTextures)
{
    kvlevel::Level l = SmallLevel();
    l.textures = TexturedSet();
    l.models[0].geometry = BoxGeometry();
    l.models[1].geometry = BoxGeometry();
    Bytes file = kvlevel::Write(l);
    // The second model names the first one's block.
    const kvlevel::Offsets at = kvlevel::Locate(file);
    kvlevel::SetWord(file, at.models + 16, kvlevel::GetWord(file, at.models));
    Publish(file);
    const unsigned freeBefore = totalFree;
    Load();
    ASSERT_TRUE(level.AssertValid()) << level.GetRefusal();
    RendererModel* first = level.GetModel(0)->rendererModel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(level.GetModel(1)->rendererModel(), first);
    // Resolved once: the buffer's pointers lie in the body and its material is the set's.
    const uint8_t* body = reinterpret_cast<const uint8_t*>(level.m_pLevelHeader);
    const uint8_t* raw = first->buffer[0].geometry->rawGeometry.get();
    EXPECT_GT(raw, body);
    EXPECT_LT(raw, body + level.m_FileHeader.Length);
    EXPECT_EQ(first->buffer[0].material.get(), materialFromTsc(static_cast<SCompiledTsdHeader*>(level.m_pTextureInfo), 0));
    level.DestroyLevel();
    EXPECT_EQ(totalFree, freeBefore);
}

TEST_F(LevelTest, WithoutTexturesTheModelsDrawNothing)
{
    Publish(kvlevel::Write(SmallLevel()));
    Load();
    ASSERT_TRUE(level.AssertValid());
    EXPECT_EQ(level.GetModel(0)->rendererModel(), nullptr);
}

TEST_F(LevelTest, ADamagedTextureSetOrGeometryRefusesTheLevel)
{
    kvlevel::Level l = SmallLevel();
    l.textures = TexturedSet();
    l.textures[35] = 0x7F; // the material table's offset, far past the set
    Publish(kvlevel::Write(l));
    Load();
    EXPECT_TRUE(Inert());
    level.DestroyLevel();
    kvlevel::Level g = SmallLevel();
    g.textures = TexturedSet();
    g.models[0].geometry = BoxGeometry();
    g.models[0].geometry[0] = 200; // 200 models in a block of one
    Publish(kvlevel::Write(g));
    Load();
    EXPECT_TRUE(Inert());
}

} // namespace
