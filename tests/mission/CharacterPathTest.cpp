// Character paths in a mission: the description's path and waypoint lines made into the game's
// path and waypoint actors, the point block a path answers with, blocks that hold no whole point
// (no path at all), and the characters' random source reseeded when a mission or fly-by loads.
#include <gtest/gtest.h>

#include <cstring>

#include "Actors/CharacterPath.h"
#include "Actors/CharacterWaypoint.h"
#include "Actors/NPCRand.h"
#include "DescriptionErrors.h"
#include "MissionFixture.h"
#include "mps/MpsCharacters.h"
#include "mps/MpsText.h"

namespace {

using kvtest::MissionTest;

const char* const kWalk =
    "instance class=9 key=1,1 pos=0,0,0\n"
    "charpath 0,0,0 10,0.5,0 10,1,10 0,0,10\n"
    "prop ref pFirstWaypoint 1\n"
    "instance class=10 key=1,2 pos=10,0,0\n"
    "prop ref pNextWaypoint 2\n"
    "instance class=10 key=1,3 pos=0,0,10\n";

TEST(CharacterPathLines, PointsAreWrittenAsTheGameReadsThem)
{
    const mps::Mission m = mps::ParseText(kWalk);
    const mps::Bytes& b = m.instances[0].creation;
    ASSERT_EQ(b.size(), 16u + 4 * 16);
    const char* why = nullptr;
    EXPECT_EQ(CharacterPathCheckBlock(b.data(), b.size(), &why), 1) << why;
    const auto* path = reinterpret_cast<const _tagCHARACTERPATHDATA*>(b.data());
    EXPECT_EQ(CharacterPathPointCount(path), 4);
    const float expected[5][3] = {{0, 0, 0}, {10, 0.5f, 0}, {10, 1, 10}, {0, 0, 10}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        const MAv3 p = CharacterPathPoint(path, i);
        EXPECT_EQ(p.x(), expected[i][0]) << i;
        EXPECT_EQ(p.y(), expected[i][1]) << i;
        EXPECT_EQ(p.z(), expected[i][2]) << i;
    }
    EXPECT_EQ(CharacterPathPoint(path, -1).z(), 10.0f) << "indices wrap both ways";
    ASSERT_EQ(m.instances.size(), 3u);
    EXPECT_TRUE(m.instances[1].creation.empty()) << "a waypoint has no creation data";
    EXPECT_TRUE(m.instances[2].creation.empty()) << "a waypoint has no creation data";

    const std::pair<const char*, const char*> errors[] = {
        {"charpath 0,0,0\n", "line 1: a charpath line belongs to a character path instance (class 9)"},
        {"instance class=10\ncharpath 0,0,0\n", "line 2: a charpath line belongs to a character path instance (class 9)"},
        {"instance class=9\ncharpath\n", "line 2: charpath X,Y,Z ..."},
        {"instance class=9\ncharpath 0,0\n", "line 2: a point is X,Y,Z"},
        {"instance class=9\ncharpath 0,0,x\n", "line 2: \"x\" is not a number"},
    };
    kvtest::ExpectDescriptionErrors(errors);
}

TEST_F(MissionTest, APathAndItsWaypointsAreMadeAndLinked)
{
    ASSERT_TRUE(Load(mps::ParseText(kWalk)));
    mission()->Initialize(1);
    mission()->Begin();
    const HOBJECT path = mission()->ResolveInstance(0), w1 = mission()->ResolveInstance(1), w2 = mission()->ResolveInstance(2);
    ASSERT_STREQ(GetClassName(path), "CCharacterPath");
    ASSERT_STREQ(GetClassName(w1), "CCharacterWaypoint");
    EXPECT_EQ(static_cast<CCharacterPath*>(__GetClassPointer(path))->m_hFirstWaypoint, w1);
    EXPECT_EQ(static_cast<CCharacterWaypoint*>(__GetClassPointer(w1))->m_hNextWaypoint, w2);
    EXPECT_EQ(static_cast<CCharacterWaypoint*>(__GetClassPointer(w2))->m_hNextWaypoint, nullptr);

    const _tagCHARACTERPATHDATA* block = CharacterPathQuery(path);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(CharacterPathPointCount(block), 4);
    EXPECT_EQ(CharacterPathPoint(block, 2).y(), 1.0f);
    // The block is the one in the mission image, not a copy.
    const u8* image = reinterpret_cast<const u8*>(block);
    const u8* base = mission()->Relocate(1) - 1;
    EXPECT_EQ(mission()->Relocate(static_cast<u32>(image - base)), image);
    // Only a character path answers: a waypoint, nothing, or a path gone.
    EXPECT_EQ(CharacterPathQuery(w1), nullptr);
    EXPECT_EQ(CharacterPathQuery(nullptr), nullptr);
    SendMessage(path, MSG_DESTROY);
    EXPECT_EQ(CharacterPathQuery(path), nullptr);
}

TEST_F(MissionTest, APathWithoutAWholePointIsNoPath)
{
    const std::vector<std::array<float, 3>> two = {{0, 0, 0}, {5, 0, 0}};
    struct Case {
        const char* what;
        mps::Bytes creation;
        const char* why;
    };
    const Case cases[] = {
        {"no points", mps::CharacterPathData({}), "a character path has no points"},
        {"a negative count", mps::CharacterPathData(two, -3), "a character path has no points"},
        {"a count past the points", mps::CharacterPathData(two, 3), "a character path's points run past its data"},
        {"a huge count", mps::CharacterPathData(two, 0x7FFFFFFF), "a character path's points run past its data"},
        {"a head cut short", mps::Bytes(8, 1), "a character path's data is shorter than its 16-byte head"},
        {"no creation data", mps::Bytes{}, "a character path's data is shorter than its 16-byte head"},
        {"one point", mps::CharacterPathData({{1, 2, 3}}), ""},
    };
    mps::Mission m;
    for (const Case& c : cases) {
        const char* why = nullptr;
        EXPECT_EQ(CharacterPathCheckBlock(c.creation.data(), c.creation.size(), &why), c.why[0] == 0) << c.what;
        EXPECT_STREQ(why, c.why) << c.what;
        mps::Instance i;
        i.classId = mps::kClassCharacterPath;
        i.key = {7, static_cast<uint32_t>(m.instances.size() + 1)};
        i.creation = c.creation;
        m.instances.push_back(i);
    }
    // The mission itself loads: only the path is refused, and its walkers stand.
    ASSERT_TRUE(Load(m));
    mission()->Initialize(1);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const HOBJECT h = mission()->ResolveInstance(static_cast<int>(k));
        ASSERT_STREQ(GetClassName(h), "CCharacterPath") << cases[k].what;
        const _tagCHARACTERPATHDATA* block = CharacterPathQuery(h);
        EXPECT_EQ(block != nullptr, cases[k].why[0] == 0) << cases[k].what;
        if (block) {
            // A walker on a path of one point stays on it, whichever point it asks for.
            for (int p : {0, 1, 5, -2}) EXPECT_EQ(CharacterPathPoint(block, p).z(), 3.0f) << p;
        }
    }
}

TEST_F(MissionTest, LoadingAMissionOrAFlybyReseedsTheCharactersRandomSource)
{
    struct Case {
        bool flyby;
        u32 frame;
    };
    for (const Case& c : {Case{false, 1234}, Case{true, 777}, Case{false, 0}}) {
        npcGetNPCRand().setSeed(27);
        npcGetNPCRand().get();
        CBase::m_uGameFrame = c.frame;
        if (c.flyby) {
            // A city without a fly-by still starts its characters from the frame.
            mission()->LoadFlyby("none.mps");
        } else {
            ASSERT_TRUE(Load(mps::ParseText(kWalk)));
        }
        EXPECT_EQ(npcGetNPCRand().m_seed, c.frame) << (c.flyby ? "fly-by" : "mission");
        // Two loads on the same frame give the characters the same numbers.
        const float first = npcGetNPCRand().get();
        CNPCRand again(c.frame);
        EXPECT_EQ(again.get(), first);
    }
}

} // namespace
