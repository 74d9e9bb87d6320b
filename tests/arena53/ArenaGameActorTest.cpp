// The mini-game props on the node bench, each with a crate of the mission's prop table: a barrel
// counts itself in, counts its first touch once and goes five frames later, and the last one
// completes the chase; a cone's penalty (its default and its whole seconds), touched by the
// player's car only, and its tints; a gate shown while active and activated once until released.
#include <gtest/gtest.h>

#include <string>

#include "Game/Arena/ArenaGameActor.h"
#include "Game/Arena/ArenaGames.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "SoundObj/SoundObj.h"
#include "System/PhysicsSetup.h"
#include "nodes/NodeBench.h"
#include "physics/objects/obObject.h"
#include "prop/PropWriter.h"

namespace kvtest {
namespace {

class ArenaGameActorTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(16, 1, false), 1);
        agGetArenaGames() = CArenaGames();
        PropSeam().IsCulled = [](const MAm4&, MAv4, const BoundingSphere&) { return false; };
        PropSeam().IsClipped = [](const MAm4&, MAv4, const BoundingSphere&, float*) { return false; };
        PropSeam().Queue = [](const PropRenderInstance&) {
            ++s_nQueued;
            s_bTinted = CProp::isTinted;
            s_tint = CProp::tintColour;
        };
        s_nQueued = 0;
    }
    void TearDown() override {
        // The feedback sounds of the counted touches live in the game heap, which the next test
        // may start afresh.
        SoundObjBase::list_purge();
        PropSeam() = PropSeamDefault();
        End();
        NodeBench::TearDown();
        g_pSystem->DestroyPhysicsEngine();
        agGetArenaGames() = CArenaGames();
    }
    // A barrel chase (or auto test) mission of these props, begun.
    void BeginWith(const std::string& subtype, const std::string& props) {
        mps::Mission m = mps::ParseText("settings type=2 subtype=" + subtype + " level=28 timelimit=0\n" + props);
        kvprop::TableDesc desc;
        desc.props = {kvprop::Crate()};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
        Begin(m);
    }
    static std::string Prop(int type, const std::string& extra = "") {
        const int k = ++s_key;
        return "instance class=21 key=1," + std::to_string(k) + " pos=" + std::to_string(3 * k) +
               ",1,0\nprop enum pType " + std::to_string(type) + "\nprop int pPropIndex 0\n" + extra;
    }
    static CArenaGameActor* A(int i) { return static_cast<CArenaGameActor*>(static_cast<_tagHANDLE*>(Actor(i))->pClass); }
    static void Frame() {
        mission()->OnUpdate();
        ++CBase::m_uGameFrame;
    }
    static bool Drawn(int i) {
        const int before = s_nQueued;
        SendMessage(Actor(i), 21);
        return s_nQueued > before;
    }

    static inline int s_key = 0;
    static inline int s_nQueued = 0;
    static inline bool s_bTinted = false;
    static inline MAv4 s_tint;
};

TEST_F(ArenaGameActorTest, BarrelsCountOnceGoFiveFramesLaterAndTheLastCompletesTheChase) {
    BeginWith("1", Prop(1) + Prop(1));
    CArenaGames& games = agGetArenaGames();
    EXPECT_EQ(games.m_barrelHunt.barrelsTotal, 2u) << "counted in at their initial update";
    ASSERT_NE(A(0)->m_pProp, nullptr);
    OBobject* body = ::GetPhysicsObject(Actor(0));
    ASSERT_NE(body, nullptr);
    const int livePropsBefore = PropPoolLiveProps();

    EXPECT_EQ(Contact(Actor(0), car), 1u) << "the touch goes ahead";
    Contact(Actor(0), Actor(1)); // touched again, by anything, within its last frames
    EXPECT_EQ(games.getNumHitHuntBarrels(), 1u);
    EXPECT_FALSE(mission()->IsComplete());
    for (int f = 1; f <= 5; ++f) {
        EXPECT_TRUE(Drawn(0)) << "frame " << f;
        Frame();
    }
    EXPECT_EQ(A(0)->m_pProp, nullptr) << "gone after five frames";
    EXPECT_EQ(PropPoolLiveProps(), livePropsBefore - 1);
    EXPECT_EQ(::GetPhysicsObject(Actor(0)), nullptr) << "and its body with it";
    EXPECT_FALSE(Drawn(0));
    Contact(Actor(0), car);
    EXPECT_EQ(games.getNumHitHuntBarrels(), 1u);

    Contact(Actor(1), car);
    EXPECT_EQ(games.getNumHitHuntBarrels(), 2u);
    EXPECT_TRUE(mission()->IsComplete()) << "the last barrel completes the chase at once";
    EXPECT_TRUE(games.getMinigameStats().bSuccess);
}

TEST_F(ArenaGameActorTest, ABarrelSpinsOnceEveryFiftyFrames) {
    BeginWith("1", Prop(1));
    MAm4 m;
    const MAv3 at = GetObjectPosition(Actor(0));
    for (int f = 0; f < 25; ++f) Frame();
    GetObjectOrientation(Actor(0), &m);
    EXPECT_NEAR(m[0][0], -1.0f, 1e-4f) << "half a turn";
    for (int f = 0; f < 25; ++f) Frame();
    GetObjectOrientation(Actor(0), &m);
    EXPECT_NEAR(m[0][0], 1.0f, 1e-4f) << "a whole turn";
    const MAv3 still = GetObjectPosition(Actor(0));
    EXPECT_EQ(at[0], still[0]);
    EXPECT_EQ(at[2], still[2]);
    EXPECT_EQ(agGetArenaGames().m_barrelHunt.barrelsTotal, 1u);
}

TEST_F(ArenaGameActorTest, AConeChargesThePlayersCarOnceAndKeepsItsTint) {
    const struct {
        std::string extra;
        s32 frames;
        u32 seconds;
        MAv4 tint;
    } cases[] = {
        {"prop float pAwardTime 0.05\n", 50, 1, CArenaGameActor::v4ATConeColourForward}, // below 0.1: one second
        {"prop float pAwardTime 2.5\nprop int pFlags 1\n", 125, 2, CArenaGameActor::v4ATConeColourReverse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        agGetArenaGames() = CArenaGames();
        BeginWith("2", Prop(2, c.extra));
        mission()->GetCountdown()->Begin(30.0f);
        EXPECT_TRUE(A(0)->m_bEnabled);
        EXPECT_TRUE(Drawn(0));
        EXPECT_TRUE(s_bTinted);
        EXPECT_EQ(s_tint[0], c.tint[0]);
        EXPECT_EQ(s_tint[1], c.tint[1]);
        EXPECT_EQ(s_tint[2], c.tint[2]);
        EXPECT_FALSE(CProp::isTinted) << "only for the cone's own drawing";
        const s32 before = mission()->GetCountdown()->GetTimeLeft();
        Contact(Actor(0), Actor(0)); // not the player's car
        EXPECT_EQ(agGetArenaGames().getPrecisionPenalties(), 0u);
        Contact(Actor(0), car);
        Contact(Actor(0), car);
        EXPECT_EQ(before - mission()->GetCountdown()->GetTimeLeft(), c.frames);
        EXPECT_EQ(agGetArenaGames().getPrecisionPenalties(), c.seconds);
        SendMessage(Actor(0), 132); // completed after the hit: the hit tint stays
        for (int f = 0; f < 3; ++f) Frame();
        Drawn(0);
        EXPECT_EQ(s_tint[0], 1.0f);
        EXPECT_EQ(s_tint[1], 0.0f);
        mission()->GetCountdown()->End();
    }
}

// It loses 0.01 of each colour a frame for fifty frames: half its brightness.
TEST_F(ArenaGameActorTest, ACompletedConeDarkensOverFiftyFrames) {
    BeginWith("2", Prop(2));
    SendMessage(Actor(0), 132);
    Drawn(0);
    EXPECT_EQ(s_tint[0], 1.0f);
    EXPECT_EQ(s_tint[1], 1.0f);
    for (int f = 0; f < 49; ++f) Frame();
    Drawn(0);
    EXPECT_NEAR(s_tint[0], 0.51f, 1e-4f);
    for (int f = 0; f < 5; ++f) Frame();
    Drawn(0);
    EXPECT_NEAR(s_tint[0], 0.5f, 1e-4f);
    EXPECT_NEAR(s_tint[1], 0.5f, 1e-4f);
    EXPECT_EQ(s_tint[2], 0.0f) << "no colour goes below 0";
}

TEST_F(ArenaGameActorTest, AGateIsShownWhileActiveAndActivatedOnceUntilReleased) {
    BeginWith("3", Prop(3));
    EXPECT_FALSE(Drawn(0)) << "hidden until its node activates it";
    SendMessage(Actor(0), 131);
    EXPECT_TRUE(Drawn(0));
    SendMessage(Actor(0), 132);
    EXPECT_FALSE(Drawn(0));
    SendMessage(Actor(0), 131);
    EXPECT_TRUE(Drawn(0)) << "a release lets it be activated again";
    A(0)->m_bEnabled = false; // hidden without a release: spent
    SendMessage(Actor(0), 131);
    EXPECT_FALSE(Drawn(0)) << "a second activation without a release does nothing";
}

} // namespace
} // namespace kvtest
