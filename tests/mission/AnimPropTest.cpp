// Animated props on the real physics: when the prop is made, shown and played; the body driven
// along the path with the segment's velocity and spin; contacts that knock it loose; the rocket's
// smoke, its one explosion at the end and the bodies it pushes; parents; snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ScopedExplosion.h"
#include "AnimSceneFixture.h"
#include "sound/ImpactProbe.h"
#include "nodes/MessageTap.h"
#include "Actors/Character.h"
#include "Level/Level.h"
#include "Mission/AnimProp.h"
#include "Mission/Clutter.h"
#include "Mission/Prop.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "System/PhysicsSetup.h"
#include "mps/MpsAnimProp.h"
#include "physics/objects/dynamics/dyDynamics.h"

namespace kvtest {
namespace {

class AnimPropTest : public AnimScene {
protected:
    static AnimProp* P(int i) { return A<AnimProp>(i); }
    static DWORD Contact(int i, HOBJECT hOther) {
        return SendMessage(H(i), MSG_PRECOLLISION, nullptr, static_cast<DWORD>(reinterpret_cast<uintptr_t>(hOther)));
    }
};

// 4 m along +x in 2 s, 1 m above the ground.
std::string Slide(int prop, int flags) {
    return "animprop " + std::to_string(prop) + " 0,1,0 flags=" + std::to_string(flags) + "\nanimpose 2 4,1,0\n";
}

TEST_F(AnimPropTest, FlagsDecideWhenThePropIsMadeShownPlayedAndRemoved) {
    struct Case {
        int flags;
        bool madeAtStart, visible, playing;
        bool madeByPhysics; // after the world's physics is created
        bool madeByStart;   // after 768
        bool keptAfterStop; // after 769
    };
    const Case cases[] = {
        {0x0, true, false, false, true, true, true},
        {0x10, true, true, false, true, true, true},
        {0x1, true, true, true, true, true, true},
        {0x2000, false, false, false, true, true, true},
        {0x2000 | 0x4000, false, false, false, true, true, true},
        {0x4000 | 0x2000 | 0x8000, false, false, false, true, true, false},
        {0x1 | 0x8000, true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        Start(Slide(0, c.flags));
        EXPECT_EQ(P(0)->GetProp() != nullptr, c.madeAtStart);
        EXPECT_EQ(P(0)->m_bVisible != 0, c.visible);
        EXPECT_EQ(P(0)->GetAnimation().m_bAnimActive != 0, c.playing);
        EXPECT_TRUE(GetObjectFlags(H(0)) & OF_NOTIFYON3DRENDER);
        if (c.flags & 0x4000) {
            // Started before the physics: the prop is made by the start.
            SendMessage(H(0), MSG_ANIM_START);
            EXPECT_NE(P(0)->GetProp(), nullptr);
        }
        _tagCREATE_ARGS create{0, 1};
        P(0)->OnCreatePhysics(&create);
        EXPECT_EQ(P(0)->GetProp() != nullptr, c.madeByPhysics);
        SendMessage(H(0), MSG_ANIM_START);
        EXPECT_EQ(P(0)->GetProp() != nullptr, c.madeByStart);
        EXPECT_TRUE(P(0)->m_bVisible);
        EXPECT_TRUE(P(0)->GetAnimation().m_bAnimActive);
        if (P(0)->GetProp()) {
            EXPECT_EQ(phObjectMotionType(Body(0)), DY_STATIC) << "an animated body is moved by the path alone";
        }
        SendMessage(H(0), MSG_ANIM_STOP);
        EXPECT_EQ(P(0)->GetProp() != nullptr, c.keptAfterStop);
        EXPECT_FALSE(P(0)->m_bVisible) << "invisible after the stop without flag 0x20";
        // Props made with the world's physics go with it.
        _tagDELETE_ARGS del{0, 1};
        P(0)->OnDeletePhysics(&del);
        if (c.flags & 0x2000) {
            EXPECT_EQ(P(0)->GetProp(), nullptr);
        }
        mission()->Reset();
    }
}

TEST_F(AnimPropTest, APropIsDrawnWhereThePathPutsItWhileVisibleAndInItsZones) {
    // Prop 1's body sits 0.25 m above the drawn crate: the path places the drawn crate.
    Start(Slide(1, 0x1) + "animprop 1 0,1,5 flags=0x10 zones=6\nanimpose 1 0,1,6\n");
    Frame(50);
    AnimQueued3D().clear();
    SendMessage(H(0), AnimProp::MSG_DRAW3D);
    ASSERT_EQ(AnimQueued3D().size(), 1u);
    EXPECT_NEAR(AnimQueued3D()[0][3][0], 2.0f, 1e-4f);
    EXPECT_NEAR(AnimQueued3D()[0][3][1], 1.0f, 1e-4f);
    EXPECT_NEAR(BodyAt(0)[1], 1.25f, 1e-4f);
    // 190 answers the path's transform, not the body's.
    EXPECT_NEAR(Transform190(H(0))[3][1], 1.0f, 1e-5f);

    struct Case {
        unsigned visibleZones;
        bool drawn;
    };
    const Case zones[] = {{1, false}, {2, true}, {4 | 8, true}, {8, false}};
    CLevel& level = g_pSystem->m_GameWorld;
    const unsigned saved = level.GetVisibleZones();
    for (const Case& c : zones) {
        level.SetVisibleZones(c.visibleZones);
        AnimQueued3D().clear();
        SendMessage(H(1), AnimProp::MSG_DRAW3D);
        EXPECT_EQ(!AnimQueued3D().empty(), c.drawn) << "visible zones " << c.visibleZones;
    }
    level.SetVisibleZones(saved);
    // Stopped without flag 0x20: no longer drawn.
    SendMessage(H(0), MSG_ANIM_STOP);
    AnimQueued3D().clear();
    SendMessage(H(0), AnimProp::MSG_DRAW3D);
    EXPECT_TRUE(AnimQueued3D().empty());
}

TEST_F(AnimPropTest, TheBodyMovesWithTheSegmentsVelocityAndRestsAtTheEnd) {
    Start(Slide(0, 0x1 | 0x20));
    MessageTap heard(H(0), {MSG_ANIM_OVER});
    Frame(50);
    EXPECT_NEAR(BodyAt(0)[0], 2.0f, 1e-4f);
    const MAv3 v = *phObjectVelocity(Body(0));
    EXPECT_NEAR(v[0], 2.0f, 1e-4f);
    EXPECT_NEAR(v[1], 0.0f, 1e-6f);
    Frame(51);
    EXPECT_NEAR(BodyAt(0)[0], 4.0f, 1e-4f);
    EXPECT_TRUE(P(0)->GetAnimation().m_bAnimOver);
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(phObjectVelocity(Body(0))->MagnitudeSqr(), 0.0f);
    EXPECT_TRUE(P(0)->m_bVisible) << "flag 0x20 keeps it shown";
    // Over: 768 and 769 are ignored from now on.
    SendMessage(H(0), MSG_ANIM_START);
    Frame(10);
    EXPECT_FALSE(P(0)->GetAnimation().m_bAnimActive);
    EXPECT_NEAR(BodyAt(0)[0], 4.0f, 1e-4f);
    SendMessage(H(0), MSG_ANIM_STOP);
    EXPECT_EQ(heard.heard.size(), 1u);
}

TEST_F(AnimPropTest, ATurnBetweenPosesSpinsTheBodyTheShorterWay) {
    struct Case {
        float yaw;   // degrees, over 1 s
        float omega; // expected spin about +y, radians a second
    };
    const Case cases[] = {{90.0f, 1.5707964f}, {270.0f, -1.5707964f}, {-90.0f, -1.5707964f}, {180.0f, 3.1415927f},
                          {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("a turn of " + std::to_string(c.yaw));
        Start("animprop 0 0,1,0 flags=1\nanimpose 1 0,1,0 yaw=" + std::to_string(c.yaw) + "\n");
        Frame(10);
        MAv3 w;
        phObjectGetAngularVelocity(Body(0), &w);
        EXPECT_NEAR(w[1], c.omega, 1e-3f);
        EXPECT_NEAR(w[0], 0.0f, 1e-4f);
        EXPECT_NEAR(w[2], 0.0f, 1e-4f);
        mission()->Reset();
    }
}

TEST_F(AnimPropTest, ContactsAreAnsweredAndMayKnockThePropLoose) {
    struct Case {
        const char* name;
        int flags;
        bool withPlayer;
        DWORD answer;
        bool loose;
    };
    const Case cases[] = {
        {"invisible: every contact refused, never loose", 0x100, true, 0, false},
        {"0x100, another body: animating on", 0x100 | 0x1, false, 1, false},
        {"0x100, the player's car: loose and over", 0x100 | 0x1, true, 1, true},
        {"0x100 | 0x400: anything knocks it loose", 0x500 | 0x1, false, 1, true},
        {"0x1000: the player's car passes through", 0x1000 | 0x1, true, 0, false},
        {"0x1000: others still touch it", 0x1000 | 0x1, false, 1, false},
        {"no flags: a plain contact", 0x1, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Slide(0, c.flags) + "clutter 0 10,0.5,0 flags=8\nclutter 0 -10,0.5,0 flags=8\n");
        mission()->m_hPlayer = H(1);
        Frame(5);
        EXPECT_EQ(Contact(0, c.withPlayer ? H(1) : H(2)), c.answer);
        EXPECT_EQ(P(0)->m_bMadeBallistic != 0, c.loose);
        EXPECT_EQ(phObjectMotionType(Body(0)) == DY_STATIC, !c.loose);
        if (c.loose) {
            // The physics moves it from now on, and no start plays it again.
            SendMessage(H(0), MSG_ANIM_START);
            EXPECT_FALSE(P(0)->GetAnimation().m_bAnimActive);
            const float y = BodyAt(0)[1];
            Frame(20);
            EXPECT_LT(BodyAt(0)[1], y - 0.1f) << "falling";
            EXPECT_NEAR(Transform190(H(0))[3][1], BodyAt(0)[1], 1e-5f) << "190 follows the body";
        } else if (c.flags & 0x1) {
            EXPECT_TRUE(P(0)->GetAnimation().m_bAnimActive);
        }
        mission()->Reset();
    }
}

TEST_F(AnimPropTest, ARocketExplodesOnceAtItsEndAndPushesWhatIsNear) {
    const kvtest::ScopedExplosion explosion; // on this test's heap
    struct Case {
        int flags;
        unsigned explosions;
        bool loose; // flies on after the end
    };
    const Case cases[] = {
        {0x1 | 0x40 | 0x80, 1, false},
        {0x1 | 0x80, 0, false},
        {0x1 | 0x40, 0, false},
        {0x1 | 0x40 | 0x80 | 0x800, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        gSfxExplosion->Reset();
        CCharacter::explosionFrame = -1000;
        CCharacter::explosionRange = 0.0f;
        // The rocket ends 2 m from a crate resting on the ground.
        Start(Slide(0, c.flags) + "clutter 0 6,0.5,0 flags=8\n");
        kvtest::ImpactProbe sounds;
        Frame(20);
        if (c.flags & 0x40) {
            ASSERT_NE(P(0)->GetTrail(), nullptr);
            EXPECT_TRUE(P(0)->GetTrail()->m_Smoke->m_bEmitterIsEmitting);
            EXPECT_NEAR(P(0)->GetTrail()->m_OldEmitterPosition.x, BodyAt(0)[0], 1e-5f) << "the trail follows the rocket";
        } else {
            EXPECT_EQ(P(0)->GetTrail(), nullptr);
        }
        Frame(81);
        ASSERT_TRUE(P(0)->GetAnimation().m_bAnimOver);
        EXPECT_EQ(gSfxExplosion->m_bExploding != 0, c.explosions != 0);
        ASSERT_EQ(kvtest::ImpactProbe::Explosions().size(), c.explosions);
        if (c.flags & 0x40) {
            EXPECT_FALSE(P(0)->GetTrail()->m_Smoke->m_bEmitterIsEmitting);
        }
        if (c.explosions) {
            EXPECT_EQ(gSfxExplosion->m_ExplosionType, CSFXEXPLOSION_NORMAL);
            EXPECT_NEAR(gSfxExplosion->m_vExplosionPosition.x, 4.0f, 1e-4f);
            EXPECT_NEAR(gSfxExplosion->m_vExplosionPosition.y, 1.0f, 1e-4f);
            EXPECT_NEAR(kvtest::ImpactProbe::Explosions()[0].at[0], 4.0f, 1e-4f);
            // Pedestrians within 30 m are warned, from the same point.
            EXPECT_TRUE(CCharacter::isExplosionActive());
            EXPECT_EQ(CCharacter::explosionRange, 30.0f);
            EXPECT_NEAR(CCharacter::explosionPosition[0], 4.0f, 1e-4f);
        } else {
            EXPECT_FALSE(CCharacter::isExplosionActive());
        }
        gSfxExplosion->Reset();
        // The physics explosion acts at the next step: the crate is thrown away from the rocket.
        Frame(1);
        const MAv3 v = *phObjectVelocity(Body(1));
        if (c.explosions) {
            EXPECT_GT(v[0], 0.5f);
        } else {
            EXPECT_NEAR(v[0], 0.0f, 0.05f);
        }
        EXPECT_EQ(phObjectMotionType(Body(0)) != DY_STATIC, c.loose);
        // A stop after the end explodes nothing more.
        SendMessage(H(0), MSG_ANIM_STOP);
        Frame(5);
        EXPECT_FALSE(gSfxExplosion->m_bExploding);
        mission()->Reset();
    }
}

TEST_F(AnimPropTest, AChildFollowsItsParentsTransform) {
    // Instance 0 slides along +x; instance 1 stands 1 m above it, its placement the identity.
    Start(Slide(0, 0x1) + "animprop 0 0,1,0 flags=0x11 parent=0\nanimpose 2 0,1,0\n");
    Frame(30);
    const MAm4 parent = Transform190(H(0)), child = Transform190(H(1));
    EXPECT_NEAR(child[3][0], parent[3][0], 1e-5f);
    EXPECT_NEAR(child[3][1], parent[3][1] + 1.0f, 1e-5f);
    EXPECT_NEAR(BodyAt(1)[0], parent[3][0], 1e-5f) << "the body is carried";
    EXPECT_EQ(phObjectVelocity(Body(1))->MagnitudeSqr(), 0.0f) << "no velocities with a parent";
    // A parent that is gone counts as the world.
    g_pSystem->DeleteObject(H(0));
    Frame(1);
    const MAm4 alone = Transform190(H(1));
    EXPECT_NEAR(alone[3][0], 0.0f, 1e-5f);
    EXPECT_NEAR(alone[3][1], 1.0f, 1e-5f);
}

TEST_F(AnimPropTest, ASnapshotTakesThePlayBackToWhereItWas) {
    Start("animprop 0 0,1,0 flags=0x47\n"
          "animpose 0.6 3,2,0 yaw=40\n"
          "animpose 1.3 5,2,2 yaw=120 pitch=20\n"
          "animpose 2 6,1,4 yaw=200\n");
    Frame(40);
    const u32 frame = CBase::GetGameFrame();
    const std::vector<u8> saved = Save(P(0));
    // The fixed tail closes the record: nine words, then eight quadwords.
    ASSERT_GT(saved.size(), AnimProp::SNAPSHOT_TAIL_SIZE + 4);
    const size_t tail = saved.size() - AnimProp::SNAPSHOT_TAIL_SIZE;
    s32 words[9];
    std::memcpy(words, saved.data() + tail, sizeof words);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 40);
    EXPECT_EQ(words[4], P(0)->GetAnimation().m_iCurSample);
    EXPECT_EQ(words[5], 1);
    auto run = [] {
        std::vector<MAm4> poses;
        for (int i = 0; i < 45; ++i) {
            Frame();
            poses.push_back(Transform190(H(0)));
        }
        return poses;
    };
    const std::vector<MAm4> first = run();
    SetGameFrame(frame);
    ASSERT_TRUE(Load(P(0), saved));
    EXPECT_NEAR(P(0)->GetAnimation().m_vecVelocity[0], (P(0)->GetAnimation().m_vecTargetPosition[0] -
                                                         P(0)->GetAnimation().m_vecSourcePosition[0]) /
                                                            P(0)->GetAnimation().m_fSampleInterval,
                1e-4f)
        << "the velocity the record leaves out is rebuilt";
    const std::vector<MAm4> second = run();
    for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(first[i].approxEqual(second[i], 1e-4f)) << "frame " << i;

    // Restores that cannot go on are refused and change nothing.
    struct Bad {
        size_t word;
        s32 value;
    };
    const Bad bad[] = {{0, 0}, {0, 2}, {4, 0}, {4, 4}, {4, -1}, {3, 0}};
    const SAnimPlayback before = P(0)->GetAnimation();
    for (const Bad& b : bad) {
        SCOPED_TRACE("word " + std::to_string(b.word) + " = " + std::to_string(b.value));
        std::vector<u8> broken = saved;
        std::memcpy(broken.data() + tail + 4 * b.word, &b.value, 4);
        EXPECT_FALSE(Load(P(0), broken));
        EXPECT_EQ(P(0)->GetAnimation().m_iCurSample, before.m_iCurSample);
        EXPECT_EQ(P(0)->GetAnimation().m_iDirection, before.m_iDirection);
    }
    std::vector<u8> shortRecord(saved.begin(), saved.end() - 1);
    EXPECT_FALSE(Load(P(0), shortRecord));
    EXPECT_EQ(P(0)->GetAnimation().m_iAnimFrameCount, before.m_iAnimFrameCount);

    // A prop the pool cannot make again cannot take its record: the restore stops there.
    PropPoolDeleteProp(P(0)->m_pProp);
    P(0)->m_pProp = nullptr;
    PropSeam().nPropSlots = 0;
    EXPECT_FALSE(Load(P(0), saved));
    EXPECT_EQ(P(0)->GetProp(), nullptr);
    EXPECT_EQ(P(0)->GetAnimation().m_iAnimFrameCount, before.m_iAnimFrameCount);
    PropSeam().nPropSlots = -1;
}

TEST_F(AnimPropTest, TheCanonicalFixturesLoadAndPlay) {
    // "anim": a single shot of two poses and a loop of four.
    StartMission(mps::AnimFixture());
    ASSERT_EQ(mission()->GetInstanceCount(), 2);
    EXPECT_EQ(P(1)->GetAnimation().m_nPoses, 4);
    Frame(101);
    EXPECT_TRUE(P(0)->GetAnimation().m_bAnimOver);
    EXPECT_NEAR(BodyAt(0)[0], 4.0f, 1e-4f);
    Frame(20); // the loop's 120 frames, and its turn back to the start
    EXPECT_TRUE(P(1)->GetAnimation().m_bAnimActive);
    EXPECT_NEAR(P(1)->GetAnimation().m_vecPosition[1], 1.0f, 1e-4f);
    Frame(1);
    EXPECT_GT(P(1)->GetAnimation().m_vecPosition[1], 1.0f);

    // "props": the fence's three parts and the crate's one, each from the pool.
    StartMission(mps::PropsFixture());
    ASSERT_NE(A<Clutter>(0)->GetProp(), nullptr);
    ASSERT_NE(A<Clutter>(1)->GetProp(), nullptr);
    EXPECT_EQ(PropPoolLiveParts(), 4);
}

TEST_F(AnimPropTest, RefusedPathsPlayNothingAndLeaveThePropWhereItWasPlaced) {
    Start(Slide(0, 0x11), [](mps::Mission& m) {
        m.instances[0].creation.resize(40); // the poses cut off
        m.instances[0].matrix = mps::Placed(3, 2, 1);
    });
    ASSERT_NE(P(0)->GetProp(), nullptr);
    SendMessage(H(0), MSG_ANIM_START);
    Frame(10);
    EXPECT_FALSE(P(0)->GetAnimation().m_bAnimActive);
    EXPECT_NEAR(BodyAt(0)[0], 3.0f, 1e-5f);
    EXPECT_NEAR(BodyAt(0)[1], 2.0f, 1e-5f);
}

} // namespace
} // namespace kvtest
