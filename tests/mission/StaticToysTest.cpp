// Props placed as static arena toys, on the real physics engine: the bodies made from the toy
// cache's single-primitive copies (one for a one-primitive model, one per primitive from 1 on
// otherwise), handed to the arena's prop actor in order; one copy per toy shared by every placed
// copy and freed by Finalise; and the toy index, body and owner failures that make nothing and
// leave the cache as it was. Props come from the prop writer, in the mission's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Arena/ArenaPropActor.h"
#include "Game/Arena/ArenaToyTables.h"
#include "MissionFixture.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/StaticToys.h"
#include "System/PhysicsSetup.h"
#include "physics/model/mmModels.h"
#include "physics/objects/dynamics/dyDynamics.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "prop/PropWriter.h"
#include "NoLevelWorld.h"

namespace kvtest {
namespace {

// A crate whose collision model has n primitives: a lone box, or an outline (primitive 0, which
// the writer adds to a model of several solids or is given) and n - 1 boxes, box j standing 2j
// along x, so a body's primitive tells which one it was copied from.
kvprop::PropDesc Toy(int n) {
    kvprop::PropDesc p = kvprop::Crate();
    p.collision = kvpdl::Model{};
    for (int j = 0; j < (n == 1 ? 1 : n - 1); ++j)
        p.collision->solids.push_back(kvpdl::At(kvpdl::Box(1, 1, 1), 2.0f * j, 0, 0));
    if (n == 2) p.collision->bounding = kvpdl::Box(3, 3, 3);
    return p;
}

float PrimitiveX(PHcollisionModel* model) {
    MAm4 t;
    phCMPrimitiveGetTransform(phCMGetPrimitive(model, 0), &t);
    return t[3][0];
}

class StaticToysTest : public MissionTest {
protected:
    void SetUp() override {
        MissionTest::SetUp();
        kvtest::ForgetLevelWorld();
        g_PropToysCache.Initialise();
    }
    void TearDown() override {
        for (CProp* p : m_props) PropPoolDeleteProp(p);
        for (HOBJECT h : m_actors) g_pSystem->DeleteObject(h);
        g_PropToysCache.Finalise();
        g_pSystem->DestroyPhysicsEngine();
        MissionTest::TearDown();
    }
    // A mission whose props 0, 1 and 2 have models of 1, 2 and 3 primitives, 3 one of 4, on an
    // engine of room for nObjects bodies.
    void Load(int nObjects = 32) {
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(nObjects, 1, false), 1);
        mps::Mission m = mps::Drive();
        kvprop::TableDesc desc;
        desc.props = {Toy(1), Toy(2), Toy(3), Toy(4)};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
        ASSERT_TRUE(MissionTest::Load(m));
    }
    HOBJECT Owner() {
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        HOBJECT h = g_pSystem->CreateActor("CArenaPropActor", &cs);
        if (h) m_actors.push_back(h);
        return h;
    }
    CProp* Place(HOBJECT hOwner, int iToy, MAv3 at = MAv3(5, 0, 0)) {
        CProp* p = mission()->CreateProp(hOwner, iToy, at, MAq(), 0, 1);
        if (p) m_props.push_back(p);
        return p;
    }
    OBobject* Bodies(int iToy, HOBJECT hOwner) {
        MAv3 at(0, 0, 0);
        MAq q;
        return CreatePropPhysicsObject(g_pPhysicsEngine, mission()->GetPropRecord(iToy), &at, &q, iToy, hOwner);
    }

    std::vector<CProp*> m_props;
    std::vector<HOBJECT> m_actors;
};

TEST_F(StaticToysTest, AToyIsMadeOfOneStaticBodyPerPrimitiveFromThe2ndOnAllHandedToItsActor) {
    Load();
    struct Case {
        int toy;
        std::vector<float> primitiveX; // of each body, in order
    } cases[] = {{0, {0.0f}}, {1, {0.0f}}, {2, {0.0f, 2.0f}}, {3, {0.0f, 2.0f, 4.0f}}};
    for (const Case& c : cases) {
        ASSERT_EQ(phCMGetCount(mission()->GetPropRecord(c.toy)->pCollision.get()), c.toy + 1);
        HOBJECT h = Owner();
        ASSERT_NE(h, nullptr);
        CProp* p = Place(h, c.toy);
        ASSERT_NE(p, nullptr) << c.toy;
        CArenaPropActor* actor = saGetArenaPropActor(h);
        ASSERT_NE(actor, nullptr);
        const CStaticToyCollisionPrimitive* entry = g_PropToysCache.GetStaticToy(c.toy);
        ASSERT_EQ(actor->m_nStaticObjects, c.primitiveX.size()) << c.toy;
        EXPECT_EQ(entry->colModelCount, static_cast<int>(c.primitiveX.size())) << c.toy;
        EXPECT_EQ(actor->m_ppStaticObjects[0], &p->m_pPhysicsObject->head) << "the first is the prop's own";
        EXPECT_EQ(GetPhysicsObject(h), p->m_pPhysicsObject) << "and the actor's";
        for (size_t i = 0; i < c.primitiveX.size(); ++i) {
            OBobject* o = reinterpret_cast<OBobject*>(actor->m_ppStaticObjects[i]);
            EXPECT_EQ(phObjectMotionType(o), DY_STATIC) << c.toy << " body " << i;
            EXPECT_EQ(phObjectGetLineCheck(&o->head), 1u);
            EXPECT_EQ(o->head.group, 2u);
            EXPECT_EQ(o->head.model, g_PropToysCache.GetCollisionModel(c.toy, static_cast<int>(i)));
            EXPECT_EQ(phCMGetCount(o->head.model), 1) << "a single-primitive copy";
            EXPECT_FLOAT_EQ(PrimitiveX(o->head.model), c.primitiveX[i]) << c.toy << " body " << i;
            EXPECT_NEAR((*phObjectPosition(&o->head))[0], 5.0f, 1e-5f);
        }
    }
}

TEST_F(StaticToysTest, OneCopyPerToyIsSharedByItsPlacedCopiesUntilFinalise) {
    Load();
    CProp* first = Place(Owner(), 2);
    ASSERT_NE(first, nullptr);
    PHcollisionModel* block = g_PropToysCache.GetStaticToy(2)->collisionModel;
    ASSERT_NE(block, nullptr);
    CProp* second = Place(Owner(), 2, MAv3(-5, 0, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_PropToysCache.GetStaticToy(2)->collisionModel, block);
    EXPECT_EQ(first->m_pPhysicsObject->head.model, second->m_pPhysicsObject->head.model);
    EXPECT_EQ(g_PropToysCache.GetStaticToy(1)->collisionModel, nullptr) << "no copies of a toy not placed";

    // Entries out of range, and models past a toy's copies, are not there.
    EXPECT_EQ(g_PropToysCache.GetStaticToy(50), nullptr);
    EXPECT_EQ(g_PropToysCache.GetStaticToy(-1), nullptr);
    EXPECT_EQ(g_PropToysCache.GetCollisionModel(2, 2), nullptr);
    EXPECT_EQ(g_PropToysCache.GetCollisionModel(7, 0), nullptr) << "no prop 7";

    for (CProp* p : m_props) PropPoolDeleteProp(p);
    m_props.clear();
    g_PropToysCache.Finalise();
    for (int i = 0; i < CStaticToysCache::MAX_TOYS; ++i) {
        const CStaticToyCollisionPrimitive* e = g_PropToysCache.GetStaticToy(i);
        EXPECT_EQ(e->id, i);
        EXPECT_EQ(e->collisionModel, nullptr);
        EXPECT_EQ(e->colModelCount, 0);
    }
}

// What cannot be made makes nothing: no body is left in the engine, no list with an actor, and
// the cache holds what it held before.
TEST_F(StaticToysTest, AToyThatCannotBeMadeWhollyMakesNothing) {
    Load(3); // room for three bodies
    HOBJECT h = Owner();
    // A toy index of 50 or more.
    EXPECT_EQ(CreatePropPhysicsObject(g_pPhysicsEngine, mission()->GetPropRecord(0), nullptr, nullptr, 50, h), nullptr);
    // Several bodies and no arena actor to hold them (one body needs none: the prop holds it).
    EXPECT_EQ(Bodies(2, nullptr), nullptr);
    EXPECT_EQ(g_PropToysCache.GetStaticToy(2)->collisionModel, nullptr);
    OBobject* alone = Bodies(0, nullptr);
    ASSERT_NE(alone, nullptr);
    phObjectKill(&alone->head);
    // Four primitives need three bodies; with two of the engine's three taken the third fails.
    ASSERT_NE(Place(Owner(), 2), nullptr);
    EXPECT_EQ(Bodies(3, h), nullptr);
    EXPECT_EQ(g_PropToysCache.GetStaticToy(3)->collisionModel, nullptr) << "the copies made for it went again";
    EXPECT_EQ(saGetArenaPropActor(h)->m_nStaticObjects, 0u);
    // Copies held before a failure stay: toy 2's, whose third body has no room now.
    PHcollisionModel* held = g_PropToysCache.GetStaticToy(2)->collisionModel;
    EXPECT_EQ(Place(Owner(), 2), nullptr);
    EXPECT_EQ(g_PropToysCache.GetStaticToy(2)->collisionModel, held);
    // The engine got back every body a failure made: the one free slot still takes a body.
    OBobject* last = Bodies(0, nullptr);
    ASSERT_NE(last, nullptr);
    phObjectKill(&last->head);
}

TEST_F(StaticToysTest, AnActorGoingKillsTheBodiesAfterTheFirst) {
    Load(4);
    HOBJECT h = Owner();
    ASSERT_NE(Place(h, 3), nullptr); // three bodies
    // The prop's own body (the first) goes with the prop, the other two with the actor: then
    // the whole engine is free again.
    PropPoolDeleteProp(m_props.back());
    m_props.clear();
    g_pSystem->DeleteObject(h);
    m_actors.clear();
    std::vector<OBobject*> made;
    for (int i = 0; i < 4; ++i) {
        OBobject* o = Bodies(0, nullptr);
        ASSERT_NE(o, nullptr) << i;
        made.push_back(o);
    }
    for (OBobject* o : made) phObjectKill(&o->head);
}

TEST_F(StaticToysTest, AToyGroupIsStaticWhenItsFirstModelIs) {
    struct Case {
        int group;
        bool isStatic;
    } cases[] = {{0, true}, {3, false}, {6, false}, {7, false}, {17, true}, {22, false}, {23, true},
                 {31, true}, {33, false}, {39, false}, {40, false}, {-1, false}};
    for (const Case& c : cases) EXPECT_EQ(g_PropToysCache.IsToyStatic(c.group), c.isStatic) << c.group;
}

} // namespace
} // namespace kvtest
