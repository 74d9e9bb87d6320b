// Breakable props and their parts on the real physics engine: creation, contacts and the crash
// hold-off, the damage thresholds, breaking off (order, whole-prop breaks, debris), part bodies
// near the player, drawing with shadows, part positions and snapshots.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "Mission/ObjectSnapshot.h"
#include "PropFixture.h"
#include "sound/ImpactProbe.h"
#include "System/Serialise.h"
#include "physics/objects/dynamics/dyDynamics.h"
#include "physics/objects/obObject.h"

using namespace kvtest;

namespace {

kvpdl::Model SmallBox() { return kvpdl::Model{{kvpdl::Box(0.3f, 0.3f, 0.3f)}, std::nullopt}; }

// A prop of three top-level parts (root, then siblings a and b); the root has child c. None has
// a collision model, so each flies as debris when it comes off.
kvprop::PropDesc Tree() {
    kvprop::PropDesc p = kvprop::Crate();
    p.parts = {PartPanel(0, {PartPanel(0)}), PartPanel(0), PartPanel(0)};
    return p;
}

class PropCreateTest : public PropTest {};

TEST_F(PropCreateTest, BodyPoseFlagsAndFailures) {
    kvprop::PropDesc moved = kvprop::Crate();
    moved.gfxToPhysics = kvprop::Translation(0.0f, 0.5f, 0.0f);
    kvprop::PropDesc bare = kvprop::Crate();
    bare.collision.reset();
    kvprop::PropDesc noParts = kvprop::Crate();
    noParts.parts.clear();
    Table({moved, bare, noParts});

    // The body sits at inverse(gfx-to-physics) x M: half a unit below the graphics origin here,
    // and turned with it.
    const MAq quarter(0.0f, std::sin(0.785398f), 0.0f, std::cos(0.785398f));
    CProp* p = Make(0, MAv3(3, 1, 2), PROPCREATE_NODAMAGE | PROPCREATE_NOBREAK, quarter);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->m_pPhysicsObject, nullptr);
    const MAv3* at = phObjectPosition(&p->m_pPhysicsObject->head);
    EXPECT_NEAR(at->x(), 3.0f, 1e-5f);
    EXPECT_NEAR(at->y(), 0.5f, 1e-5f);
    EXPECT_NEAR(at->z(), 2.0f, 1e-5f);
    const MAm4 body = *phObjectTransform(&p->m_pPhysicsObject->head);
    const MAm4 expected(quarter, MAv3(0, 0, 0));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(body[r][c], expected[r][c], 1e-5f) << r << c;
    EXPECT_TRUE(p->m_isDontDamage && p->m_isDontBreak);
    EXPECT_FALSE(p->m_isGeo);
    EXPECT_EQ(phObjectMotionType(p->m_pPhysicsObject), DY_DYNAMIC);
    ASSERT_NE(p->m_pRoot, nullptr);
    EXPECT_EQ(p->m_pRoot->damage, 1.0f);
    EXPECT_EQ(p->FramesToMakeShadowsFor, 3);

    CProp* asleep = Make(0, MAv3(0, 0, 0), PROPCREATE_ASLEEP | PROPCREATE_GEO);
    ASSERT_NE(asleep, nullptr);
    EXPECT_EQ(phObjectMotionType(asleep->m_pPhysicsObject), DY_SLEEPING);
    EXPECT_TRUE(asleep->m_isGeo);

    // Without a collision model: no body, but the parts are there.
    CProp* display = Make(1);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->m_pPhysicsObject, nullptr);
    EXPECT_NE(display->m_pRoot, nullptr);

    EXPECT_EQ(Make(2), nullptr) << "no part tree";
    EXPECT_EQ(Make(7), nullptr) << "no record";
    g_pPhysicsEngine = nullptr;
    EXPECT_EQ(Make(0), nullptr) << "no body for a prop with collision";
    g_pPhysicsEngine = m_pEngine;
}

TEST_F(PropCreateTest, ThePoolRunningOutFailsCreationAndLosesNoSlot) {
    Table({Tree()});
    PropSeam().nPartSlots = 3; // the tree has four parts
    CProp* p = PropPoolNewProp();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Create(nullptr, Record(0), MAv3(0, 0, 0), MAq(), 1, 0, 0), 0);
    PropPoolDeleteProp(p);
    EXPECT_EQ(PropPoolLiveParts(), 0);
    EXPECT_EQ(PropPoolLiveProps(), 0);
    PropSeam().nPartSlots = -1;
    PropSeam().nPropSlots = 0;
    EXPECT_EQ(PropPoolNewProp(), nullptr);
    PropSeam().nPropSlots = -1;
}

class PropContactTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        m_pImpacts = std::make_unique<kvtest::ImpactProbe>();
    }
    void TearDown() override {
        m_pImpacts.reset();
        PropTest::TearDown();
    }
    static size_t Sounds() { return kvtest::ImpactProbe::Started().size(); }
    std::unique_ptr<kvtest::ImpactProbe> m_pImpacts;
};

TEST_F(PropContactTest, SoftContactsAreIgnoredAndHardOnesSoundOncePerHoldOff) {
    kvprop::PropDesc crate = kvprop::Crate();
    crate.fragility = crate.toughness = -1.0f; // the slightest hit dents it
    Table({crate});
    CProp* p = Make(0);
    ASSERT_NE(p, nullptr);
    COLLISIONINFO soft = Contact(MAv3(0.1f, 0, 0), MAv3(0.5f, 0, 0));
    p->OnPostCollision(&soft);
    EXPECT_EQ(p->m_pRoot->damage, 1.0f) << "an impulse of 0.1 is ignored";
    COLLISIONINFO light = Contact(MAv3(0.11f, 0, 0), MAv3(0.5f, 0, 0));
    p->OnPostCollision(&light);
    EXPECT_LT(p->m_pRoot->damage, 1.0f);
    EXPECT_EQ(Sounds(), 0u);

    const MAv3 hard(100.0f, 100.0f, 1.0f);
    COLLISIONINFO c = Contact(hard, MAv3(0.5f, 0, 0));
    p->OnPostCollision(&c);
    ASSERT_EQ(Sounds(), 1u);
    EXPECT_FLOAT_EQ(c.impulse.x(), 400.0f) << "the contact's impulse is multiplied by 4";
    const float j = std::sqrt(hard.dot(hard));
    u32 bits;
    std::memcpy(&bits, &j, 4);
    ASSERT_GT(bits & 15u, 1u) << "pick an impulse whose hold-off is worth testing";
    EXPECT_EQ(p->frames_until_crash, static_cast<int>(bits & 15u));
    // Within the hold-off another hard hit is silent; once it has run out it sounds again.
    const int holdOff = p->frames_until_crash;
    for (int f = 0; f < holdOff - 1; ++f) p->OnUpdate();
    COLLISIONINFO again = Contact(hard, MAv3(0.5f, 0, 0));
    kvtest::ImpactProbe::Quiet(); // the impact sounds' own hold-off is shorter
    p->OnPostCollision(&again);
    EXPECT_EQ(Sounds(), 1u);
    p->OnUpdate();
    again = Contact(hard, MAv3(0.5f, 0, 0));
    p->OnPostCollision(&again);
    EXPECT_EQ(Sounds(), 2u);
}

TEST_F(PropContactTest, DamageThresholds) {
    // The crate: mass 20; one panel centred on the body's origin.
    struct Case {
        float fragility, toughness;
        int flags;
        float j, distance;
        unsigned createFlags;
        int result;
        float damage;
        bool broken;
    } cases[] = {
        {0.5f, 2.0f, 1, 0.99f, 0.5f, 0, 0, 1.0f, false},         // below 0.1 frag (frag 10)
        {0.5f, 2.0f, 1, 1.0f, 0.5f, 0, 0, 1.0f - 2.0f / 320.0f, false}, // jd 2, step jd / (8 tough)
        {0.5f, 2.0f, 1, 100.0f, 0.5f, 0, 0, 0.375f, false},      // over 10 frag, but not breakable
        {0.5f, 2.0f, 1, 200.0f, 0.5f, 0, 0, 0.0f, false},        // a step is at most 1
        {1.0f, 2.0f, 3, 1000.0f, 0.5f, 0, 0, 1.0f, false},       // fragility exactly 1: never damaged
        {-1.0f, -1.0f, 1, 0.01f, 1.0f, 0, 0, 0.9375f, false},    // -1: 0.001 x mass
        {0.5f, 2.0f, 3, 50.0f, 0.25f, 0, 1, 0.0f, true},         // jd 200 > 10 frag: off
        {0.5f, 2.0f, 3, 50.0f, 0.5f, 0, 0, 0.6875f, false},      // jd 100 is not over 10 frag
        {0.5f, 2.0f, 8, 50.0f, 0.25f, 0, 1, 0.0f, true},         // flag 8 breaks too
        {0.5f, 2.0f, 3, 50.0f, 0.25f, PROPCREATE_NOBREAK, 1, 0.0f, false},
        {0.5f, 2.0f, 1, 100.0f, 0.5f, PROPCREATE_NODAMAGE, 0, 1.0f, false},
        {0.5f, 2.0f, 3, 50.0f, 0.25f, PROPCREATE_NODAMAGE, 1, 0.0f, true},
        {0.5f, 2.0f, 3, 1.0f, 0.0f, 0, 1, 0.0f, true},           // on the centre: the hardest hit
    };
    Table({kvprop::Crate()});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fragility << " " << c.flags << " j " << c.j << " d " << c.distance << " f "
                                        << c.createFlags);
        Record(0)->fragility = c.fragility;
        Record(0)->toughness = c.toughness;
        Record(0)->pParts->pData->iPanelFlags = c.flags;
        CProp* p = Make(0, MAv3(0, 0, 0), c.createFlags);
        ASSERT_NE(p, nullptr);
        _tagPROP_PHYSICS physics{MAv4(1, 1, 1, 0), 20.0f, p, MAm4::CreateIdentity()};
        COLLISIONINFO contact = Contact(MAv3(c.j, 0, 0), MAv3(c.distance, 0, 0));
        EXPECT_EQ(p->m_pRoot->OnDamage(&contact, Record(0)->gfxToPhysicsTransform, &physics, c.j), c.result);
        EXPECT_NEAR(p->m_pRoot->damage, c.damage, 1e-5f);
        EXPECT_TRUE(std::isfinite(p->m_pRoot->damage));
        EXPECT_EQ(p->m_pRoot->IsBrokenOff(), c.broken);
        if (c.broken) {
            EXPECT_EQ(p->m_pRoot->OnDamage(&contact, Record(0)->gfxToPhysicsTransform, &physics, c.j), 0)
                << "a broken-off part takes no more damage";
        }
    }
}

class PropBreakTest : public PropTest {};

TEST_F(PropBreakTest, SiblingsComeOffFirstThenChildrenThenTheirParent) {
    Table({Tree()});
    CProp* p = Make(0);
    ASSERT_NE(p, nullptr);
    CPart* root = p->m_pRoot;
    CPart* a = root->m_pSibling;
    CPart* b = a->m_pSibling;
    CPart* c = root->m_pChild;
    p->DetachAll(MAv3(0, 0, 0), 1.0f);
    // Spin indices follow the order the parts came off in.
    EXPECT_EQ(b->m_spinIndex, 0);
    EXPECT_EQ(a->m_spinIndex, 1);
    EXPECT_EQ(c->m_spinIndex, 2);
    EXPECT_EQ(root->m_spinIndex, 3);
    for (CPart* part : {root, a, b, c}) EXPECT_TRUE(part->IsBrokenOff());
    // The body goes on the next update, once every top-level part is off.
    EXPECT_NE(p->m_pPhysicsObject, nullptr);
    p->OnUpdate();
    EXPECT_EQ(p->m_pPhysicsObject, nullptr);
}

TEST_F(PropBreakTest, AFlag16PanelBreaksTheWholePropAndAPartComesOffWithItsParent) {
    kvprop::PropDesc p16 = Tree();
    p16.fragility = 0.01f;
    p16.parts[0].children[0].panel->flags = PANEL_BREAKABLE | PANEL_BREAKS_PROP;
    kvprop::PropDesc plain = Tree();
    plain.fragility = 0.01f;
    plain.parts[0].panel->flags = PANEL_BREAKABLE;
    Table({p16, plain});

    CProp* whole = Make(0);
    ASSERT_NE(whole, nullptr);
    COLLISIONINFO hit = Contact(MAv3(50, 0, 0), MAv3(0.1f, 0, 0));
    whole->OnPostCollision(&hit);
    for (CPart* part : {whole->m_pRoot, whole->m_pRoot->m_pSibling, whole->m_pRoot->m_pSibling->m_pSibling,
                        whole->m_pRoot->m_pChild})
        EXPECT_TRUE(part->IsBrokenOff());

    // Breaking the root takes its child along, not its siblings.
    CProp* one = Make(1);
    ASSERT_NE(one, nullptr);
    hit = Contact(MAv3(50, 0, 0), MAv3(0.1f, 0, 0));
    one->OnPostCollision(&hit);
    EXPECT_TRUE(one->m_pRoot->IsBrokenOff());
    EXPECT_TRUE(one->m_pRoot->m_pChild->IsBrokenOff());
    EXPECT_FALSE(one->m_pRoot->m_pSibling->IsBrokenOff());
}

// Breaking the whole prop takes each sibling chain first, then the child subtree, then the part;
// a part found already off ends the break-up there, so everything still to come after it, on the
// way back to the root, stays on.
TEST_F(PropBreakTest, APartAlreadyOffStopsTheWholePropsBreakUpWhereItIsMet) {
    Table({Tree()});
    enum Which { kNone, kRoot, kA, kB, kC }; // the root, its siblings a and b, its child c
    struct Case {
        const char* what;
        Which first;                // off before the break-up
        std::vector<Which> off;     // off after it
    } cases[] = {
        {"nothing off before: all of it", kNone, {kRoot, kA, kB, kC}},
        {"the last sibling: nothing more", kB, {kB}},
        {"the middle sibling: the one after it", kA, {kA, kB}},
        {"the root's child: the siblings, not the root", kC, {kA, kB, kC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProp* p = Make(0);
        ASSERT_NE(p, nullptr);
        CPart* parts[] = {nullptr, p->m_pRoot, p->m_pRoot->m_pSibling, p->m_pRoot->m_pSibling->m_pSibling,
                          p->m_pRoot->m_pChild};
        _tagPROP_PHYSICS physics{MAv4(1, 1, 1, 0), 20.0f, p, MAm4::CreateIdentity()};
        if (c.first != kNone) {
            ASSERT_EQ(parts[c.first]->OnDetach(MAm4::CreateIdentity(), &physics, false, MAv3(0, 0, 0), 1.0f), 1);
        }
        p->DetachAll(MAv3(0, 0, 0), 1.0f);
        for (Which w : {kRoot, kA, kB, kC}) {
            const bool expected = std::find(c.off.begin(), c.off.end(), w) != c.off.end();
            EXPECT_EQ(parts[w]->IsBrokenOff(), expected) << "part " << w;
        }
    }
}

TEST_F(PropBreakTest, DebrisFliesFallsAndDisappearsAfter120Frames) {
    kvprop::PropDesc hidden = Tree();
    hidden.parts = {PartPanel(PANEL_BREAKABLE2)};
    Table({Tree(), hidden});
    CProp* p = Make(0, MAv3(0, 5, 0));
    ASSERT_NE(p, nullptr);
    CPart* b = p->m_pRoot->m_pSibling->m_pSibling; // the first to come off
    GameSrand(7);
    int r[3];
    for (int& x : r) x = GameRand() & 0xFFF;
    GameSrand(7);
    const MAv3 v(1.0f, 0.0f, -1.0f);
    const float s = 10.0f;
    p->DetachAll(v, s);
    const float k = s * 0.003f;
    EXPECT_NEAR(b->m_detachVel[0], (v[0] - 0.2f + r[0] * 0.4f / 4095.0f) * k, 1e-6f);
    EXPECT_NEAR(b->m_detachVel[1], (v[1] + 0.3f + r[1] * 0.6f / 4095.0f) * k, 1e-6f);
    EXPECT_NEAR(b->m_detachVel[2], (v[2] - 0.2f + r[2] * 0.4f / 4095.0f) * k, 1e-6f);
    EXPECT_EQ(b->m_stillAlive, 120);

    const float vy = b->m_detachVel[1];
    const float y0 = b->m_detachTransform[3][1];
    float y = y0;
    for (int f = 1; f <= 120; ++f) {
        p->OnUpdate();
        y += vy - 0.003f * f;
        ASSERT_NEAR(b->m_detachVel[1], vy - 0.003f * f, 1e-5f) << f;
        ASSERT_NEAR(b->m_detachTransform[3][1], y, 1e-3f) << f;
    }
    EXPECT_EQ(b->m_stillAlive, 0);
    p->OnUpdate();
    EXPECT_NEAR(b->m_detachTransform[3][1], y, 1e-3f) << "spent debris stays where it is";
    Seen().instances.clear();
    p->OnRender(nullptr, nullptr);
    EXPECT_TRUE(Seen().instances.empty()) << "spent debris is not drawn";

    // A flag-8 panel off without a body is neither moved nor drawn.
    CProp* h = Make(1);
    ASSERT_NE(h, nullptr);
    h->DetachAll(MAv3(0, 0, 0), 1.0f);
    EXPECT_TRUE(h->m_pRoot->IsBrokenOff());
    EXPECT_EQ(h->m_pRoot->m_stillAlive, 0);
    Seen().instances.clear();
    h->OnRender(nullptr, nullptr);
    EXPECT_TRUE(Seen().instances.empty());
}

TEST_F(PropBreakTest, PartBodiesTakeTheirGroupAndMaskFromSubtypeAndFlags) {
    struct Case {
        int subtype, flags;
        unsigned group, mask;
        int motion;
    } cases[] = {{PROP_PST_NONE, 2, 7, 1, DY_DYNAMIC},
                 {PROP_PST_COLLIDE, 2, 0, 1, DY_DYNAMIC},
                 {PROP_PST_LARGE_PANEL, 2, 0, 15, DY_DYNAMIC},
                 {PROP_PST_NONE, 2 | PANEL_STATIC_BODY, 2, 15, DY_STATIC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype * 100 + c.flags);
        kvprop::PropDesc desc = kvprop::Crate();
        desc.parts = {PartPanel(c.flags)};
        desc.parts[0].subtype = c.subtype;
        desc.parts[0].panel->collision = SmallBox();
        desc.parts[0].panel->mass = 3.0f;
        desc.parts[0].panel->inertia = {0.5f, 0.6f, 0.7f, 0};
        Table({desc});
        CProp* p = Make(0, MAv3(1, 2, 3));
        ASSERT_NE(p, nullptr);
        p->DetachAll(MAv3(0, 0, 0), 1.0f);
        OBobject* o = p->m_pRoot->m_pPhysicsObject;
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(phObjectCollisionGroupGet(&o->head), c.group);
        EXPECT_EQ(phObjectGetLineCheck(&o->head) & ~OB_LINECHECK_STATIC, c.mask);
        EXPECT_EQ(phObjectMotionType(o), c.motion);
        EXPECT_NEAR(phObjectPosition(&o->head)->y(), 2.0f, 1e-5f) << "where the panel was";
        if (c.motion == DY_DYNAMIC) {
            EXPECT_FLOAT_EQ(phObjectMass(o), 3.0f);
            EXPECT_FLOAT_EQ(phObjectMassTensor(o)->y(), 0.6f);
        }
    }
}

class PropNearPlayerTest : public PropTest {};

TEST_F(PropNearPlayerTest, PlayerCloseUnderTwentyUnits) {
    Table({kvprop::Crate()});
    Car car; // without a handle: at the origin
    gs_pPlayerCar = &car;
    struct Case {
        float x;
        bool close;
    } cases[] = {{0.0f, true}, {19.9f, true}, {20.0f, false}, {-25.0f, false}};
    for (const Case& c : cases) {
        CProp* p = Make(0, MAv3(c.x, 0, 0), PROPCREATE_ASLEEP);
        ASSERT_NE(p, nullptr);
        p->OnUpdate();
        EXPECT_EQ(p->PlayerClose != 0, c.close) << c.x;
    }
    gs_pPlayerCar = nullptr;
    CProp* p = Make(0, MAv3(0, 0, 0), PROPCREATE_ASLEEP);
    p->OnUpdate();
    EXPECT_FALSE(p->PlayerClose) << "no player car";
}

TEST_F(PropNearPlayerTest, OneNewPartBodyPerFrameParkedAboveAndDroppedWhenThePlayerLeaves) {
    kvprop::PropDesc desc = kvprop::Crate();
    desc.parts = {PartPanel(2, {PartPanel(2), PartPanel(2)})};
    for (auto* part : {&desc.parts[0], &desc.parts[0].children[0], &desc.parts[0].children[1]})
        part->panel->collision = SmallBox();
    Table({desc});
    Car car;
    gs_pPlayerCar = &car;
    CProp* p = Make(0, MAv3(0, 1, 0), PROPCREATE_ASLEEP);
    ASSERT_NE(p, nullptr);
    auto bodies = [&] {
        int n = 0;
        for (CPart* part : {p->m_pRoot, p->m_pRoot->m_pChild, p->m_pRoot->m_pChild->m_pSibling})
            n += part->m_pPhysicsObject != nullptr;
        return n;
    };
    for (int frame = 1; frame <= 4; ++frame) {
        p->OnUpdate();
        EXPECT_EQ(bodies(), std::min(frame, 3)) << frame;
    }
    OBobject* parked = p->m_pRoot->m_pPhysicsObject;
    EXPECT_NEAR(phObjectPosition(&parked->head)->y(), 2001.0f, 1e-3f);
    EXPECT_EQ(phObjectMotionType(parked), DY_SLEEPING);
    // Breaking off wakes the parked body where the part is.
    p->DetachAll(MAv3(0, 0, 0), 1.0f);
    EXPECT_NEAR(phObjectPosition(&parked->head)->y(), 1.0f, 1e-3f);
    EXPECT_EQ(phObjectMotionType(parked), DY_DYNAMIC);

    CProp* q = Make(0, MAv3(0, 1, 0), PROPCREATE_ASLEEP);
    q->OnUpdate();
    EXPECT_NE(q->m_pRoot->m_pPhysicsObject, nullptr);
    gs_pPlayerCar = nullptr;
    q->OnUpdate();
    EXPECT_EQ(q->m_pRoot->m_pPhysicsObject, nullptr) << "attached parts drop their bodies";
}

class PropDrawTest : public PropTest {};

TEST_F(PropDrawTest, ShadowRangeDepthOffsetAndRebuildCounter) {
    struct Case {
        float radius, depth;
        bool drawn;
        float offset;
    } cases[] = {{1.0f, 26.9f, true, 7.0f},  {1.0f, 27.0f, false, 0.0f},  {5.0f, 54.9f, true, 7.0f},
                 {5.0f, 55.0f, false, 0.0f}, {6.0f, 149.9f, true, 20.0f}, {6.0f, 150.0f, false, 0.0f}};
    enableShadows = true;
    std::vector<kvprop::PropDesc> descs;
    for (const Case& c : cases) {
        kvprop::PropDesc s = kvprop::Crate();
        s.sphere = {0, 0, 0, c.radius};
        descs.push_back(s);
    }
    Table(descs);
    shadowDepthHack_g = 1.5f;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.radius << " at " << c.depth);
        CProp* p = Make(static_cast<int>(i), MAv3(0, 0, 0), PROPCREATE_ASLEEP);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->shadowVolumes[0] && p->shadowVolumes[1]);
        Seen().shadows.clear();
        Seen().depth = c.depth;
        p->OnRender(nullptr, nullptr);
        ASSERT_EQ(Seen().shadows.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(Seen().shadows[0].depthOffset, c.offset);
        }
        EXPECT_EQ(shadowDepthHack_g, 1.5f) << "restored";
    }
    // A body at rest counts down by one per drawn frame and starts again at 3 below -63.
    Seen().depth = 1.0f;
    Seen().shadows.clear();
    CProp* p = Make(0, MAv3(0, 0, 0), PROPCREATE_ASLEEP);
    for (int f = 0; f < 68; ++f) p->OnRender(nullptr, nullptr);
    ASSERT_EQ(Seen().shadows.size(), 68u);
    EXPECT_EQ(Seen().shadows[0].counter, 2);
    EXPECT_EQ(Seen().shadows[65].counter, -63);
    EXPECT_EQ(Seen().shadows[66].counter, 3);
    EXPECT_EQ(Seen().shadows[67].counter, 2);
    // Culled props still cast their shadow; a prop with every part off casts none.
    Seen().shadows.clear();
    Seen().culled = true;
    p->OnRender(nullptr, nullptr);
    EXPECT_EQ(Seen().shadows.size(), 1u);
    p->DetachAll(MAv3(0, 0, 0), 1.0f);
    Seen().shadows.clear();
    p->OnRender(nullptr, nullptr);
    EXPECT_TRUE(Seen().shadows.empty());
    enableShadows = false;
}

TEST_F(PropDrawTest, PartsDrawDentedTintedOrHidden) {
    kvprop::PropDesc desc = kvprop::Crate();
    desc.parts = {PartPanel(PANEL_DAMAGEABLE, {PartPanel(0)}), PartPanel(PANEL_BREAKABLE2, {PartPanel(0)})};
    desc.parts[0].panel->transform = kvprop::Translation(0, 1, 0);
    desc.parts[0].children[0].panel->transform = kvprop::Translation(2, 0, 0);
    Table({desc});
    CProp* p = Make(0, MAv3(10, 0, 0));
    ASSERT_NE(p, nullptr);
    p->m_pRoot->damage = 0.25f;
    CProp::SetTintingColour(MAv4(0.5f, 0.25f, 1.0f, 1.0f));
    CProp::SetTintingEnable(true);
    MAm4 world = MAm4::CreateIdentity();
    world[3][0] = 10.0f;
    p->OnRender(&world, nullptr);
    CProp::SetTintingEnable(false);
    // Drawn: the flag-8 sibling, then the dented root, then the root's child; the flag-8 panel
    // hides its child while it is attached.
    ASSERT_EQ(Seen().instances.size(), 3u);
    const PropRenderInstance& hider = Seen().instances[0];
    const PropRenderInstance& dented = Seen().instances[1];
    const PropRenderInstance& child = Seen().instances[2];
    EXPECT_TRUE(dented.morph);
    EXPECT_FALSE(dented.tinted) << "dented panels are not tinted";
    EXPECT_EQ(dented.damage, 0.25f);
    EXPECT_NEAR(dented.world[3][0], 10.0f, 1e-5f);
    EXPECT_NEAR(dented.world[3][1], 1.0f, 1e-5f);
    EXPECT_TRUE(hider.tinted && !hider.morph);
    EXPECT_EQ(hider.tint[1], 0.25f);
    EXPECT_NEAR(child.world[3][0], 12.0f, 1e-5f) << "children are placed from their parent";
    EXPECT_NEAR(child.world[3][1], 1.0f, 1e-5f);
    EXPECT_EQ(child.closestZ, Seen().depth);
    // A culled prop draws no attached part.
    Seen().instances.clear();
    Seen().culled = true;
    p->OnRender(&world, nullptr);
    EXPECT_TRUE(Seen().instances.empty());
}

TEST_F(PropDrawTest, APartThatIsNeitherPanelNorFragmentHasNoPanelWhateverItsDataSays) {
    // The root's child is a part of type 2 whose data offset points 4 bytes into the prop record
    // (words that read as a panel of nonsense); its own child is a panel placed two units up.
    kvprop::PropDesc desc = kvprop::Crate();
    kvprop::PartDesc marker;
    marker.type = 2;
    marker.data = 4;
    marker.children = {PartPanel(0)};
    marker.children[0].panel->transform = kvprop::Translation(0, 2, 0);
    desc.parts = {PartPanel(PANEL_DAMAGEABLE, {marker})};
    desc.parts[0].panel->transform = kvprop::Translation(1, 0, 0);
    Table({desc});
    CProp* p = Make(0);
    ASSERT_NE(p, nullptr);
    CPart* m = p->m_pRoot->m_pChild;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetPartType(), 2);
    EXPECT_EQ(m->GetPanel(), nullptr);
    EXPECT_EQ(m->GetPanelFlag(), 0);
    MAm4 world = MAm4::CreateIdentity();
    p->OnRender(&world, nullptr);
    // The root and the marker's child; the marker draws nothing and passes its parent's transform on.
    ASSERT_EQ(Seen().instances.size(), 2u);
    EXPECT_NEAR(Seen().instances[1].world[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(Seen().instances[1].world[3][1], 2.0f, 1e-5f);
    // A hard contact reaches through it without reading its data.
    _tagPROP_PHYSICS physics{MAv4(1, 1, 1, 0), 20.0f, p, MAm4::CreateIdentity()};
    COLLISIONINFO c = Contact(MAv3(0, 500, 0), MAv3(1, 2, 0));
    p->m_pRoot->OnCollision(&c, MAm4::CreateIdentity(), &physics, 1000.0f);
    EXPECT_FALSE(m->IsBrokenOff());
    EXPECT_EQ(m->damage, 1.0f);
}

TEST_F(PropDrawTest, PartPositionsHonourTheCapacity) {
    kvprop::PropDesc desc = kvprop::Crate();
    desc.parts = {PartPanel(2, {PartPanel(2)}), PartPanel(2), PartPanel(0)};
    for (auto* part : {&desc.parts[0], &desc.parts[0].children[0], &desc.parts[1]}) part->panel->collision = SmallBox();
    desc.parts[0].children[0].panel->transform = kvprop::Translation(0, 3, 0);
    Table({desc});
    CProp* p = Make(0, MAv3(5, 0, 0));
    ASSERT_NE(p, nullptr);
    MAm4 out[4];
    struct Case {
        int capacity, written;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}};
    for (const Case& c : cases) EXPECT_EQ(p->GetPartsPosition(out, c.capacity), c.written) << c.capacity;
    // Root, its child (three up), then the sibling; all where the prop is.
    EXPECT_NEAR(out[0][3][0], 5.0f, 1e-5f);
    EXPECT_NEAR(out[1][3][1], 3.0f, 1e-5f);
    EXPECT_NEAR(out[2][3][0], 5.0f, 1e-5f);
}

// A serialiser over a byte vector, writing or reading.
class Bytes : public ISerialise {
public:
    explicit Bytes(bool reading, std::vector<uint8_t> data = {}) : m_reading(reading), bytes(std::move(data)) {}
    BOOL IsReading() override { return m_reading; }
    BOOL IsWriting() override { return !m_reading; }
    IStream* GetStream() override { return nullptr; }
    unsigned Serialise(void* p, unsigned n) override {
        if (m_reading) {
            if (m_at + n > bytes.size()) return 0;
            std::memcpy(p, bytes.data() + m_at, n);
        } else {
            bytes.insert(bytes.end(), static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
        }
        m_at += n;
        sizes.push_back(n);
        return n;
    }
    bool m_reading;
    size_t m_at = 0;
    std::vector<uint8_t> bytes;
    std::vector<unsigned> sizes;
};

TEST_F(PropDrawTest, SnapshotsKeepFlagsBodyAndEveryPart) {
    Table({Tree()});
    CProp* p = Make(0, MAv3(0, 1, 0), PROPCREATE_NOBREAK);
    ASSERT_NE(p, nullptr);
    p->m_pRoot->m_pChild->damage = 0.5f;
    p->m_pRoot->m_pSibling->status = 2;
    Bytes out(false);
    p->Serialise(out);
    // Four flag words, the body-present word and the body, then 116 bytes and a body word per
    // part (four parts, none with a body).
    ASSERT_GE(out.sizes.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out.sizes[i], 4u) << i;
    u32 words[5];
    std::memcpy(words, out.bytes.data(), 20);
    EXPECT_EQ(words[0], 0u) << "m_nFlags: no host, nothing installed";
    EXPECT_EQ(words[3], 1u) << "m_isDontBreak";
    EXPECT_EQ(words[4], 1u) << "the body is present";
    const size_t body = out.bytes.size() - 20 - 4 * (116 + 4);
    EXPECT_EQ(body, SNAPSHOT_PHYSICS_SIZE);

    p->m_pRoot->m_pChild->damage = 1.0f;
    p->m_pRoot->m_pSibling->status = 0;
    Bytes in(true, out.bytes);
    p->Serialise(in);
    EXPECT_EQ(in.m_at, out.bytes.size());
    EXPECT_EQ(p->m_pRoot->m_pChild->damage, 0.5f);
    EXPECT_EQ(p->m_pRoot->m_pSibling->status, 2);
}

TEST_F(PropDrawTest, SnapshotsOfPartBodiesMakeTheBodyAfresh) {
    Table({kvprop::Fence()});
    CProp* p = Make(0, MAv3(0, 0, 4));
    ASSERT_NE(p, nullptr);
    p->DetachAll(MAv3(0, 0, 0), 1.0f);
    CPart* board = p->m_pRoot->m_pChild;
    ASSERT_NE(board->m_pPhysicsObject, nullptr);
    const MAv3 at = *phObjectPosition(&board->m_pPhysicsObject->head);
    Bytes out(false);
    p->Serialise(out);
    MAv3 away(50, 50, 50);
    phObjectPositionSet(&board->m_pPhysicsObject->head, &away);
    Bytes in(true, out.bytes);
    p->Serialise(in);
    EXPECT_EQ(in.m_at, out.bytes.size());
    ASSERT_NE(board->m_pPhysicsObject, nullptr);
    EXPECT_NEAR(phObjectPosition(&board->m_pPhysicsObject->head)->z(), at.z(), 1e-5f);
    EXPECT_EQ(phObjectMass(board->m_pPhysicsObject), board->GetPanel()->fMass);
}

} // namespace
