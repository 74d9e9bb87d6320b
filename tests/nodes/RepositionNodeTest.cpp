// The car reposition nodes and the arena gate counter on the node bench: the car is driven frame by
// frame in and out of a scripted wrong-way volume, and each frame shows whether the arena's
// wrong-way warning is up and whether the car was put back.
#include <gtest/gtest.h>

#include "SkillBench.h"
#include "Game/Arena/ArenaGames.h"
#include "Mission/ObjectApi.h"
#include "Mission/ObjectPhysics.h"
#include "Mission/RepositionNodes.h"

namespace kvtest {
namespace {

// Actor 0: the wrong-way volume at x = 10 (its x axis is the world's); actor 1: the reference
// point the car is put back to, away from everywhere the car is driven.
const std::string kRepositionHead = "settings type=1 level=1 timelimit=0\n"
                                    "instance class=3 key=1,1 pos=10,0,0\nbox 4 4 4\n"
                                    "instance class=26 key=1,2 pos=0,0,-20\n";
const MAv3 kRef(0.0f, 0.0f, -20.0f);

std::string Reposition(int flags, const char* delay, bool withVolume = true) {
    return "node class=47 key=2,1\n" + std::string(withVolume ? "prop ref pTestVolume 0\n" : "") +
           "prop ref pPositionRef 1\nprop float pDelay " + delay + "\nprop int pFlags " + std::to_string(flags) + "\n";
}

class RepositionNodeTest : public SkillBench {
protected:
    void SetUp() override {
        SkillBench::SetUp();
        agGetArenaGames() = CArenaGames();
        // The car's body is only a record: what the reposition does to it is recorded instead.
        s_saved = GetObjectPhysics();
        s_pCarBody = &body;
        ObjectPhysics& ph = GetObjectPhysics();
        ph.PositionSet = [](OBobject* o, MAv3* p) { o == s_pCarBody ? void(s_bodyPosition = *p) : s_saved.PositionSet(o, p); };
        ph.OrientationSet = [](OBobject* o, MAq* q) { if (o != s_pCarBody) s_saved.OrientationSet(o, q); };
        ph.VelocitySet = [](OBobject* o, MAv3* v) { o == s_pCarBody ? void(s_bodyVelocity = *v) : s_saved.VelocitySet(o, v); };
        ph.AngularMomentumSet = [](OBobject* o, MAv3* v) { if (o != s_pCarBody) s_saved.AngularMomentumSet(o, v); };
        ph.ApplyForceAtCOG = [](OBobject* o, MAv3* f) { if (o != s_pCarBody) s_saved.ApplyForceAtCOG(o, f); };
        ph.ApplyTorqueAtCOG = [](OBobject* o, MAv3* t) { if (o != s_pCarBody) s_saved.ApplyTorqueAtCOG(o, t); };
        s_bodyPosition = s_bodyVelocity = MAv3(9.0f, 9.0f, 9.0f);
    }
    void TearDown() override {
        GetObjectPhysics() = s_saved;
        s_pCarBody = nullptr;
        agGetArenaGames() = CArenaGames();
        SkillBench::TearDown();
    }
    static inline ObjectPhysics s_saved{};
    static inline OBobject* s_pCarBody = nullptr;
    static inline MAv3 s_bodyPosition, s_bodyVelocity;
    // Places the car for one frame: 'i' inside the volume, '-' outside on its negative x side,
    // '+' outside on its positive side.
    void Place(char where) {
        SetInside(0, where == 'i');
        SetObjectPosition(car, MAv3(where == '-' ? 5.0f : where == '+' ? 15.0f : 10.0f, 0.0f, 0.0f));
    }
    bool PutBack() const {
        const MAv3 p = GetObjectPosition(car);
        return p[0] == kRef[0] && p[1] == kRef[1] && p[2] == kRef[2];
    }
    static bool Warning() { return agGetArenaGames().m_display.bWrongWay; }
};

TEST_F(RepositionNodeTest, AWrongWayVolumeWarnsWhileTheCarIsInsideAndPutsItBackAsTheFlagsSay) {
    struct Case {
        const char* what;
        int flags;
        const char* steps;   // where the car is on each frame
        const char* warning; // 'W': the warning is up after the frame
        const char* moved;   // 'M': the car was put back on the frame
    };
    // pDelay 0.1 s: five frames.
    const Case cases[] = {
        {"bit 1 clear: the delay runs out after the car has left", 0, "--ii----+-", "..WWWWW...", ".......M.."},
        {"bit 1, waiting inside until the delay runs out, then watching again", 2, "-iiiiiii", ".WWWWW.W", "......M."},
        {"bit 1 without bit 0: leaving on either side puts the car back", 2, "--ii-", "..WW.", "....M"},
        {"bits 0 and 1: backing out on the negative side keeps the car where it is", 3, "--iii--ii+", "..WWW..WW.",
         ".........M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        agGetArenaGames() = CArenaGames(); // the arena resets its warning with each game
        BeginSkill(kRepositionHead + Reposition(c.flags, "0.1"));
        ASSERT_EQ(Enable(0), 1u);
        EXPECT_EQ(Enable(0), 0u) << "already watching";
        std::string warning, moved;
        for (const char* s = c.steps; *s; ++s) {
            Place(*s);
            Frame();
            warning += Warning() ? 'W' : '.';
            moved += PutBack() ? 'M' : '.';
        }
        EXPECT_EQ(warning, c.warning);
        EXPECT_EQ(moved, c.moved);
        EXPECT_TRUE(IsLogicNodeEnabled(Node(0))) << "a node with a volume keeps watching";
        EXPECT_TRUE(EventLog().empty()) << "it reports nothing";
    }
}

TEST_F(RepositionNodeTest, WithoutAVolumeTheCarIsPutBackOnceWhenTheDelayRunsOutAndTheNodeFinishes) {
    for (const bool selfEnabled : {false, true}) {
        SCOPED_TRACE(selfEnabled ? "enabled by its own flag at the initial update" : "enabled by a wire");
        BeginSkill(kRepositionHead + Reposition(selfEnabled ? 4 : 0, "2.0", false));
        if (!selfEnabled) {
            EXPECT_EQ(Enable(0), 1u);
        }
        EXPECT_EQ(Enable(0), 0u);
        Place('+');
        for (int i = 1; i < 100; ++i) Frame();
        EXPECT_FALSE(PutBack()) << "99 frames";
        Frame();
        EXPECT_TRUE(PutBack()) << "100 frames after enabling";
        EXPECT_EQ(s_bodyPosition[2], kRef[2]) << "the body goes with the car";
        EXPECT_EQ(s_bodyVelocity[0], 0.0f) << "and stops";
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        EXPECT_EQ(static_cast<CRepositionCarNode*>(static_cast<_tagHANDLE*>(Node(0))->pClass)->m_Status, 0);
        Place('+');
        for (int i = 0; i < 150; ++i) Frame();
        EXPECT_FALSE(PutBack()) << "once";
        EXPECT_EQ(Enable(0), 1u) << "idle again, it can be started again";
    }
}

TEST_F(RepositionNodeTest, DisablingTheNodeTakesTheWarningDown) {
    BeginSkill(kRepositionHead + Reposition(2, "1.0"));
    EXPECT_EQ(Disable(0), 0u) << "an idle node refuses";
    Enable(0);
    Place('i');
    Frame();
    ASSERT_TRUE(Warning());
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_FALSE(Warning());
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_FALSE(PutBack()) << "the delay died with the disable";
    EXPECT_EQ(Enable(0), 1u);
}

TEST_F(RepositionNodeTest, ANodeWhoseVolumeReferenceOrCarIsGoneStaysStill) {
    struct Case {
        const char* what;
        std::string node;
        const char* before; // frames driven before the loss
        enum { VOLUME, REFERENCE, BODY } lost;
    };
    const Case cases[] = {
        {"volume deleted before the car came", Reposition(0, "0.1"), "--", Case::VOLUME},
        {"volume deleted while the delay runs", Reposition(0, "0.1"), "-i", Case::VOLUME},
        {"reference point deleted", Reposition(0, "0.1", false), "", Case::REFERENCE},
        {"car without a body", Reposition(0, "0.1", false), "", Case::BODY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginSkill(kRepositionHead + c.node);
        Enable(0);
        for (const char* s = c.before; *s; ++s) {
            Place(*s);
            Frame();
        }
        if (c.lost == Case::VOLUME) {
            SetInside(0, false);
            GetObjectWorld().pHandles->DeleteObject(Actor(0));
        }
        if (c.lost == Case::REFERENCE) GetObjectWorld().pHandles->DeleteObject(Actor(1));
        if (c.lost == Case::BODY) Car()->m_pBody = nullptr;
        for (int i = 0; i < 20; ++i) {
            SetObjectPosition(car, MAv3(5.0f, 0.0f, 0.0f));
            Frame();
            ASSERT_FALSE(PutBack()) << "frame " << i;
            ASSERT_EQ(GetObjectPosition(car)[0], 5.0f) << "never moved anywhere";
        }
        EXPECT_FALSE(Warning());
        EXPECT_TRUE(EventLog().empty());
    }
}

TEST_F(RepositionNodeTest, AnActivatedRepositionPointServesANodeWithoutAReference) {
    // Node 0 puts the car back to the mission's reposition point; node 1 makes actor 1 that point.
    const std::string text = kRepositionHead + "node class=47 key=2,1\nprop float pDelay 0.1\n"
                                     "node class=16 key=2,2\nprop enum pActivity 6\nprop ref pTargetActor 1\n";
    for (const bool activated : {false, true}) {
        SCOPED_TRACE(activated ? "point activated" : "no point yet");
        BeginSkill(text);
        if (activated) Enable(1);
        EXPECT_EQ(mission()->GetCarRepositionPoint(), activated ? Actor(1) : nullptr);
        Enable(0);
        Place('+');
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(PutBack(), activated);
    }
}

TEST_F(RepositionNodeTest, EveryEnableOfAGateCounterCountsOneGate) {
    BeginSkill(kRepositionHead + "node class=44 key=2,1\nprop int pNumGates 7\n");
    EXPECT_EQ(agGetArenaGames().m_autoTest.totalGates, 7u) << "set at the initial update";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Enable(0), 0u) << "never stays enabled";
    EXPECT_EQ(agGetArenaGames().getCurrentAutoTestGate(), 3u);
    EXPECT_EQ(static_cast<ArenaGameGateCounter*>(static_cast<_tagHANDLE*>(Node(0))->pClass)->m_iGateCount, 3);
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
    EXPECT_TRUE(EventLog().empty());
}

} // namespace
} // namespace kvtest
