// The pedestrians' animated body and their random source: the tables from skin to skeleton and
// from action to motion, action changes and blends, turns, the head, idle pauses, the bird's
// climb, the snapshot with its checks, and bodies whose motions are missing. The body plays the
// sample disc's own motions (tools/lib/ped).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Actors/AnimatedNPC.h"
#include "Actors/NPCRand.h"
#include "Game/GameInitialisation.h"
#include "Mission/Base.h"
#include "System/Serialise.h"
#include "mdb/MdbWriter.h"
#include "ped/PedFigures.h"

namespace {

// A snapshot in memory.
class Snapshot : public ISerialise {
public:
    BOOL IsReading() override { return m_reading; }
    BOOL IsWriting() override { return !m_reading; }
    IStream* GetStream() override { return nullptr; }
    // Reading copies no more than is left and returns the count, so a caller sees the end as a
    // short return: with 8 bytes held, two 4-byte reads return 4 and a third returns 0. Writing
    // appends and returns the full n.
    unsigned Serialise(void* p, unsigned n) override
    {
        if (!m_reading) {
            const u8* b = static_cast<const u8*>(p);
            m_bytes.insert(m_bytes.end(), b, b + n);
            return n;
        }
        // The subtraction relies on m_at not being past the end. Reads keep that true because m_at
        // grows by what was taken, but after the buffer is shortened Rewind must come before the
        // next read.
        const unsigned take = m_at + n <= m_bytes.size() ? n : static_cast<unsigned>(m_bytes.size() - m_at);
        std::memcpy(p, m_bytes.data() + m_at, take);
        m_at += take;
        return take;
    }
    // Switches to reading for good, from the first byte. Nothing is erased, so one written
    // snapshot can be read into several bodies, with a Rewind before each.
    void Rewind() { m_reading = true, m_at = 0; }
    // Overwrites the 4-byte slot at index `field`, so field 9 is bytes 36 to 39. The value must be
    // 4 bytes wide, and the slot must already exist because the buffer is not grown.
    template <class T> void Put(unsigned field, T v) { std::memcpy(m_bytes.data() + 4 * field, &v, 4); }

    std::vector<u8> m_bytes;
    bool m_reading = false;
    size_t m_at = 0;
};

// Fixture that swaps three globals for the length of a test: the motion database, the shared
// random source and the game frame. TearDown puts the first two back and sets the frame to 0, so
// draws and motions here do not leak into other tests.
class Body : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both saves come before UseMotions, which overwrites pedMotionDB; saved later, TearDown
        // would restore a pointer into this fixture's own buffer.
        m_saved = pedMotionDB;
        m_savedRand = npcGetNPCRand();
        UseMotions(ped::PedMotions());
        CBase::m_uGameFrame = 100;
    }
    void TearDown() override
    {
        pedMotionDB = m_saved;
        npcGetNPCRand() = m_savedRand;
        CBase::m_uGameFrame = 0;
    }
    // pedMotionDB points straight into m_db, so the buffer must outlive its use. A second call
    // replaces the contents and may move them, which leaves motion pointers fetched earlier stale;
    // make or restart bodies after calling it.
    void UseMotions(const std::vector<mdb::Motion>& motions)
    {
        const std::vector<uint8_t> bytes = mdb::WriteMdb(motions);
        // Rounds the size up to whole 16-byte vectors: 33 bytes take (33 + 15) / 16 = 3 of them,
        // and the unused tail stays zero.
        m_db.assign((bytes.size() + 15) / 16, MAv4(0, 0, 0, 0));
        std::memcpy(m_db.data(), bytes.data(), bytes.size());
        pedMotionDB = reinterpret_cast<s_ASMotionDatabaseHeader*>(m_db.data());
    }
    // One game frame on and the body's update.
    static void Step(CAnimatedNPC& b, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            // The frame has to advance before Update, since an update in the same frame the body
            // was made does nothing.
            CBase::IncreaseGameFrame();
            b.Update();
        }
    }
    // A body of `skin` doing `action` with nothing pending, past its first update.
    static void Start(CAnimatedNPC& b, e_Skin skin, e_Action action)
    {
        // A first setAction makes the action both current and pending. Clearing next_action and
        // calling SetMotions again drops the pending motion, so no blend starts. The final Step
        // uses up the first update, which does no work, so the caller's next Step is the first
        // that animates.
        b.setSkin(skin);
        b.setAction(action);
        b.next_action = ACTION_ID_MAX;
        b.SetMotions();
        Step(b);
    }
    // Ground covered in one update at speed 1, from the motion's first distance entry. The motion
    // must have one, so this is not for a motion whose distances were cleared.
    static float Distance(unsigned motion) { return ped::PedMotions()[motion].distances[0] * 0.0125f; }

    s_ASMotionDatabaseHeader* m_saved = nullptr;
    // A copy, not a reference, so it keeps the seed as it was before the test drew from or
    // reseeded the shared source.
    CNPCRand m_savedRand;
    std::vector<MAv4> m_db;
};

TEST(NPCRand, TheSequenceIsTheGeneratorsMantissaBits)
{
    CNPCRand r(27);
    const float first = r.get();
    // The value follows from the seed: 1058846398 & 0x7FFFFF is 1881790, and 1881790 / 8388608 is
    // about 0.22432685.
    EXPECT_EQ(r.m_seed, 1058846398u);
    EXPECT_NEAR(first, 0.22432685f, 1e-7f);
    // Every value lies in [0, 1) and is the seed's low 23 bits over 2^23.
    for (int i = 0; i < 1000; ++i) {
        const float v = r.get();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        // Exact equality is fair here: a 23-bit integer fits a float's mantissa and dividing by a
        // power of two does not round. The largest possible value is 8388607 / 8388608, still
        // below 1.
        ASSERT_EQ(v, static_cast<float>(r.m_seed & 0x7FFFFF) / 8388608.0f) << i;
    }
    r.setSeed(27);
    EXPECT_EQ(r.get(), first);
}

TEST(BodyTables, SkinsSkeletonsAndMotions)
{
    struct Case {
        int skin;
        e_Skeleton skeleton;
        e_Action action;
        int motion;
    };
    const Case cases[] = {
        {A1_MALE, SKELETON_MALE, ACTION_ID_WALK, 34},        {A1_MALE, SKELETON_MALE, ACTION_ID_IDLE7, 38},
        {A4_FEMALE, SKELETON_FEMALE, ACTION_ID_RUN, 22},     {B9_CHILD, SKELETON_CHILD, ACTION_ID_STROLL, 7},
        {E7_DOG, SKELETON_DOG, ACTION_ID_FLAT, 8},           {E7_DOG, SKELETON_DOG, ACTION_ID_WALK, 11},
        {F1_FAT, SKELETON_FAT, ACTION_ID_FALL, 17},          {LON5_BIRD, SKELETON_BIRD, ACTION_ID_JUMP, 2},
        {LOU8_BIRD, SKELETON_BIRD, ACTION_ID_IDLE1, 1},      {M7_MALE, SKELETON_MALE, ACTION_ID_IDLE6, 37},
        {LOU7_CHILD, SKELETON_CHILD, ACTION_ID_JUMP, 3},     {M6_FEMALE, SKELETON_FEMALE, ACTION_ID_IDLE7, 26},
        // A skin outside the table is skin 0; no action has no motion.
        {-1, SKELETON_MALE, ACTION_ID_RUN, 31},              {MAX_SKIN_ENUM, SKELETON_MALE, ACTION_ID_RUN, 31},
        {A1_MALE, SKELETON_MALE, ACTION_ID_MAX, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(npcSkinSkeleton(c.skin), c.skeleton) << "skin " << c.skin;
        EXPECT_EQ(npcActionMotion(c.skin, c.action), c.motion) << "skin " << c.skin << " action " << c.action;
        // The two tables differ on purpose outside the range: for skin -1 the game falls back to
        // skin 0 and so the male skeleton, while the tools' table answers -1. Comparing with
        // npcValidSkin picks which answer to expect.
        EXPECT_EQ(ped::SkinSkeleton(c.skin), npcValidSkin(c.skin) == c.skin ? c.skeleton : -1) << "the tools' table";
        // The sample disc's motion is one made for that skeleton.
        if (c.motion >= 0) {
            EXPECT_EQ(ped::MotionSkeleton(static_cast<uint32_t>(c.motion)), c.skeleton) << c.motion;
        }
    }
    // Birds cast no blob shadow; children's are lower.
    EXPECT_FALSE(shadowEnables_g[SKELETON_BIRD]);
    EXPECT_TRUE(shadowEnables_g[SKELETON_DOG]);
    EXPECT_EQ(shadowHeights_g[SKELETON_CHILD], 1.5f);
}

TEST(BodyTables, EveryActionOfEverySkeletonHasAMotionOfItsOwnSkeleton)
{
    const std::vector<mdb::Motion> motions = ped::PedMotions();
    // Motions are numbered 0 to 38, and the loops below index this list with numbers from
    // SkeletonActions, so a changed count stops the test here first.
    ASSERT_EQ(motions.size(), 39u);
    for (int s = 0; s < SKELETON_MAX; ++s)
        for (int a = 0; a < ACTION_ID_MAX; ++a) {
            const int m = SkeletonActions[s][a];
            EXPECT_EQ(ped::MotionSkeleton(static_cast<uint32_t>(m)), s) << "skeleton " << s << " action " << a;
            EXPECT_GT(motions[m].frames, 1u) << m;
        }
    // The actions that carry the body along have motions that move it; standing ones do not.
    for (int s = 0; s < SKELETON_MAX; ++s) {
        EXPECT_GT(motions[SkeletonActions[s][ACTION_ID_WALK]].distances[0], 0.0f) << s;
        EXPECT_GT(motions[SkeletonActions[s][ACTION_ID_RUN]].distances[0], motions[SkeletonActions[s][ACTION_ID_IDLE1]].distances[0]) << s;
    }
}

TEST_F(Body, SettingAnActionAlreadyCurrentOrPendingChangesNothing)
{
    CAnimatedNPC b;
    b.setSkin(A1_MALE);
    b.setAction(ACTION_ID_WALK);
    EXPECT_EQ(b.current_action, ACTION_ID_WALK) << "with no action yet the first one is current at once";
    EXPECT_EQ(b.next_action, ACTION_ID_WALK);
    // The first setAction left WALK pending as well. Without clearing it and looking the motions
    // up again, next_motion_pointer would not be null below.
    b.next_action = ACTION_ID_MAX;
    b.SetMotions();
    EXPECT_EQ(b.current_motion_pointer, asGetMotion(pedMotionDB, 34));
    EXPECT_EQ(b.next_motion_pointer, nullptr);

    b.setAction(ACTION_ID_RUN);
    EXPECT_EQ(b.current_action, ACTION_ID_WALK);
    EXPECT_EQ(b.next_action, ACTION_ID_RUN);
    EXPECT_EQ(b.next_motion_pointer, asGetMotion(pedMotionDB, 31));
    // Equal to the pending one, or to the current one: nothing moves, the blend state included.
    b.m_blending = true;
    b.m_blend_offset = 0.5f;
    for (e_Action again : {ACTION_ID_RUN, ACTION_ID_WALK}) {
        // Null serves as a marker: RUN is still pending, so a repeated lookup would fill the
        // pointer with motion 31 again and show that setAction did not return early.
        b.next_motion_pointer = nullptr;
        b.setAction(again);
        EXPECT_EQ(b.next_action, ACTION_ID_RUN) << again;
        EXPECT_EQ(b.current_action, ACTION_ID_WALK) << again;
        EXPECT_EQ(b.next_motion_pointer, nullptr) << again << ": the motions were looked up again";
        EXPECT_EQ(b.m_blend_offset, 0.5f);
    }
}

TEST_F(Body, AnimationModesChangeOnlyFromTheirOwnStartingModes)
{
    struct Case {
        e_AnimOp from, to, result;
        float offset, resultOffset;
    };
    const Case cases[] = {
        {ANIM_OP_FROZEN, ANIM_OP_SINGLE_SHOT_FORWARD, ANIM_OP_SINGLE_SHOT_FORWARD, 0.4f, 0.4f},
        {ANIM_OP_LOOP_FORWARD, ANIM_OP_FROZEN, ANIM_OP_FROZEN, 2.5f, 2.5f},
        {ANIM_OP_SINGLE_SHOT_FORWARD, ANIM_OP_LOOP_FORWARD, ANIM_OP_LOOP_FORWARD, 2.25f, -0.25f},
        {ANIM_OP_SINGLE_SHOT_FORWARD, ANIM_OP_SINGLE_SHOT_FORWARD, ANIM_OP_SINGLE_SHOT_FORWARD, 0.5f, 0.5f},
        {ANIM_OP_PING_PONG, ANIM_OP_LOOP_FORWARD, ANIM_OP_PING_PONG, 0.5f, 0.5f},
        {ANIM_OP_LOOP_BACKWARD, ANIM_OP_FROZEN, ANIM_OP_LOOP_BACKWARD, 0.5f, 0.5f},
        {ANIM_OP_SINGLE_SHOT_BACKWARD, ANIM_OP_LOOP_FORWARD, ANIM_OP_SINGLE_SHOT_BACKWARD, 0.5f, 0.5f},
    };
    // The mode and time are written directly, then one change is requested. Frozen goes to single
    // shot, forward loop to frozen, and single shot to loop; the ping-pong and backward modes
    // refuse the requests tried here. Of these cases, just single shot to loop alters the motion
    // time, from 2.25 to -0.25.
    for (const Case& c : cases) {
        CAnimatedNPC b;
        b.current_op = c.from;
        b.animation_offset = c.offset;
        b.setAnimationOperation(c.to);
        EXPECT_EQ(b.current_op, c.result) << c.from << " -> " << c.to;
        EXPECT_FLOAT_EQ(b.animation_offset, c.resultOffset) << c.from << " -> " << c.to;
    }
}

TEST_F(Body, TheHeadTurnsTowardsTheCarOrRelaxesByAction)
{
    struct Case {
        int skin;
        e_Action action;
        float start, delta, result;
    };
    // In radians, 72 degrees either way. The argument of move_head_by acts as an angle to
    // approach, by a quarter of the gap: from 0.2 towards -0.2 gives 0.2 - 0.4 / 4 = 0.1. From 1.2
    // towards 2.0 gives 1.4, which is cut to the limit. Relaxing ignores the argument and keeps
    // four fifths, 1.0 to 0.8, and it applies to the walking dog too.
    const float limit = 1.2566371f;
    const Case cases[] = {
        {A1_MALE, ACTION_ID_IDLE1, 0.0f, 1.0f, 0.25f},  {A4_FEMALE, ACTION_ID_IDLE7, 0.2f, -0.2f, 0.1f},
        {F1_FAT, ACTION_ID_FLAT, 0.0f, 0.4f, 0.1f},     {A6_CHILD, ACTION_ID_JUMP, 0.0f, -0.8f, -0.2f},
        {A1_MALE, ACTION_ID_RUN, 1.2f, 2.0f, limit},    {A1_MALE, ACTION_ID_JUMP, 0.0f, -8.0f, -limit},
        {A1_MALE, ACTION_ID_WALK, 1.0f, 1.0f, 0.8f},    {A1_MALE, ACTION_ID_IDLE5, 0.5f, -1.0f, 0.4f},
        {A1_MALE, ACTION_ID_FALL, -0.5f, 1.0f, -0.4f},  {A1_MALE, ACTION_ID_FLY, 0.5f, 1.0f, 0.4f},
        // Animals do not turn their heads; nothing happens without an action.
        {LON5_BIRD, ACTION_ID_IDLE1, 0.5f, 1.0f, 0.5f}, {E7_DOG, ACTION_ID_RUN, 0.5f, 1.0f, 0.5f},
        {E7_DOG, ACTION_ID_WALK, 0.5f, 1.0f, 0.4f},     {A1_MALE, ACTION_ID_MAX, 0.5f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        CAnimatedNPC b;
        // The fields are set directly, without setSkin or setAction, so the head is tested with no
        // motion looked up and from any starting angle.
        b.current_skin = static_cast<e_Skin>(c.skin);
        b.current_action = c.action;
        b.current_skeleton.angle_of_head = c.start;
        b.move_head_by(c.delta);
        EXPECT_NEAR(b.current_skeleton.angle_of_head, c.result, 1e-6f) << "skin " << c.skin << " action " << c.action;
    }
}

TEST_F(Body, NothingHappensWithinAHundredthOfASecondAndTheFirstUpdateOnlyClearsItsFlag)
{
    CAnimatedNPC b;
    b.setSkin(A1_MALE);
    b.setAction(ACTION_ID_WALK);
    b.target_direction = MAv3(1, 0, 0);
    const MAv3 start = b.current_position;
    b.Update(); // the same frame as the body was made
    EXPECT_TRUE(b.m_first_update_flag);
    Step(b);
    EXPECT_FALSE(b.m_first_update_flag);
    // The target already lies 90 degrees from the facing, so a turn would have begun if this first
    // update did any work.
    EXPECT_EQ(b.turning, 0);
    EXPECT_EQ(b.animation_offset, 0.0f);
    EXPECT_EQ(b.current_position.z(), start.z());
    Step(b);
    // A turn counts down from 12 and the update that starts it already takes one step, hence 11.
    EXPECT_EQ(b.turning, 11) << "the second update does the work";
    EXPECT_GT(b.animation_offset, 0.0f);
}

TEST_F(Body, TurnsTakeTwelveUpdatesAndStartOnlyBeyondTwoDegrees)
{
    struct Case {
        float degrees, multiplier;
        bool turns;
        float endDegrees;
    };
    for (const Case& c : {Case{90, 1, true, 90}, Case{-90, 1, true, -90}, Case{170, 1, true, 170}, Case{90, 0.5f, true, 45},
                          Case{1, 1, false, 0}, Case{3, 1, true, 3}}) {
        CAnimatedNPC b;
        Start(b, A1_MALE, ACTION_ID_IDLE1);
        const float r = c.degrees * 0.017453292f;
        b.turn_multiplier = c.multiplier;
        // Angles are measured from +z towards +x: 0 degrees is (0, 0, 1) and 90 is (1, 0, 0). A
        // new body faces +z, which is why the 1 degree case must end at exactly 0.
        b.target_direction = MAv3(std::sin(r), 0, std::cos(r));
        Step(b);
        EXPECT_EQ(b.turning, c.turns ? 11 : 0) << c.degrees;
        // Eleven more updates complete the twelve. The multiplier scales the whole turn, so 90
        // degrees at 0.5 ends at 45.
        Step(b, 11);
        const float end = c.endDegrees * 0.017453292f;
        EXPECT_NEAR(b.current_direction.x(), std::sin(end), 1e-4f) << c.degrees;
        EXPECT_NEAR(b.current_direction.z(), std::cos(end), 1e-4f) << c.degrees;
        EXPECT_EQ(b.turning, 0) << c.degrees;
    }
}

TEST_F(Body, MovingActionsCarryTheBodyAlongItsFacingBySpeedAndMotionDistance)
{
    struct Case {
        int skin;
        e_Action action;
        unsigned motion;
        bool moves;
    };
    for (const Case& c : {Case{A1_MALE, ACTION_ID_WALK, 34, true}, Case{A4_FEMALE, ACTION_ID_RUN, 22, true},
                          Case{E7_DOG, ACTION_ID_STROLL, 11, true}, Case{F1_FAT, ACTION_ID_SCATTER, 15, true},
                          Case{A1_MALE, ACTION_ID_IDLE1, 30, false}, Case{A1_MALE, ACTION_ID_FLAT, 29, false}}) {
        CAnimatedNPC b;
        Start(b, static_cast<e_Skin>(c.skin), c.action);
        b.current_position = MAv3(0, 0, 0);
        // A unit vector, as 0.36 + 0.64 = 1, so the distance splits into 0.6 and 0.8 of itself.
        // Facing equals target and speed equals its target, so neither a turn nor easing disturbs
        // the sum.
        b.current_direction = b.target_direction = MAv3(0.6f, 0, 0.8f);
        b.current_speed = b.target_speed = 1.5f;
        Step(b, 10);
        // Ten updates at speed 1.5 cover 15 times the motion's distance per update. Standing
        // actions must cover none even though the speed is set.
        const float d = c.moves ? 10 * 1.5f * Distance(c.motion) : 0.0f;
        EXPECT_NEAR(b.current_position.x(), 0.6f * d, 1e-4f) << c.skin << "/" << c.action;
        EXPECT_NEAR(b.current_position.z(), 0.8f * d, 1e-4f) << c.skin << "/" << c.action;
        EXPECT_EQ(b.current_position.y(), 0.0f);
    }
}

TEST_F(Body, SpeedEasesTowardsItsTargetSlowerWhenAJumpOrFallIsPending)
{
    for (e_Action pending : {ACTION_ID_MAX, ACTION_ID_RUN, ACTION_ID_JUMP}) {
        CAnimatedNPC b;
        Start(b, A1_MALE, ACTION_ID_IDLE1);
        // Written directly, not through setAction, so the pending action has no motion looked up
        // for it and the speed rule is seen by itself.
        b.next_action = pending;
        b.current_speed = 0.0f;
        b.target_speed = 1.2f;
        Step(b);
        // Each update closes a share of the gap to the target: a sixth of 1.2 is 0.2, while with a
        // jump pending a thirty-sixth is about 0.033.
        EXPECT_NEAR(b.current_speed, pending == ACTION_ID_JUMP ? 1.2f / 36 : 1.2f / 6, 1e-6f) << pending;
    }
}

// How many updates until the pending action takes over, and what it does to the motion time.
TEST_F(Body, APendingActionTakesOverAfterItsBlendOrAtOnce)
{
    struct Case {
        int skin;
        e_Action from, pending;
        int updates; // 0: only after the current loop ends
        e_AnimOp op;
    };
    const Case cases[] = {
        {A1_MALE, ACTION_ID_WALK, ACTION_ID_FLAT, 1, ANIM_OP_LOOP_FORWARD},
        {A1_MALE, ACTION_ID_WALK, ACTION_ID_FALL, 1, ANIM_OP_FROZEN},
        {LOU8_BIRD, ACTION_ID_IDLE1, ACTION_ID_FALL, 1, ANIM_OP_FROZEN},
        {LON5_BIRD, ACTION_ID_IDLE1, ACTION_ID_FALL, 1, ANIM_OP_LOOP_FORWARD}, // a flying bird keeps flapping
        {A1_MALE, ACTION_ID_WALK, ACTION_ID_JUMP, 5, ANIM_OP_LOOP_FORWARD},   // 1/3 of the blend an update
        {A1_MALE, ACTION_ID_WALK, ACTION_ID_RUN, 0, ANIM_OP_LOOP_FORWARD},
    };
    for (const Case& c : cases) {
        CAnimatedNPC b;
        Start(b, static_cast<e_Skin>(c.skin), c.from);
        // Starts in the middle of the loop, so a swap after one update cannot be mistaken for one
        // that waited for the loop's end.
        b.animation_offset = 0.5f;
        b.setAction(c.pending);
        int n = 0, loopEnded = -1;
        // The cap of 200 turns a swap that never comes into a failed check instead of a hang.
        while (b.current_action != c.pending && n < 200) {
            Step(b);
            ++n;
            if (b.looped && loopEnded < 0) loopEnded = n;
        }
        if (c.updates > 0) {
            EXPECT_EQ(n, c.updates) << c.skin << ": " << c.from << " -> " << c.pending;
        } else {
            // The loop's end starts a blend that takes one update; the next update swaps.
            ASSERT_GT(loopEnded, 0);
            EXPECT_EQ(n, loopEnded + 2) << c.from << " -> " << c.pending;
        }
        EXPECT_EQ(b.next_action, ACTION_ID_MAX);
        EXPECT_FALSE(b.m_blending);
        EXPECT_EQ(b.current_op, c.op) << c.skin << ": " << c.pending;
        if (c.op == ANIM_OP_FROZEN) {
            EXPECT_EQ(b.animation_offset, 0.0f);
        }
        // The swap must also move the new action's motion into the current slot; otherwise the
        // body would go on playing the old one under the new action.
        EXPECT_EQ(b.current_motion_pointer, asGetMotion(pedMotionDB, static_cast<unsigned>(npcActionMotion(c.skin, c.pending))));
    }
}

TEST_F(Body, IdlePosesAreHeldBetweenLoopsForARandomTime)
{
    struct Case {
        int skin;
        e_Action idle, swapTo;
        int factor;
    };
    for (const Case& c : {Case{A1_MALE, ACTION_ID_IDLE1, ACTION_ID_IDLE7, 3}, Case{A4_FEMALE, ACTION_ID_IDLE7, ACTION_ID_IDLE1, 3},
                          Case{LOU8_BIRD, ACTION_ID_IDLE1, ACTION_ID_IDLE7, 1}, Case{A1_MALE, ACTION_ID_IDLE3, ACTION_ID_MAX, 3}}) {
        npcGetNPCRand().setSeed(4242);
        CAnimatedNPC b;
        Start(b, static_cast<e_Skin>(c.skin), c.idle);
        CNPCRand before = npcGetNPCRand();
        for (int n = 0; n < 200 && !b.looped; ++n) {
            // Copies the source before each step, so when the loop ends `before` stands just where
            // that update began drawing. Its next value is then the one the update used for the
            // pause.
            before = npcGetNPCRand();
            Step(b);
        }
        ASSERT_TRUE(b.looped);
        // The draw is below 1, so the base pause runs from 32 to 97 + 32 = 129 updates, tripled
        // for the people here but not for the bird. A draw of 0.2243 gives 21 + 32 = 53, or 159
        // with factor 3.
        const int expected = (static_cast<int>(before.get() * 98.0f) + 32) * c.factor;
        EXPECT_EQ(b.pauseCount, expected) << c.skin;
        // Held: the motion time stands still until the count runs out.
        const float held = b.animation_offset;
        // Stops one update short of the end: the motion must still be held and no swap queued yet.
        // The next Step takes the count to 0 and queues it.
        Step(b, expected - 1);
        EXPECT_EQ(b.animation_offset, held);
        EXPECT_EQ(b.next_action, ACTION_ID_MAX);
        Step(b);
        EXPECT_EQ(b.pauseCount, 0);
        EXPECT_EQ(b.next_action, c.swapTo) << c.skin;
        if (c.swapTo == ACTION_ID_MAX) {
            EXPECT_FALSE(b.m_blending);
            Step(b);
            EXPECT_GT(b.animation_offset, held) << "the other idles simply resume";
            continue;
        }
        // Idle 1 and idle 7 swap with a slow blend: 1/36 of it an update.
        EXPECT_TRUE(b.m_blending);
        EXPECT_NEAR(b.m_blend_offset, 1.0f - 1.0f / 36, 1e-5f);
        // With the step already taken this makes 35 of 36, so the old idle is still current. Three
        // more leave room for the last step and the swap itself.
        Step(b, 34);
        EXPECT_EQ(b.current_action, c.idle);
        Step(b, 3);
        EXPECT_EQ(b.current_action, c.swapTo);
    }
}

TEST_F(Body, ABirdInItsFallClimbsFasterEachUpdateUpToThree)
{
    CAnimatedNPC b;
    Start(b, LON5_BIRD, ACTION_ID_FALL);
    b.current_position = MAv3(0, 0, 0);
    b.current_speed = b.target_speed = 0.0f;
    float rise = 0.0f;
    // The speed grows before the body moves, so update n rises by n steps. Over 20 updates that is
    // 210 steps, about 0.83, while the speed itself ends at 20 steps.
    for (int n = 1; n <= 20; ++n) rise += n * 0.00395161f;
    Step(b, 20);
    EXPECT_NEAR(b.fly_speed, 20 * 0.00395161f, 1e-6f);
    EXPECT_NEAR(b.current_position.y(), rise, 1e-5f);
    b.fly_speed = 2.999f;
    const float y = b.current_position.y();
    // 2.999 plus one step would be about 3.003; it is capped at 3, and the climb in the same
    // update already uses the capped speed.
    Step(b);
    EXPECT_EQ(b.fly_speed, 3.0f);
    EXPECT_NEAR(b.current_position.y(), y + 3.0f, 1e-5f);
    // A man falling does not climb.
    CAnimatedNPC m;
    Start(m, A1_MALE, ACTION_ID_FALL);
    m.current_position = MAv3(0, 0, 0);
    Step(m, 5);
    EXPECT_EQ(m.current_position.y(), 0.0f);
}

TEST_F(Body, ASingleShotIsHeldAtItsEndAndFreezes)
{
    CAnimatedNPC b;
    Start(b, A1_MALE, ACTION_ID_IDLE1); // 30 frames: 0.02 of the motion an update
    b.current_op = ANIM_OP_SINGLE_SHOT_FORWARD;
    b.animation_offset = 0.9f;
    Step(b, 2);
    EXPECT_NEAR(b.animation_offset, 0.94f, 1e-5f);
    EXPECT_EQ(b.current_op, ANIM_OP_SINGLE_SHOT_FORWARD);
    // A third update would reach 0.96, past the end at 0.95, so the time is set to exactly 0.95
    // and the mode turns frozen. It does not count as a loop.
    Step(b);
    EXPECT_EQ(b.animation_offset, 0.95f);
    EXPECT_EQ(b.current_op, ANIM_OP_FROZEN);
    Step(b, 5);
    EXPECT_EQ(b.animation_offset, 0.95f);
    EXPECT_FALSE(b.looped);
}

TEST_F(Body, ALongWalkKeepsItsLoopTimeExact)
{
    // Hours of looping must not leave the motion time too coarse to advance evenly.
    CAnimatedNPC b;
    Start(b, A1_MALE, ACTION_ID_WALK); // 24 frames: 0.025 of the motion an update
    // The next update passes 4096 and must bring the time back below 1. Left at that size,
    // neighbouring floats lie about 0.0005 apart, and steps of 0.025 could not meet the tolerance
    // below.
    b.animation_offset = 4095.99f;
    Step(b);
    EXPECT_TRUE(b.looped);
    EXPECT_LT(b.animation_offset, 1.0f);
    const float from = b.animation_offset;
    Step(b);
    EXPECT_NEAR(b.animation_offset - from, 0.025f, 1e-6f);
}

TEST_F(Body, MissingMotionsLeaveTheBodyWhereItStands)
{
    // A database of the bird's three motions only, and one whose first motion has no frames.
    std::vector<mdb::Motion> few = ped::PedMotions();
    // Leaves motions 0 to 2, so both the man's walk (34) and his run (31) lie past the end of the
    // database.
    few.resize(3);
    std::vector<mdb::Motion> noFrames = ped::PedMotions();
    // Only the walk is emptied, its distances and keys too, so that they agree with zero frames.
    // The run still exists here, so this variant has a pending motion but no current one.
    noFrames[34].frames = 0;
    noFrames[34].distances.clear();
    noFrames[34].keys.clear();
    for (int variant = 0; variant < 3; ++variant) {
        if (variant == 0) UseMotions(few);
        if (variant == 1) UseMotions(noFrames);
        if (variant == 2) pedMotionDB = nullptr;
        CAnimatedNPC b;
        Start(b, A1_MALE, ACTION_ID_WALK);
        EXPECT_EQ(b.current_motion_pointer, nullptr) << variant;
        b.current_position = MAv3(0, 0, 0);
        b.setAction(ACTION_ID_RUN);
        // Longer than the 40 updates a 24-frame walk takes for one loop, so a swap that waits for
        // the loop's end would have had time to happen.
        Step(b, 60);
        EXPECT_EQ(b.current_position.z(), 0.0f) << variant;
        EXPECT_EQ(b.animation_offset, 0.0f) << variant;
        b.Render(MAm4::CreateIdentity()); // nothing to pose: nothing is drawn, nothing breaks
    }
}

TEST_F(Body, TheSnapshotRestoresTheBodyAndKeepsValuesOutOfRange)
{
    CAnimatedNPC a;
    Start(a, A4_FEMALE, ACTION_ID_WALK);
    a.setAction(ACTION_ID_RUN);
    a.current_skeleton.angle_of_head = 0.5f;
    a.animation_offset = 3.25f;
    a.turn_rate = 0.01f;
    a.turn_angle = 0.12f;
    a.turn_multiplier = 0.75f;
    a.m_blend_offset = 0.4f;
    a.turning = 7;
    Snapshot s;
    EXPECT_EQ(a.OnSerialise(s), 1);
    // Eleven fields of 4 bytes. The motion pointers are not among them, so loading has to look
    // them up again from the skin and actions, as checked below.
    ASSERT_EQ(s.m_bytes.size(), 44u);

    {
        CAnimatedNPC b;
        s.Rewind();
        EXPECT_EQ(b.OnSerialise(s), 1);
        EXPECT_EQ(b.current_skin, A4_FEMALE);
        EXPECT_EQ(b.current_action, ACTION_ID_WALK);
        EXPECT_EQ(b.next_action, ACTION_ID_RUN);
        EXPECT_EQ(b.current_skeleton.angle_of_head, 0.5f);
        EXPECT_EQ(b.animation_offset, 3.25f);
        EXPECT_EQ(b.turn_multiplier, 0.75f);
        EXPECT_EQ(b.m_blend_offset, 0.4f);
        EXPECT_EQ(b.turning, 7);
        EXPECT_FALSE(b.m_first_update_flag);
        EXPECT_EQ(b.current_motion_pointer, asGetMotion(pedMotionDB, 24));
        EXPECT_EQ(b.next_motion_pointer, asGetMotion(pedMotionDB, 22));
    }
    // Fields out of range keep the body's own values: skin, actions, head, blend, turns, flag.
    const float nan = std::nanf("");
    // By index, 0 and 4 hold the head's angle and the motion time, 1 the skin, 2 and 3 the
    // actions, 8 the blend, 9 the turn count and 10 the first-update flag. Adding or reordering a
    // field in OnSerialise means renumbering these.
    s.Put(0, 9.0f);
    s.Put(1, 49);
    s.Put(2, 16);
    s.Put(3, -1);
    // Comparisons with a NaN are false, so a range check that only rejects "too small or too
    // large" would let it through.
    s.Put(4, nan);
    s.Put(8, 1.5f);
    // One more than the twelve updates of a turn, so just out of range.
    s.Put(9, 13);
    s.Put(10, 2);
    CAnimatedNPC b;
    // The body gets values unlike those in the snapshot, so that a field kept can be told from one
    // taken.
    b.setSkin(E7_DOG);
    b.setAction(ACTION_ID_IDLE2);
    b.animation_offset = 0.3f;
    b.m_blend_offset = 0.2f;
    b.turning = 3;
    s.Rewind();
    EXPECT_EQ(b.OnSerialise(s), 1);
    EXPECT_EQ(b.current_skin, E7_DOG);
    EXPECT_EQ(b.current_action, ACTION_ID_IDLE2);
    EXPECT_EQ(b.next_action, ACTION_ID_IDLE2);
    EXPECT_EQ(b.current_skeleton.angle_of_head, 0.0f);
    EXPECT_EQ(b.animation_offset, 0.3f);
    EXPECT_EQ(b.m_blend_offset, 0.2f);
    EXPECT_EQ(b.turning, 3);
    EXPECT_TRUE(b.m_first_update_flag);
    EXPECT_EQ(b.turn_multiplier, 0.75f) << "the fields in range are taken";
    // A snapshot cut short: what it holds is taken, the rest kept.
    s.m_bytes.resize(8);
    // Eight bytes leave fields 0 and 1. Field 0 still holds the out-of-range 9.0, so the skin
    // written here is the one value to be taken.
    s.Put(1, A6_CHILD);
    CAnimatedNPC c;
    c.turning = 5;
    // Needed after the cut: the last read left the position at the old end, beyond the 8 bytes
    // that remain.
    s.Rewind();
    c.OnSerialise(s);
    EXPECT_EQ(c.current_skin, A6_CHILD);
    EXPECT_EQ(c.turning, 5);
}

} // namespace
