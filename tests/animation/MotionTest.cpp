// Motion databases: key decoding as the writer encodes it, sampling, blends, the head turn, an arm
// posed by a motion, and every broken file refused at load.
#include "Animation/Motion.h"
#include "files/DiscFixture.h"
#include "mdb/MdbWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using mdb::Key;
using mdb::Motion;

// Tests motion sampling by writing small databases in memory, loading them and comparing the
// resulting poses with the keys they were made from. MakeMotion derives its keys from frame and
// bone numbers, so expected values can be worked out by hand, while AxisAngle and ExpectQuat build
// and compare rotations. The first fixture copies the bytes into the game heap and runs the
// checker directly; the second goes through an archive and the global motiondb, which has to be
// unloaded again.
std::array<float, 4> AxisAngle(float x, float y, float z, float a) {
    float s = std::sin(a / 2);
    return {x * s, y * s, z * s, std::cos(a / 2)};
}

// Keys are stored frame by frame: bone b of frame f is at f * bones + b. With the default step,
// bone 1 of frame 2 has translation (2.5, 4, -1) and a turn of 0.7 radians about z. Distances run
// 10, 20, 30 and so on.
Motion MakeMotion(uint32_t frames, uint32_t bones, float step = 0.3f) {
    Motion m;
    m.frames = frames;
    m.bones = bones;
    for (uint32_t f = 0; f < frames; ++f) {
        m.distances.push_back(float(10 * (f + 1)));
        for (uint32_t b = 0; b < bones; ++b) {
            Key k;
            k.translation = {float(f) + 0.5f * b, 2.0f * f, -1.0f * b};
            k.rotation = AxisAngle(0, 0, 1, step * f + 0.1f * b);
            m.keys.push_back(k);
        }
    }
    return m;
}

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override { HeapInit(); }
    // A copy of the file in the game heap, checked as asLoadMotion checks it.
    s_ASMotionDatabaseHeader* Load(const std::vector<uint8_t>& bytes) {
        block = HeapAllocate(unsigned(bytes.size() + 16), 16);
        std::memcpy(block, bytes.data(), bytes.size());
        // Judged by the file's own length, not by the allocation, which is 16 bytes longer. On
        // refusal the block stays allocated and only the result is null.
        if (asCheckMotionDatabase(block, unsigned(bytes.size())) != AS_MOTION_OK) return nullptr;
        return static_cast<s_ASMotionDatabaseHeader*>(block);
    }
    void* block = nullptr;
    s_ASSkeleton skeleton{};
};

// q and -q are the same orientation, hence the absolute value of the dot product. Only the wanted
// quaternion is normalised, so a decoded one of the wrong length fails too. The default tolerance
// lets through a difference of about 0.04 radians, since cos(0.02) is about 1 - 0.0002.
void ExpectQuat(const MAq& got, std::array<float, 4> want, float eps = 2e-4f) {
    float n = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2] + want[3] * want[3]);
    float dot = 0;
    for (int i = 0; i < 4; ++i) dot += got[i] * want[i] / n;
    EXPECT_NEAR(std::fabs(dot), 1.0f, eps) << got[0] << " " << got[1] << " " << got[2] << " " << got[3];
}

TEST_F(MotionTest, RotationKeysDecodeForEveryOmittedComponent) {
    struct Case {
        std::array<float, 4> q;
        int omitted;
    } cases[] = {
        {{0.9f, 0.1f, -0.2f, 0.3f}, 0}, {{0.1f, -0.9f, 0.2f, 0.3f}, 1}, // negative largest: flipped
        {{0.1f, 0.2f, 0.9f, -0.3f}, 2}, {{0.1f, 0.2f, 0.3f, 0.9f}, 3},
    };
    for (const Case& c : cases) {
        auto w = mdb::EncodeRotation(c.q);
        // The omitted component's index is split over the lowest bits of the first two words:
        // index 2 is stored as 0 in the first and 1 in the second.
        EXPECT_EQ((w[0] & 1) + 2 * (w[1] & 1), c.omitted);
        Motion m;
        m.frames = 1;
        m.bones = 1;
        m.distances = {0};
        m.keys = {Key{{1, -2, 3.5f}, c.q}};
        auto* db = Load(mdb::WriteMdb({m}));
        ASSERT_TRUE(db);
        MAq q;
        asGetMotionRotation(q, asGetMotion(db, 0), 0, 0);
        ExpectQuat(q, c.q);
        EXPECT_GT(q[c.omitted], 0.0f); // the omitted component is the positive largest one
        MAv3 t;
        asGetMotionTranslation(t, asGetMotion(db, 0), 0, 0);
        EXPECT_FLOAT_EQ(t.x(), 1.0f);
        EXPECT_FLOAT_EQ(t.y(), -2.0f);
        EXPECT_FLOAT_EQ(t.z(), 3.5f);
    }
}

TEST_F(MotionTest, LookUpsOutsideTheMotionLeaveTheOutputAlone) {
    auto* db = Load(mdb::WriteMdb({MakeMotion(3, 2)}));
    ASSERT_TRUE(db);
    s_ASMotion* m = asGetMotion(db, 0);
    // The database holds one motion, so 1 is the first index outside it. The largest unsigned
    // value would pass for -1 in a signed comparison.
    EXPECT_EQ(asGetMotion(db, 1), nullptr);
    EXPECT_EQ(asGetMotion(db, 0xFFFFFFFFu), nullptr);
    // No key holds a 9 or a 7 here, so finding them afterwards shows that nothing was written.
    MAq q(9, 9, 9, 9);
    MAv3 t(7, 7, 7);
    // The bone comes before the frame. With 2 bones and 3 frames, bone 2 and frame 3 are each one
    // past the end.
    asGetMotionRotation(q, m, 2, 0);
    asGetMotionRotation(q, m, 0, 3);
    asGetMotionTranslation(t, m, 2, 0);
    asGetMotionTranslation(t, m, 0, 3);
    EXPECT_EQ(q[0], 9.0f);
    EXPECT_EQ(t.x(), 7.0f);
}

TEST_F(MotionTest, SamplingHitsKeysAtTheirTimesAndWrapsAtOne) {
    Motion source = MakeMotion(5, 2);
    auto* db = Load(mdb::WriteMdb({source}));
    s_ASMotion* m = asGetMotion(db, 0);
    // t = k / (F - 1) gives key k; t = 1 the last key; times outside [0, 1] wrap with a
    // non-negative remainder (-1 mod 5 = 4, 6 mod 5 = 1).
    struct Case {
        float t;
        int key;
    } cases[] = {{0.0f, 0}, {0.25f, 1}, {0.5f, 2}, {1.0f, 4}, {-0.25f, 4}, {1.5f, 1}};
    // The wrap is by the 5 keys, not the 4 intervals between them: 1.5 * 4 = 6 gives key 1, where
    // a wrap by 4 would give key 2.
    for (const Case& c : cases) {
        asApplyMotion(m, c.t, &skeleton);
        EXPECT_EQ(skeleton.nJoints, 2u);
        for (int b = 0; b < 2; ++b) {
            const Key& k = source.keys[c.key * 2 + b];
            EXPECT_NEAR(skeleton.joints[b].current_translation.x(), k.translation[0], 1e-4f) << c.t;
            EXPECT_NEAR(skeleton.joints[b].current_translation.y(), k.translation[1], 1e-4f) << c.t;
            ExpectQuat(skeleton.joints[b].current_rotation, k.rotation);
        }
    }
    // Half-way between keys 0 and 1: the translation's midpoint and the rotation's half angle.
    asApplyMotion(m, 0.125f, &skeleton);
    // 0.125 * 4 intervals is position 0.5, where x has gone half-way from 0 to 1 and the turn
    // half-way from 0 to 0.3 radians.
    EXPECT_NEAR(skeleton.joints[0].current_translation.x(), 0.5f, 1e-4f);
    ExpectQuat(skeleton.joints[0].current_rotation, AxisAngle(0, 0, 1, 0.15f));
}

TEST_F(MotionTest, ASingleKeyAlwaysGivesThatKey) {
    Motion source = MakeMotion(1, 1);
    auto* db = Load(mdb::WriteMdb({source}));
    // With one key F - 1 is 0, which takes finite times to frame 0. NaN times 0 is still NaN, so
    // that case needs an answer that does not rest on the product.
    for (float t : {0.0f, 0.4f, 1.0f, 7.5f, -3.0f, NAN}) {
        asApplyMotion(asGetMotion(db, 0), t, &skeleton);
        EXPECT_NEAR(skeleton.joints[0].current_translation.x(), 0.0f, 1e-6f);
        ExpectQuat(skeleton.joints[0].current_rotation, source.keys[0].rotation);
    }
}

TEST_F(MotionTest, NegatedNeighbouringKeysDoNotSpin) {
    Motion m = MakeMotion(2, 1);
    std::array<float, 4> q = AxisAngle(0, 1, 0, 0.5f);
    m.keys[0].rotation = q;
    m.keys[1].rotation = {-q[0], -q[1], -q[2], -q[3]}; // the same orientation
    // The encoder folds the sign; force the stored words to carry the flip by rotating a little.
    m.keys[1].rotation = AxisAngle(0, 1, 0, 0.5f + 0.2f);
    for (float& c : m.keys[1].rotation) c = -c;
    auto* db = Load(mdb::WriteMdb({m}));
    asApplyMotion(asGetMotion(db, 0), 0.5f, &skeleton);
    // 0.6 is midway between 0.5 and 0.7, the short way round. Averaging two keys of opposite sign
    // as they stand would almost cancel them and leave a turn far from both.
    ExpectQuat(skeleton.joints[0].current_rotation, AxisAngle(0, 1, 0, 0.6f));
}

TEST_F(MotionTest, BlendsAtZeroAndOneGiveEachMotionAndFewerBonesKeepA) {
    Motion a = MakeMotion(3, 4, 0.3f), b = MakeMotion(5, 2, -0.4f);
    // In frame 0 both motions have bone 0 at the origin, so a blend there would prove nothing. The
    // shift of 10 makes the even blend at the end come out at z = 5.
    for (Key& k : b.keys) k.translation[2] += 10.0f;
    auto* db = Load(mdb::WriteMdb({a, b}));
    s_ASMotion *ma = asGetMotion(db, 0), *mb = asGetMotion(db, 1);
    s_ASSkeleton only{};
    for (float t : {0.0f, 0.3f, 1.0f}) {
        asApplyMotion(ma, t, &only);
        asBlendMotion(ma, mb, t, 0.0f, &skeleton);
        EXPECT_EQ(skeleton.nJoints, 4u);
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(skeleton.joints[j].current_transform.approxEqual(only.joints[j].current_transform, 1e-5f));
        asBlendMotion(ma, mb, t, 1.0f, &skeleton);
        // Keeps a's pose before the next call overwrites it with b's; joints 2 and 3 are compared
        // with this copy.
        s_ASSkeleton fromA = only;
        asApplyMotion(mb, t, &only);
        for (int j = 0; j < 2; ++j) EXPECT_TRUE(skeleton.joints[j].current_transform.approxEqual(only.joints[j].current_transform, 1e-5f));
        // Joints 2 and 3 exist only in a: a's pose stands.
        for (int j = 2; j < 4; ++j) EXPECT_TRUE(skeleton.joints[j].current_transform.approxEqual(fromA.joints[j].current_transform, 1e-5f));
    }
    asBlendMotion(ma, mb, 0.0f, 0.5f, &skeleton);
    EXPECT_NEAR(skeleton.joints[0].current_translation.z(), 5.0f, 1e-4f);
}

TEST_F(MotionTest, TheHeadTurnsOnlyBeyondAThousandthOfARadian) {
    auto* db = Load(mdb::WriteMdb({MakeMotion(2, 5)}));
    s_ASMotion* m = asGetMotion(db, 0);
    // The angle is set before posing, since it shows up in the pose that asApplyMotion makes next.
    asTurnHead(&skeleton, 0.0f);
    asApplyMotion(m, 0.0f, &skeleton);
    MAm4 straight = skeleton.joints[3].current_transform;
    MAm4 other = skeleton.joints[2].current_transform;
    asTurnHead(&skeleton, 0.0005f);
    asApplyMotion(m, 0.0f, &skeleton);
    // Zero tolerance: below the threshold the head's matrix must be exactly the unturned one, not
    // merely close.
    EXPECT_TRUE(skeleton.joints[3].current_transform.approxEqual(straight, 0.0f));
    asTurnHead(&skeleton, 0.002f);
    asApplyMotion(m, 0.0f, &skeleton);
    MAm4 y;
    y.setYRotation(0.002f);
    EXPECT_FALSE(skeleton.joints[3].current_transform.approxEqual(straight, 1e-6f));
    // The turn is multiplied on the right, so it acts in the joint's own axes and leaves its
    // translation alone. On the left it would also swing the joint's position about the parent's
    // origin.
    EXPECT_TRUE(skeleton.joints[3].current_transform.approxEqual(straight * y, 1e-6f));
    EXPECT_TRUE(skeleton.joints[2].current_transform.approxEqual(other, 0.0f));
    // The null motion ignores the head angle and poses key frame 0.
    asNullMotion(m, &skeleton);
    EXPECT_TRUE(skeleton.joints[3].current_transform.approxEqual(straight, 0.0f));
}

TEST_F(MotionTest, AnArmOfTwoBonesPutsItsTipWhereTheJointMatricesSay) {
    // Shoulder at the origin turned 90 degrees about z; elbow 2 units along the upper arm, bent a
    // further 90 degrees; the tip 3 units along the forearm.
    Motion m;
    m.frames = 1;
    m.bones = 2;
    m.distances = {0};
    m.keys = {Key{{0, 0, 0}, AxisAngle(0, 0, 1, float(M_PI / 2))}, Key{{2, 0, 0}, AxisAngle(0, 0, 1, float(M_PI / 2))}};
    auto* db = Load(mdb::WriteMdb({m}));
    asApplyMotion(asGetMotion(db, 0), 0.0f, &skeleton);
    // Each joint's matrix is relative to its parent, so the parent goes on the left. The elbow
    // takes (3, 0, 0) to (0, 3, 0) and moves it to (2, 3, 0); the shoulder then turns that to (-3,
    // 2, 0).
    MAv3 tip = (skeleton.joints[0].current_transform * skeleton.joints[1].current_transform) * MAv3(3, 0, 0);
    // Upper arm along +y to (0, 2), forearm along -x: the tip at (-3, 2).
    EXPECT_NEAR(tip.x(), -3.0f, 2e-3f);
    EXPECT_NEAR(tip.y(), 2.0f, 2e-3f);
    EXPECT_NEAR(tip.z(), 0.0f, 2e-3f);
}

TEST_F(MotionTest, DistancesAndTheRootVector) {
    auto* db = Load(mdb::WriteMdb({MakeMotion(4, 1)}));
    s_ASMotion* m = asGetMotion(db, 0);
    // Distances are looked up at t * F, unlike poses, which use t * (F - 1). With F = 4, 0.5 gives
    // entry 2, which holds 30, and -0.25 wraps from -1 to entry 3, which holds 40. The result is
    // scaled by 0.0125.
    EXPECT_FLOAT_EQ(asGetMotionDistance(m, 0.0f), 10 * 0.0125f);
    EXPECT_FLOAT_EQ(asGetMotionDistance(m, 0.5f), 30 * 0.0125f);
    EXPECT_FLOAT_EQ(asGetMotionDistance(m, 1.0f), 10 * 0.0125f); // F mod F
    EXPECT_FLOAT_EQ(asGetMotionDistance(m, -0.25f), 40 * 0.0125f);
    // This takes a frame number, not a time from 0 to 1. 2.7 drops to frame 2, whose x is 2, and 5
    // wraps to frame 1, whose y is 2.
    EXPECT_FLOAT_EQ(asGetMotionVector(m, 2.7f).x(), 2.0f);
    EXPECT_FLOAT_EQ(asGetMotionVector(m, 5.0f).y(), 2.0f);
}

TEST_F(MotionTest, BrokenFilesAreRefused) {
    auto good = mdb::WriteMdb({MakeMotion(3, 2), MakeMotion(2, 3)});
    struct Case {
        mdb::Break how;
        bool loads;
    } cases[] = {{mdb::Break::BadId, false},     {mdb::Break::Truncated, false}, {mdb::Break::OffsetOutside, false},
                 {mdb::Break::TableOutside, false}, {mdb::Break::Bones17, true},  {mdb::Break::NoFrames, true}};
    // Damage to the file's layout fails the whole load. A motion with 17 bones or no frames still
    // loads, and asGetMotion then refuses that motion alone, leaving its neighbour usable.
    for (const Case& c : cases) {
        auto* db = Load(mdb::BreakMdb(good, c.how));
        EXPECT_EQ(db != nullptr, c.loads) << int(c.how);
        if (db) {
            EXPECT_EQ(asGetMotion(db, 0), nullptr) << int(c.how); // refused by the sampler's limits
            EXPECT_NE(asGetMotion(db, 1), nullptr);
        }
    }
    // The bytes are good and only the stated length is too small, so the result can come from
    // nothing but the size check.
    EXPECT_EQ(asCheckMotionDatabase(good.data(), 7), AS_MOTION_SHORT);
}

class MotionFileTest : public kvtest::DiscTest {};

TEST_F(MotionFileTest, LoadReadsTheDatabaseAndKeepsTheBlockOfAWrongId) {
    auto good = mdb::WriteMdb({MakeMotion(2, 2)});
    WriteArchive({{"media/peds.mdb", good}, {"media/bad.mdb", mdb::BreakMdb(good, mdb::Break::BadId)}});
    // The archive entry is named with a forward slash and asked for with a backslash; the lookup
    // has to treat both as the same path.
    s_ASMotionDatabaseHeader* db = asLoadMotion("media\\peds.mdb");
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(motiondb, db);
    EXPECT_NE(asGetMotion(db, 0), nullptr);
    asUnloadMotion();
    EXPECT_EQ(motiondb, nullptr);
    EXPECT_EQ(asLoadMotion("media\\bad.mdb"), nullptr);
    // A null result does not mean that nothing is held: after a wrong id the caller still has to
    // call asUnloadMotion, or the block stays allocated.
    EXPECT_NE(motiondb, nullptr); // released by asUnloadMotion
    asUnloadMotion();
    EXPECT_EQ(asLoadMotion("media\\missing.mdb"), nullptr);
}

} // namespace
