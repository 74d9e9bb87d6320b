// The arena's placed toys on the real object system and physics, with every toy model a crate
// prop of the mission's table: the group and instance limits, the list order after deletes (an
// iteration in progress visits each remaining group once), moving and turning, the podium and
// the car start, picking under the cursor and the clash test with their tints, and the play
// build: toy cars made as the mission's vehicles with their messages, props with their play
// flags, and the lowered billboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Actors/VehicleManager.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaUtils.h"
#include "MissionFixture.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "NoLevelWorld.h"
#include "physics/objects/obObject.h"
#include "prop/PropWriter.h"

namespace kvtest {
namespace {

class ArenaObjectsTest : public MissionTest {
protected:
    void SetUp() override {
        MissionTest::SetUp();
        ForgetLevelWorld();
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(160, 1, false), 1);
        mps::Mission m = mps::Drive();
        m.npcs = {{114, {}}}; // the mission's vehicle table entry 0
        kvprop::TableDesc desc;
        desc.props = {kvprop::Crate()};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
        ASSERT_TRUE(Load(m));
        for (int i = 0; i < CMission::MAX_ARENA_TOYS; ++i) CMission::GetArenaToy(i) = {-1, i, 0};
        g_pSystem->m_GameWorld.m_bWorldActive = 1;
        saCreateArenaObjects();
    }
    void TearDown() override {
        saDestroyArenaObjects();
        for (HOBJECT h : m_cursors) g_pSystem->DeleteObject(h);
        for (int i = 0; i < CMission::MAX_ARENA_TOYS; ++i) CMission::GetArenaToy(i) = {-1, -1, -1};
        for (SMissionVIDequiv& e : MissionVIDeqiv) e.missionTableId = -1;
        g_pSystem->m_GameWorld.m_bWorldActive = 0;
        g_pSystem->DestroyPhysicsEngine();
        MissionTest::TearDown();
    }
    static CArenaObjects& Objects() { return *g_pArenaObjects; }
    static CArenaActorGroup* Make(SAETGtoyGroupTypeId type, MAv3 at = MAv3(0, 0, 0), float orientY = 0.0f, unsigned play = 0) {
        return Objects().createToyGroup(type, at, orientY, play);
    }
    static std::vector<CArenaActorGroup*> List() {
        std::vector<CArenaActorGroup*> v;
        for (unsigned i = 0; i < Objects().GetGroupCount(); ++i) v.push_back(Objects().GetGroup(i));
        return v;
    }
    static CArenaPropActor* Actor(const CArenaActorGroup* g, unsigned i) { return saGetArenaPropActor(g->GetInstance(i)); }
    // A crate prop actor of no group, standing in for the editor's cursor.
    PHbaseObj* Cursor(const MAv3& at) {
        SArenaPropActorPlace place;
        place.matOri = MAm3(MAq());
        place.vecPos = at;
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.uFlags = 8;
        cs.iGeometry = -1;
        cs.iContext = 0;
        cs.pContext = &place;
        HOBJECT h = g_pSystem->CreateActor("CArenaPropActor", &cs);
        m_cursors.push_back(h);
        OBobject* o = h ? GetPhysicsObject(h) : nullptr;
        return o ? &o->head : nullptr;
    }
    // A group type of that many instances, or at least that many.
    static SAETGtoyGroupTypeId TypeOf(unsigned instances, bool bAtLeast = false) {
        for (int t = 0; t < SA_ETG__Final_Group_Variety; ++t) {
            const unsigned n = saToyGroups[t].nToyModelInstances;
            if (n == instances || (bAtLeast && n > instances)) return static_cast<SAETGtoyGroupTypeId>(t);
        }
        return SA_ETG__Final_Group_Variety;
    }
    static void ExpectNear(const MAv3& a, const MAv3& b, const char* what) {
        EXPECT_NEAR(a.x(), b.x(), 1e-4f) << what;
        EXPECT_NEAR(a.y(), b.y(), 1e-4f) << what;
        EXPECT_NEAR(a.z(), b.z(), 1e-4f) << what;
    }
    std::vector<HOBJECT> m_cursors;
};

TEST_F(ArenaObjectsTest, GroupsAndWorldInstancesStayWithinTheArenasLimits) {
    const SAETGtoyGroupTypeId one = TypeOf(1), two = TypeOf(2), three = TypeOf(3, true);
    ASSERT_LT(three, SA_ETG__Final_Group_Variety);
    ASSERT_LT(two, SA_ETG__Final_Group_Variety);
    // 58 world instances: 29 groups of two.
    for (int i = 0; i < 29; ++i) ASSERT_NE(Make(two, MAv3(float(i) * 3, 0, 0)), nullptr) << i;
    EXPECT_EQ(Objects().GetWorldInstanceCount(), 58u);
    EXPECT_EQ(Make(three), nullptr) << "61 instances or more";
    EXPECT_EQ(Objects().GetGroupCount(), 29u) << "a refusal changes nothing";
    EXPECT_NE(Make(two), nullptr) << "exactly 60";
    EXPECT_EQ(Objects().GetWorldInstanceCount(), 60u);
    EXPECT_EQ(Make(one), nullptr);
    EXPECT_NE(Make(SA_ETG_Car_Horizontal), nullptr) << "an abstract car group has no instance to count";

    // 40 groups however few instances: the 41st is refused.
    Objects().deleteAllToyGroups();
    EXPECT_EQ(Objects().GetWorldInstanceCount(), 0u);
    for (int i = 0; i < 40; ++i) ASSERT_NE(Make(SA_ETG_Car_Horizontal), nullptr) << i;
    EXPECT_EQ(Make(SA_ETG_Car_Horizontal), nullptr);
    EXPECT_EQ(Make(SA_ETG__Final_Group_Variety), nullptr) << "no such type";
}

TEST_F(ArenaObjectsTest, DeletingKeepsTheListWholeAndAnIterationVisitsEachRemainingGroupOnce) {
    CArenaActorGroup* a = Make(SA_ETG_Crate, MAv3(0, 0, 0));
    CArenaActorGroup* b = Make(SA_ETG_Barrel, MAv3(5, 0, 0));
    CArenaActorGroup* c = Make(SA_ETG_Barrier, MAv3(10, 0, 0));
    const unsigned before = Objects().GetWorldInstanceCount();
    HOBJECT gone = a->GetInstance(0);
    Objects().deleteToyGroup(a);
    EXPECT_EQ(List(), (std::vector<CArenaActorGroup*>{c, b}));
    EXPECT_EQ(Objects().GetWorldInstanceCount(), before - 1);
    EXPECT_EQ(saGetArenaPropActor(gone), nullptr) << "its instances are deleted";
    EXPECT_EQ(Make(SA_ETG_Crate), a) << "the freed group is the next one used";

    // Each place of the reader, each group deleted: the reader meets every other group once.
    for (unsigned read = 0; read <= 4; ++read) {
        for (unsigned del = 0; del < 4; ++del) {
            SCOPED_TRACE(std::to_string(read) + " read, deleting " + std::to_string(del));
            Objects().deleteAllToyGroups();
            std::vector<CArenaActorGroup*> made;
            for (int i = 0; i < 4; ++i) made.push_back(Make(SA_ETG_Crate, MAv3(float(i) * 5, 0, 0)));
            std::multiset<CArenaActorGroup*> seen;
            Objects().RewindReader();
            for (unsigned i = 0; i < read; ++i) seen.insert(Objects().ReadNext());
            Objects().deleteToyGroup(made[del]);
            while (CArenaActorGroup* g = Objects().ReadNext()) seen.insert(g);
            // The deleted group counts once if it was read before it went, else not at all.
            for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(seen.count(made[i]), i != del || del < read ? 1u : 0u) << i;
            EXPECT_EQ(Objects().GetGroupCount(), 3u);
        }
    }
}

TEST_F(ArenaObjectsTest, MovesAndTurnsCarryEveryInstanceAndWrapTheHeading) {
    struct Case {
        float from;
        bool to; // moveTo the heading, else moveBy the turn
        float arg;
        float expected;
    };
    const Case cases[] = {{0.9f, false, 0.3f, 0.2f}, {0.2f, false, -0.3f, 0.9f}, {0.1f, true, 0.9f, 0.9f},
                          {0.9f, true, 0.1f, 0.1f}, {0.5f, false, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Objects().deleteAllToyGroups();
        // The trailer: two instances, the second well off the group's point.
        CArenaActorGroup* g = Make(SA_ETG_Trailer, MAv3(10, 0, 20), c.from);
        ASSERT_NE(g, nullptr);
        const MAv3 to(-5, 1, 7);
        if (c.to) g->moveTo(to, c.arg);
        else g->moveBy(to - MAv3(10, 0, 20), c.arg);
        EXPECT_NEAR(g->GetOrientY(), c.expected, 1e-5f);
        ExpectNear(g->GetPosition(), to, "group");
        for (unsigned i = 0; i < g->GetInstanceCount(); ++i) {
            const SAStoyModelInstance& inst = saToyGroups[SA_ETG_Trailer].aToyModelInstances[i];
            MAv3 offset = inst.posOffset;
            offset.rotate(saGetMAqFromOrientY(c.expected));
            ExpectNear(GetObjectPosition(g->GetInstance(i)), to + offset, "instance");
        }
    }
    // An empty group does not move.
    CArenaActorGroup* abstract = Make(SA_ETG_Car_Horizontal, MAv3(1, 0, 1), 0.5f);
    abstract->moveBy(MAv3(5, 0, 5), 0.25f);
    EXPECT_EQ(abstract->GetOrientY(), 0.5f);
}

TEST_F(ArenaObjectsTest, TheCarStartsAboveTheLastPodiumTheBusAheadOfIt) {
    MAv3 at;
    float orientY = 0.0f;
    saGetArenaCarStartPos(&at, &orientY, saCars[0]);
    ExpectNear(at, MAv3(84.56f, 4.2f, 107.84f), "the default podium");
    EXPECT_EQ(orientY, 0.75f);

    CArenaActorGroup* podium = Make(SA_ETG_Podium, MAv3(20, 0, -30), 0.125f);
    podium->moveTo(MAv3(-40, 0, 12), 0.3f);
    Objects().deleteAllToyGroups(); // the podium's place outlives its group
    Objects().getCarStartPos(&at, &orientY, saCars[0]);
    ExpectNear(at, MAv3(-40, 4.2f, 12), "any car");
    EXPECT_NEAR(orientY, 0.3f, 1e-6f);
    // The bus: 0.3 along the podium's forward axis, the way its heading turns (0, 0, 1).
    MAv3 forward(0, 0, 1);
    forward.rotate(saGetMAqFromOrientY(0.3f));
    Objects().getCarStartPos(&at, &orientY, 61);
    ExpectNear(at, MAv3(-40, 4.2f, 12) + forward * 0.3f, "the green bus");
}

TEST_F(ArenaObjectsTest, TheCursorPicksTheNearestGroupItTouchesAndTintsIt) {
    CArenaActorGroup* left = Make(SA_ETG_Crate, MAv3(0, 0, 0));
    CArenaActorGroup* right = Make(SA_ETG_Crate, MAv3(1, 0, 0));
    CArenaActorGroup* far = Make(SA_ETG_Crate, MAv3(20, 0, 0));
    ASSERT_NE(Actor(left, 0), nullptr);
    ASSERT_NE(Actor(left, 0)->m_pProp, nullptr) << "the crate prop is built when the actor is made";
    struct Case {
        float x;
        CArenaActorGroup* expected;
    } cases[] = {{0.7f, right}, {0.3f, left}, {0.5f, left} /* equal distances: the earlier */, {10.0f, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        far->setToyColourState(SA_ETCS_toyColourState_clash);
        PHbaseObj* cursor = Cursor(MAv3(c.x, 0.4f, 0));
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(Objects().checkCollisionAgainst(cursor, true), c.expected);
        for (CArenaActorGroup* g : {left, right, far})
            EXPECT_EQ(Actor(g, 0)->m_toyTint, g == c.expected ? SA_ETCS_toyColourState_selectable : SA_ETCS_toyColourState_normal);
        EXPECT_EQ(Objects().checkCollisionAgainst(cursor, false), c.expected) << "without colours, the same pick";
    }
    // A group moved onto another clashes with it; only the moved group is tinted (selected).
    far->setToyColourState(SA_ETCS_toyColourState_normal);
    left->setToyColourState(SA_ETCS_toyColourState_clash);
    far->moveTo(MAv3(1.6f, 0, 0), 0.0f);
    EXPECT_EQ(Objects().checkCollisionAgainst(far, true), right);
    EXPECT_EQ(Actor(far, 0)->m_toyTint, SA_ETCS_toyColourState_selected);
    EXPECT_EQ(Actor(left, 0)->m_toyTint, SA_ETCS_toyColourState_clash);
    far->moveTo(MAv3(20, 0, 0), 0.0f);
    EXPECT_EQ(Objects().checkCollisionAgainst(far, false), nullptr);
    // The tints' colours.
    EXPECT_EQ(saToyTintColour(SA_ETCS_toyColourState_selectable).z(), 1.5f);
    EXPECT_EQ(saToyTintColour(SA_ETCS_toyColourState_selected).x(), 1.5f);
    EXPECT_EQ(saToyTintColour(SA_ETCS_toyColourState_clash).y(), 0.5f);
}

TEST_F(ArenaObjectsTest, InPlayACarToyIsTheMissionsVehicleAndPropsTakeThePlayFlags) {
    const MAv3 at(10, 0, 20);
    const SAStoyModelInstance* inst = saToyGroups[SA_ETG_Billboard_Truck].aToyModelInstances;
    const MAv3 billboard = saToyInstancePosition(at, 0.25f, inst[1].posOffset);

    // Edit mode: props only, even with the vehicle registered.
    saSetMissionTableIdForVehicleId(short(114), short(0));
    CArenaActorGroup* g = Make(SA_ETG_Billboard_Truck, at, 0.25f, 0);
    ASSERT_NE(Actor(g, 0), nullptr);
    EXPECT_EQ(Actor(g, 0)->m_iToyExportIndex, aToyModels[SA_ETM_Billboard_Trailer].exportModelId);
    EXPECT_EQ(Actor(g, 0)->m_toyFlags, 0u);
    ExpectNear(GetObjectPosition(g->GetInstance(1)), billboard, "the billboard in edit");

    // Play: the trailer is the mission's vehicle (table entry 0), parked; the billboard a prop
    // lowered onto it.
    Objects().deleteAllToyGroups();
    Heards().clear();
    g = Make(SA_ETG_Billboard_Truck, at, 0.25f, 1);
    HOBJECT car = g->GetInstance(0);
    ASSERT_NE(car, nullptr);
    EXPECT_STREQ(GetClassName(car), "Car");
    std::vector<std::pair<DWORD, DWORD>> heard;
    for (const Heard& h : Heards())
        if (h.h == car && (h.id == MSG_CAR_SETVEHICLE || h.id == 384 || h.id == 386)) heard.emplace_back(h.id, h.param);
    EXPECT_EQ(heard, (std::vector<std::pair<DWORD, DWORD>>{{MSG_CAR_SETVEHICLE, DWORD(114 | 128)}, {DWORD(384), DWORD(0)}}));
    ASSERT_NE(Actor(g, 1), nullptr);
    EXPECT_EQ(Actor(g, 1)->m_toyFlags, u32(CArenaPropActor::bfPlaymode));
    ExpectNear(GetObjectPosition(g->GetInstance(1)), billboard - MAv3(0, 0.073f, 0), "the billboard in play");

    // Play with no vehicle of the mission for it: a prop.
    Objects().deleteAllToyGroups();
    saSetMissionTableIdForVehicleId(short(114), short(-1));
    g = Make(SA_ETG_Billboard_Truck, at, 0.25f, 1);
    EXPECT_NE(Actor(g, 0), nullptr);

    // Static and sleeping instances in play.
    CArenaActorGroup* trailer = Make(SA_ETG_Trailer, MAv3(-20, 0, 0), 0.0f, 1);
    EXPECT_EQ(Actor(trailer, 0)->m_toyFlags, u32(CArenaPropActor::bfPlaymode | CArenaPropActor::bfStatic));
    EXPECT_EQ(Actor(trailer, 1)->m_toyFlags, u32(CArenaPropActor::bfPlaymode | CArenaPropActor::bfSleeping));
}

TEST(ArenaToyOrientation, AModelStoodOnEndIsTurnedAQuarterAboutXThenToTheHeading) {
    const MAq q = getToyQuaternion(0.25f, true);
    MAv3 up(0, 1, 0);
    up.rotate(q);
    // A quarter about X takes up (0, 1, 0) to (0, 0, -1) in the model's frame; the heading then
    // turns that like any forward axis.
    MAv3 expected(0, 0, -1);
    expected.rotate(saGetMAqFromOrientY(0.25f));
    EXPECT_NEAR(up.x(), expected.x(), 1e-5f);
    EXPECT_NEAR(up.y(), expected.y(), 1e-5f);
    EXPECT_NEAR(up.z(), expected.z(), 1e-5f);
    const MAq flat = getToyQuaternion(0.25f, false), turn = saGetMAqFromOrientY(0.25f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(flat[k], turn[k]);
}

} // namespace
} // namespace kvtest
