// The target animator flying a crate of clutter on the real physics: the crate waits at the first
// pose, follows the path with the segment's velocity, rests at the end; a parent carries it; an
// empty or vanished target is left alone; snapshots rebuild the pose they leave out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AnimSceneFixture.h"
#include "nodes/MessageTap.h"
#include "Mission/AnimProp.h"
#include "Mission/Clutter.h"
#include "Mission/TargetAnimator.h"

namespace kvtest {
namespace {

class TargetAnimatorTest : public AnimScene {
protected:
    static TargetAnimator* T(int i) { return A<TargetAnimator>(i); }
};

// Instance 0 a crate on the ground at the origin, instance 1 the animator lifting it to (0, 3, 0)
// in 1 s and on to (4, 3, 0) by 2 s.
std::string Lift(int flags, const std::string& extra = "") {
    return "clutter 0 0,0.5,0 flags=8\n"
           "target-animator 0 0,1,0 flags=" +
           std::to_string(flags) + extra + "\nanimpose 1 0,3,0\nanimpose 2 4,3,0\n";
}

TEST_F(TargetAnimatorTest, TheTargetWaitsAtTheFirstPoseFliesThePathAndRests) {
    Start(Lift(0));
    EXPECT_NEAR(GetObjectPosition(H(0))[1], 1.0f, 1e-5f) << "placed at the first pose though not started";
    EXPECT_FALSE(T(1)->GetAnimation().m_bAnimActive);
    SendMessage(H(1), MSG_ANIM_START);
    MessageTap heard(H(1), {MSG_ANIM_OVER});
    Frame(25);
    EXPECT_NEAR(GetObjectPosition(H(0))[1], 2.0f, 1e-4f);
    const MAv3 v = *phObjectVelocity(Body(0));
    EXPECT_NEAR(v[1], 2.0f, 1e-4f) << "the segment's velocity, given after the physics step";
    EXPECT_NEAR(Transform190(H(1))[3][1], 2.0f, 1e-5f) << "190 answers the pose";
    Frame(75);
    EXPECT_NEAR(GetObjectPosition(H(0))[0], 4.0f, 1e-4f);
    Frame(1);
    EXPECT_TRUE(T(1)->GetAnimation().m_bAnimOver);
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(phObjectVelocity(Body(0))->MagnitudeSqr(), 0.0f) << "left at rest";
    // Over: a start is ignored and the animator lets go of the crate, which falls.
    SendMessage(H(1), MSG_ANIM_START);
    Frame(30);
    EXPECT_FALSE(T(1)->GetAnimation().m_bAnimActive);
    EXPECT_LT(GetObjectPosition(H(0))[1], 2.0f);
    // The physics step before the stop took it one frame further at the last segment's 4 m/s.
    EXPECT_NEAR(GetObjectPosition(H(0))[0], 4.08f, 0.01f);
}

TEST_F(TargetAnimatorTest, WithAParentTheTargetIsCarriedWithoutVelocities) {
    // Instance 0 slides along +x; the animator (instance 2) moves the crate (instance 1) 1.5 m
    // above it, clear of it: its placement is the identity.
    Start("animprop 0 0,1,-5 flags=1\nanimpose 2 4,1,-5\n"
          "clutter 0 0,0.5,0 flags=8\n"
          "target-animator 1 0,1.5,0 flags=1 parent=0\nanimpose 2 0,1.5,0\n");
    Frame(40);
    const MAm4 parent = Transform190(H(0));
    EXPECT_NEAR(parent[3][0], 1.6f, 1e-4f);
    EXPECT_NEAR(GetObjectPosition(H(1))[0], parent[3][0], 1e-4f);
    EXPECT_NEAR(GetObjectPosition(H(1))[1], 2.5f, 1e-4f);
    EXPECT_NEAR(GetObjectPosition(H(1))[2], -5.0f, 1e-4f);
    // Carried, not driven: the parent's 2 m/s along +x is not given to the body (only gravity
    // acts on it between placements).
    const MAv3 v = *phObjectVelocity(Body(1));
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
}

TEST_F(TargetAnimatorTest, AnEmptyOrVanishedTargetIsLeftAlone) {
    Start("target-animator -1 0,1,0 flags=1\nanimpose 1 0,3,0\n");
    Frame(60);
    EXPECT_FALSE(T(0)->GetAnimation().m_bAnimActive) << "no target: nothing plays";

    Start(Lift(1));
    Frame(10);
    g_pSystem->DeleteObject(H(0));
    Frame(100);
    SendMessage(H(1), MSG_ANIM_STOP);
    EXPECT_TRUE(T(1)->GetAnimation().m_bAnimOver);
}

TEST_F(TargetAnimatorTest, ASnapshotRebuildsThePoseItLeavesOut) {
    Start(Lift(1 | 4));
    Frame(37);
    const u32 frame = CBase::GetGameFrame();
    const std::vector<u8> saved = Save(T(1));
    // The record after the CCmdTarget part is 124 bytes: seven words, six quadwords.
    TargetAnimator* t = T(1);
    std::vector<u8> basePart(256);
    {
        CMemoryStream mem;
        mem.Open(basePart.data(), static_cast<unsigned>(basePart.size()));
        SerialiseOut out(&mem);
        t->CCmdTarget::OnSerialise(out);
        basePart.resize(mem.GetPosition());
    }
    ASSERT_EQ(saved.size(), basePart.size() + TargetAnimator::SNAPSHOT_SIZE);
    const size_t tail = basePart.size();
    s32 words[7];
    std::memcpy(words, saved.data() + tail, sizeof words);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 37);
    EXPECT_EQ(words[4], 1);
    const SAnimPlayback now = t->GetAnimation();

    auto run = [] {
        std::vector<MAv3> at;
        for (int i = 0; i < 80; ++i) {
            Frame();
            const MAm4 m = Transform190(H(1));
            at.push_back(MAv3(m[3][0], m[3][1], m[3][2]));
        }
        return at;
    };
    const std::vector<MAv3> first = run();
    SetGameFrame(frame);
    ASSERT_TRUE(Load(t, saved));
    // The pose and the segment's target come back from the data and the frames played.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(t->GetAnimation().m_vecPosition[i], now.m_vecPosition[i], 1e-4f) << i;
        EXPECT_NEAR(t->GetAnimation().m_vecTargetPosition[i], now.m_vecTargetPosition[i], 1e-4f) << i;
    }
    EXPECT_TRUE(t->GetAnimation().m_quatRotation.approxEqual(now.m_quatRotation, 1e-4f));
    const std::vector<MAv3> second = run();
    for (size_t i = 0; i < first.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(first[i][k], second[i][k], 1e-4f) << "frame " << i;

    struct Bad {
        size_t word;
        s32 value;
    };
    const Bad bad[] = {{0, 7}, {4, 3}, {4, 0}, {3, -5}};
    for (const Bad& b : bad) {
        SCOPED_TRACE("word " + std::to_string(b.word) + " = " + std::to_string(b.value));
        std::vector<u8> broken = saved;
        std::memcpy(broken.data() + tail + 4 * b.word, &b.value, 4);
        const s32 sample = t->GetAnimation().m_iCurSample;
        EXPECT_FALSE(Load(t, broken));
        EXPECT_EQ(t->GetAnimation().m_iCurSample, sample);
    }
}

} // namespace
} // namespace kvtest
