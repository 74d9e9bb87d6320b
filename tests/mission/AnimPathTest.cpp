// The key-frame path of animated props and target animators, played on its own: segment timing
// in game frames, loop and ping-pong, the same positions forwards and backwards, the rotation's
// interpolation, the guards on bad data and on segments without frames, and the mission writer's
// paths and description lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Mission/AnimPath.h"
#include "mps/MpsAnimProp.h"
#include "mps/MpsText.h"
#include "DescriptionErrors.h"

namespace kvtest {
namespace {

using mps::AnimPose;
using mps::TurnedPose;

// Encodes the poses as the block the game reads. Tests that patch the result rely on its layout:
// the end time as a float at byte 4, the pose count at 8, the start key's position at 16, 16-byte
// samples from 48, and the end key in the last 32 bytes. Two poses give 96 bytes and each further
// one adds 16. EXPECT rather than ASSERT lets the function return after a refusal, so later
// failures in the same test can stem from that one.
mps::Bytes Path(const std::vector<AnimPose>& poses) {
    mps::Bytes out;
    std::string error;
    EXPECT_TRUE(mps::AnimPathData(poses, out, error)) << error;
    return out;
}

// A path started as the game starts one at the initial update: the first update is game frame 0.
struct Player {
    // The playback is given the member's bytes, not the argument's: most callers pass a temporary
    // from Path, which is gone once the constructor returns. A refused block is reported here but
    // does not stop the setup.
    explicit Player(const mps::Bytes& data, s32 flags = 0) : bytes(data) {
        EXPECT_NE(AnimPathSetData(&a, bytes.data(), bytes.size(), "test"), 0);
        a.m_iAnimFlags = flags;
        // The flag alone does not stand for the direction, so both are set, and before
        // AnimPathInit runs. A path going backwards steps its sample index by -1.
        a.m_iDirection = (flags & ANIMFLAG_BACKWARDS) ? -1 : 1;
        AnimPathInit(&a, nullptr);
        a.m_bAnimActive = 1;
    }
    // The frame number moves on with each call, also while the path is idle, as a game clock
    // would. The post-increment makes the first call frame 0.
    EAnimStep Step() { return AnimPathAdvance(&a, frame++, nullptr); }
    MAv3 At() const { return MAv3(a.m_vecPosition[0], a.m_vecPosition[1], a.m_vecPosition[2]); }

    // Declared ahead of the playback state, so it is destroyed after it and the data outlives its
    // user.
    mps::Bytes bytes;
    SAnimPlayback a;
    u32 frame = 0;
};

// The angle in degrees of a rotation about +y, from where it takes +z.
float YawOf(const MAq& q) {
    // Turning +z about +y by an angle gives x = sin and z = cos, so atan2(x, z) returns the angle
    // with its sign: a quarter turn takes +z to +x, and atan2(1, 0) is 90 degrees. Results lie
    // within -180 to 180, so larger turns wrap.
    MAv3 z(0.0f, 0.0f, 1.0f);
    z.rotate(q);
    return std::atan2(z[0], z[2]) * 57.2957795f;
}

// The expected values follow from 50 frames a second: 4 units over 2 s is 100 frames of 0.04. The
// end pose is shown by update 100, and what happens at the end, be it stopping, looping or
// turning, takes an update of its own, the 101st. That is why a second loop reaches its end at 201
// and not 200.
TEST(AnimPath, SegmentsTakeTheirFramesAndTheEndsLoopTurnOrStop) {
    // Checkpoints: after `updates` updates, the last step and the x of the pose.
    struct Check {
        // Counted from the start of the case, not from the previous checkpoint. The values within
        // a case must rise, because the player is carried on from one checkpoint to the next.
        int updates;
        EAnimStep step;
        float x;
    };
    struct Case {
        const char* name;
        std::vector<AnimPose> poses;
        s32 flags;
        std::vector<Check> checks;
    };
    // Both poses are on the x axis, so x alone tells how far along the path the player is.
    const AnimPose start = TurnedPose(0.0f, 0, 0, 0), end = TurnedPose(2.0f, 4, 0, 0);
    const Case cases[] = {
        {"two poses, 2 s: 100 frames, then the end",
         {start, end},
         0,
         {{1, ANIMSTEP_MOVED, 0.04f}, {50, ANIMSTEP_MOVED, 2.0f}, {100, ANIMSTEP_MOVED, 4.0f}, {101, ANIMSTEP_ENDED, 4.0f}}},
        {"looping: back to the start, and 100 frames again",
         {start, end},
         ANIMFLAG_LOOP,
         {{100, ANIMSTEP_MOVED, 4.0f}, {101, ANIMSTEP_RESTARTED, 0.0f}, {102, ANIMSTEP_MOVED, 0.04f},
          {201, ANIMSTEP_MOVED, 4.0f}, {202, ANIMSTEP_RESTARTED, 0.0f}}},
        {"loop is tested before ping-pong",
         {start, end},
         ANIMFLAG_LOOP | ANIMFLAG_PINGPONG,
         {{101, ANIMSTEP_RESTARTED, 0.0f}, {102, ANIMSTEP_MOVED, 0.04f}}},
        {"ping-pong: turns at the end and comes back in 100 frames",
         {start, end},
         ANIMFLAG_PINGPONG,
         {{101, ANIMSTEP_RESTARTED, 4.0f}, {102, ANIMSTEP_MOVED, 3.96f}, {201, ANIMSTEP_MOVED, 0.0f},
          {202, ANIMSTEP_RESTARTED, 0.0f}, {203, ANIMSTEP_MOVED, 0.04f}}},
        {"backwards: from the end pose to the start",
         {start, end},
         ANIMFLAG_BACKWARDS,
         {{1, ANIMSTEP_MOVED, 3.96f}, {100, ANIMSTEP_MOVED, 0.0f}, {101, ANIMSTEP_ENDED, 0.0f}}},
        {"a pose at 1.50 s is reached at frame 75",
         {start, TurnedPose(1.5f, 3, 0, 0), TurnedPose(3.0f, 9, 0, 0)},
         0,
         {{74, ANIMSTEP_MOVED, 3.0f * 74 / 75}, {75, ANIMSTEP_MOVED, 3.0f}, {76, ANIMSTEP_MOVED, 3.08f},
          {150, ANIMSTEP_MOVED, 9.0f}, {151, ANIMSTEP_ENDED, 9.0f}}},
        {"a pose at 0.03 s takes truncate(1.5) = 1 frame",
         {start, TurnedPose(0.03f, 1, 0, 0), TurnedPose(1.0f, 50, 0, 0)},
         0,
         {{1, ANIMSTEP_MOVED, 1.0f}, {2, ANIMSTEP_MOVED, 2.0f}, {50, ANIMSTEP_MOVED, 50.0f}, {51, ANIMSTEP_ENDED, 50.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p(Path(c.poses), c.flags);
        int done = 0;
        for (const Check& check : c.checks) {
            // Holds the result of the last update run for this checkpoint. It would stay idle, and
            // fail the comparison, if a checkpoint did not lie beyond the one before it.
            EAnimStep last = ANIMSTEP_IDLE;
            for (; done < check.updates; ++done) last = p.Step();
            SCOPED_TRACE("after " + std::to_string(check.updates) + " updates");
            EXPECT_EQ(last, check.step);
            EXPECT_NEAR(p.At()[0], check.x, 2e-4f);
        }
    }
}

// Guards against timing the path by the game frame it is handed. The 30 idle updates carry the
// frame number to 30, yet the path must still need all 50 of its own frames, so the clock may not
// count the time spent idle.
TEST(AnimPath, AnIdlePathKeepsItsClockStillUntilStarted) {
    Player p(Path({TurnedPose(0.0f, 0, 0, 0), TurnedPose(1.0f, 5, 0, 0)}));
    p.a.m_bAnimActive = 0;
    for (int i = 0; i < 30; ++i) EXPECT_EQ(p.Step(), ANIMSTEP_IDLE);
    EXPECT_EQ(p.At()[0], 0.0f);
    // Started late, it still takes its 50 frames.
    p.a.m_bAnimActive = 1;
    for (int i = 0; i < 50; ++i) ASSERT_EQ(p.Step(), ANIMSTEP_MOVED) << i;
    EXPECT_NEAR(p.At()[0], 5.0f, 1e-4f);
    EXPECT_EQ(p.Step(), ANIMSTEP_ENDED);
}

TEST(AnimPath, BackwardsPassesThroughTheSamePositionsAsForwards) {
    // Coordinates that mostly fall between steps of the 1/256 grid, such as 1.3 * 256 = 332.8, so
    // that rounding would show up as a difference between the two directions.
    const std::vector<AnimPose> poses = {TurnedPose(0.0f, 1.3f, 0.2f, -4.0f), TurnedPose(0.5f, 2.71f, 1.9f, -3.3f),
                                         TurnedPose(1.2f, -0.77f, 3.05f, 2.5f), TurnedPose(2.0f, 10.01f, 0.6f, 7.7f)};
    const mps::Bytes data = Path(poses);
    // Where each pose is when a segment leaves it (its source) or, for the last, where it ends.
    auto posesReached = [&](s32 flags) {
        Player p(data, flags);
        std::vector<MAv3> at(4);
        // The current sample is the pose being moved to, so one step back against the direction is
        // the pose being left. With four poses that is 0 at the start going forwards and 3 going
        // backwards, which lets both runs fill the same slots.
        int sample = p.a.m_iCurSample - p.a.m_iDirection;
        auto source = [&] { return MAv3(p.a.m_vecSourcePosition[0], p.a.m_vecSourcePosition[1], p.a.m_vecSourcePosition[2]); };
        at[static_cast<size_t>(sample)] = source();
        // A change of the pose being left marks a new segment, and its source position is recorded
        // then. The last pose is never a source, so it is taken from the position after the path
        // has ended.
        while (p.Step() != ANIMSTEP_ENDED) {
            const int from = p.a.m_iCurSample - p.a.m_iDirection;
            if (from != sample) at[static_cast<size_t>(sample = from)] = source();
        }
        at[static_cast<size_t>(p.a.m_iCurSample)] = p.At();
        return at;
    };
    const std::vector<MAv3> forwards = posesReached(0), backwards = posesReached(ANIMFLAG_BACKWARDS);
    for (size_t k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) {
            // The two directions must agree far more closely than the grid: a path that summed its
            // rounded steps separately each way could drift apart by more than this.
            EXPECT_NEAR(forwards[k][i], backwards[k][i], 1e-4f) << "pose " << k << " axis " << i;
            // Half a grid step, 1/512, is the most that rounding to 1/256 can cost, with a little
            // added for float error. The same bound applies to each pose, so the errors of
            // successive steps may not add up along the path.
            EXPECT_NEAR(forwards[k][i], poses[k].position[static_cast<size_t>(i)], 1.0f / 512 + 1e-4f) << "pose " << k;
        }
}

// Checks the angle reached after a number of frames in a segment of L = 50. Because the divisor is
// L + 1, frame 25 gives 90 * 25 / 51 = 44.12 degrees, and frame 50 gives 88.24, still short of the
// target.
TEST(AnimPath, RotationsTurnByTheFractionOfTheSegmentTheShorterWay) {
    struct Case {
        float turn;         // degrees about +y from the start to the end, over 1 s (50 frames)
        bool negatedTarget; // the end stored as -q, the same rotation
        int frames;
        float expected;
    };
    const Case cases[] = {
        {90.0f, false, 25, 90.0f * 25 / 51}, // spherical: t = s / (L + 1)
        {90.0f, false, 50, 90.0f * 50 / 51},
        {10.0f, false, 17, 10.0f * 17 / 51}, // nearly equal ends: interpolated straight, normalised
        {90.0f, true, 25, 90.0f * 25 / 51},  // -q is the same turn, not the long way round
        {0.0f, true, 25, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.turn) + " degrees, negated " + std::to_string(c.negatedTarget) + ", frame " +
                     std::to_string(c.frames));
        mps::Bytes data = Path({TurnedPose(0.0f, 0, 0, 0, 0.0f), TurnedPose(1.0f, 0, 0, 0, c.turn)});
        // Negating all four components leaves the rotation unchanged but makes its dot product
        // with the start negative, which is the case where an interpolation without a sign check
        // would go the long way round.
        if (c.negatedTarget) {
            // The end key's quaternion: the last 16 bytes.
            for (size_t i = data.size() - 16; i < data.size(); i += 4) {
                float f;
                std::memcpy(&f, data.data() + i, 4);
                f = -f;
                std::memcpy(data.data() + i, &f, 4);
            }
        }
        Player p(data);
        for (int i = 0; i < c.frames; ++i) p.Step();
        // The 10 degree case is interpolated straight and then normalised, which does not turn at
        // an even rate, so it is allowed a wider margin than the spherical cases.
        const float tolerance = c.turn > 0.0f && c.turn < 20.0f ? 0.05f : 0.01f;
        EXPECT_NEAR(YawOf(p.a.m_quatRotation), c.expected, tolerance);
        // A quaternion off unit length could still give the right yaw, since atan2 ignores a
        // common scale, so the length is checked separately.
        EXPECT_NEAR(p.a.m_quatRotation.normSquared(), 1.0f, 1e-5f);
    }
}

TEST(AnimPath, SegmentsWithoutFramesTakeOneFrameAndStayFinite) {
    struct Case {
        const char* name;
        // One value for each middle pose, in order. They are patched in after writing because the
        // writer refuses times that are out of order.
        std::vector<s16> sampleTimes; // the middle poses' times, patched in (hundredths)
        int updatesToEnd;
    };
    const Case cases[] = {
        // The clock is the path's own: a segment cut to one frame is made up by the next, so the
        // path still ends after its 50 frames (the 51st update ends it).
        {"in order", {50, 80}, 51},
        {"two poses at one time: the second is a jump of one frame", {50, 50}, 51},
        {"a time before the last pose's", {50, 10}, 51},
        {"a negative time", {-200, 80}, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mps::Bytes data = Path({TurnedPose(0.0f, 0, 0, 0), TurnedPose(0.5f, 1, 0, 0, 30.0f), TurnedPose(0.8f, 2, 0, 0, 60.0f),
                                TurnedPose(1.0f, 3, 0, 0, 90.0f)});
        // Each sample begins with its time as a 16-bit number, and samples follow each other every
        // 16 bytes from byte 48. Only the times change; the positions still lead to x = 3.
        for (size_t k = 0; k < c.sampleTimes.size(); ++k) std::memcpy(data.data() + 48 + 16 * k, &c.sampleTimes[k], 2);
        Player p(data);
        int updates = 0;
        // The count goes up after the update that ends the path too, which makes 51 the expected
        // figure: 50 frames of movement and the ending one. The limit of 1000 keeps a path that
        // does not end from hanging the test.
        for (EAnimStep s = ANIMSTEP_MOVED; s != ANIMSTEP_ENDED && updates < 1000; ++updates) {
            s = p.Step();
            // Times such as 50 followed by 10 give a segment of zero or negative length. It must
            // be held to one frame at least, or anything divided by the length could become
            // infinite or not a number.
            ASSERT_GE(p.a.m_iFrameLength, 1);
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(std::isfinite(p.a.m_vecPosition[i]));
                ASSERT_TRUE(std::isfinite(p.a.m_vecVelocity[i]));
            }
            ASSERT_TRUE(std::isfinite(p.a.m_quatRotation[3]));
        }
        EXPECT_EQ(updates, c.updatesToEnd);
        EXPECT_NEAR(p.At()[0], 3.0f, 1e-4f);
    }
}

TEST(AnimPath, ExtremePathsPlayFiniteAndEveryStateCouldBeRestored) {
    // Two poses at the far ends of the coordinates the check allows, a frame apart: the step
    // stored between them is never read, the keys are.
    mps::Bytes across = Path({TurnedPose(0.0f, 0, 0, 0), TurnedPose(0.02f, 1, 0, 1)});
    // The far coordinates are patched into the float keys since the writer refuses a step over
    // 127.99 units. Byte 16 is the start's x; 32 and 24 bytes from the end are the end's x and z.
    // At 50 frames a second the 0.02 s between the poses is a single frame.
    const float lo = -1.0e6f, hi = 1.0e6f;
    std::memcpy(across.data() + 16, &lo, 4);
    std::memcpy(across.data() + across.size() - 32, &hi, 4);
    std::memcpy(across.data() + across.size() - 24, &hi, 4);
    struct Case {
        const char* name;
        mps::Bytes data;
        s32 flags;
    };
    const Case cases[] = {
        {"across the whole coordinate range in one frame", across, ANIMFLAG_PINGPONG},
        {"a half turn and more between poses",
         Path({TurnedPose(0.0f, 0, 0, 0, 0.0f), TurnedPose(0.5f, 1, 0, 0, 179.9f), TurnedPose(1.0f, 2, 0, 0, 359.9f)}),
         ANIMFLAG_LOOP},
        {"the end time 1000000 s", Path({TurnedPose(0.0f, 0, 0, 0), TurnedPose(1.0e6f, 0, 1, 0)}), ANIMFLAG_BACKWARDS},
    };
    // None of the cases may end within the 300 updates: two of them loop or turn round, and the
    // third has 1000000 s, or 50 million frames, to go.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p(c.data, c.flags);
        for (int i = 0; i < 300; ++i) {
            const EAnimStep step = p.Step();
            ASSERT_NE(step, ANIMSTEP_ENDED);
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(p.a.m_vecVelocity[k]));
            // Checked after each update, so that the states at a turn or restart are covered as
            // well as those in the middle of a segment.
            ASSERT_TRUE(AnimPathStateValid(&p.a)) << "update " << i;
        }
    }
}

TEST(AnimPath, DataThatCannotBePlayedIsRefusedWithItsReason) {
    const mps::Bytes good = Path({TurnedPose(0.0f, 0, 0, 0), TurnedPose(0.5f, 1, 0, 0), TurnedPose(1.0f, 2, 0, 0)});
    // Overwrites n bytes at an offset and then cuts the block to size. With n = 0 nothing is
    // overwritten and the block is merely shortened. The copy comes before the cut, so the offset
    // has to lie within the whole block.
    auto patched = [&](size_t at, const void* p, size_t n, size_t size) {
        mps::Bytes b = good;
        std::memcpy(b.data() + at, p, n);
        b.resize(size);
        return b;
    };
    // The largest count is there for the size calculation: at 16 bytes a sample it overflows 32
    // bits, and a wrapped result could look as if it fitted.
    const s32 one = 1, many = 0x7fffffff, negative = -3;
    // A value that is not a number compares false with both limits, so a range test written as
    // "below 0 or above the maximum" would let it through.
    const float nan = std::nanf(""), late = 2.0e6f, early = -1.0f, zeros[4] = {0, 0, 0, 0};
    const s16 zero4[4] = {0, 0, 0, 0};
    struct Case {
        const char* name;
        mps::Bytes bytes;
        const char* why;
    };
    const Case cases[] = {
        {"nothing", {}, "the animation data is shorter than its header"},
        {"a header cut short", patched(0, &one, 0, 15), "the animation data is shorter than its header"},
        {"one pose", patched(8, &one, 4, good.size()), "an animation needs two poses or more"},
        {"a negative count", patched(8, &negative, 4, good.size()), "an animation needs two poses or more"},
        {"the end pose cut short", patched(0, &one, 0, good.size() - 1), "the animation's poses run past its creation data"},
        {"a count past the block", patched(8, &many, 4, good.size()), "the animation's poses run past its creation data"},
        {"a time that is not a number", patched(4, &nan, 4, good.size()), "the animation's time is not 0 to 1000000 seconds"},
        {"a time too long", patched(4, &late, 4, good.size()), "the animation's time is not 0 to 1000000 seconds"},
        {"a negative time", patched(4, &early, 4, good.size()), "the animation's time is not 0 to 1000000 seconds"},
        {"a start position that is not a number", patched(16, &nan, 4, good.size()),
         "an animation's start or end pose is not a finite pose"},
        {"an end rotation of zero", patched(good.size() - 16, zeros, 16, good.size()),
         "an animation's start or end pose is not a finite pose"},
        {"a middle pose's rotation of zero", patched(48 + 8, zero4, 8, good.size()), "an animation pose has no rotation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* why = nullptr;
        // Empty data goes in as a null pointer with size 0, so the check meets a missing block as
        // well as one that is too short. A refusal returns 0, where a playable block returns its
        // pose count.
        EXPECT_EQ(AnimPathCheck(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), &why), 0);
        EXPECT_STREQ(why, c.why);
        // Nothing plays: the state has no data, and an update leaves it idle.
        SAnimPlayback a;
        // The refused state is then activated and initialised like a good one, to show that a
        // caller who ignores the result still gets an idle path.
        EXPECT_EQ(AnimPathSetData(&a, c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), "test"), 0);
        a.m_bAnimActive = 1;
        AnimPathInit(&a, nullptr);
        EXPECT_EQ(AnimPathAdvance(&a, 5, nullptr), ANIMSTEP_IDLE);
    }
    const char* why = nullptr;
    EXPECT_EQ(AnimPathCheck(good.data(), good.size(), &why), 3);
    // Success also sets the reason, to an empty string, so a message from an earlier refusal does
    // not linger.
    EXPECT_STREQ(why, "");
    // The last sample's rotation is never read: zero there is no fault.
    EXPECT_EQ(AnimPathCheck(patched(48 + 16 + 8, zero4, 8, good.size()).data(), good.size(), &why), 3);
}

TEST(AnimPathWriter, PosesAreStoredInSixteenBitsOrRefused) {
    struct Case {
        const char* name;
        std::vector<AnimPose> poses;
        const char* error; // nullptr: written
    };
    const AnimPose o = TurnedPose(0.0f, 0, 0, 0);
    const Case cases[] = {
        {"a step of 127.99 units", {o, TurnedPose(1.0f, 127.99f, 0, 0)}, nullptr},
        {"a step of 128 units", {o, TurnedPose(1.0f, 0, -128.5f, 0)}, "the step to pose 1 does not fit 16 bits of 1/256 units (127.99 units an axis at most)"},
        {"far in small steps", {o, TurnedPose(1.0f, 100, 0, 0), TurnedPose(2.0f, 200, 0, 0), TurnedPose(3.0f, 300, 0, 0)}, nullptr},
        {"a middle pose at 327.67 s", {o, TurnedPose(327.67f, 1, 0, 0), TurnedPose(400.0f, 2, 0, 0)}, nullptr},
        {"a middle pose at 327.68 s", {o, TurnedPose(327.68f, 1, 0, 0), TurnedPose(400.0f, 2, 0, 0)},
         "pose 1's time 327.679993 s does not fit 16 bits of hundredths (327.67 s at most)"},
        {"one pose", {o}, "an animation needs two poses or more"},
        {"a first pose after 0", {TurnedPose(0.5f, 0, 0, 0), TurnedPose(1.0f, 1, 0, 0)}, "an animation's first pose is at time 0"},
        {"times out of order", {o, TurnedPose(1.0f, 1, 0, 0), TurnedPose(0.5f, 2, 0, 0)},
         "pose 2 comes before the pose ahead of it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mps::Bytes out;
        std::string error;
        const bool written = mps::AnimPathData(c.poses, out, error);
        EXPECT_EQ(written, c.error == nullptr) << error;
        if (!written) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        // The game takes it, and plays it to the last pose within the grid's 1/512.
        const char* why = nullptr;
        ASSERT_EQ(AnimPathCheck(out.data(), out.size(), &why), static_cast<int>(c.poses.size())) << why;
        std::vector<AnimPose> back;
        ASSERT_TRUE(mps::ReadAnimPathData(out, back));
        ASSERT_EQ(back.size(), c.poses.size());
        for (size_t k = 0; k < back.size(); ++k) {
            // Times are stored in hundredths, so rounding can move one by half of that, 0.005 s.
            EXPECT_NEAR(back[k].time, c.poses[k].time, 0.005f);
            for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(back[k].position[i], c.poses[k].position[i], 1.0f / 512 + 1e-4f);
        }
    }
}

TEST(AnimPathWriter, DescriptionLinesMakeTheActorsAndTheirPaths) {
    // Poses belong to the nearest animprop or target-animator line above them, whose own position
    // is the pose at time 0. The prop thus has three poses from two animpose lines, and the
    // animator two from one.
    const mps::Mission m = mps::ParseText("clutter 0 0,0.5,0 flags=8\n"
                                          "animprop 0 1,2,3 yaw=90 flags=0xc1 zones=6\n"
                                          "animpose 1.5 1,12,3 yaw=90 pitch=30\n"
                                          "animpose 2.5 5,12,3\n"
                                          "target-animator 0 0,1,0 flags=4 parent=1 key=9,9\n"
                                          "animpose 4 0,1,20\n");
    ASSERT_EQ(m.instances.size(), 3u);
    const mps::Instance& rocket = m.instances[1];
    EXPECT_EQ(rocket.classId, mps::kAnimPropClass);
    std::vector<AnimPose> poses;
    ASSERT_TRUE(mps::ReadAnimPathData(rocket.creation, poses));
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_FLOAT_EQ(poses[2].time, 2.5f);
    EXPECT_NEAR(poses[1].position[1], 12.0f, 1e-4f);
    // The placement is the first pose, turned a quarter: forward (row 2) along +x.
    EXPECT_FLOAT_EQ(rocket.matrix[12], 1.0f);
    // Matrix elements 8 to 10 are the forward row and 12 to 14 the position. A yaw of 90 turns
    // forward from +z to +x, so element 8 becomes 1.
    EXPECT_NEAR(rocket.matrix[8], 1.0f, 1e-6f);
    const mps::Instance& animator = m.instances[2];
    EXPECT_EQ(animator.classId, mps::kTargetAnimatorClass);
    EXPECT_EQ(animator.key, (std::array<uint32_t, 2>{9, 9}));
    EXPECT_EQ(animator.matrix[13], 0.0f) << "with a parent, placed at the origin: its poses are the parent's coordinates";
    const char* why = nullptr;
    EXPECT_EQ(AnimPathCheck(animator.creation.data(), animator.creation.size(), &why), 2);

    // Pairs of a description and the message it must give. The line number is that of the line at
    // fault; for an animation left with one pose that is the line that began it, as no animpose
    // line exists to blame. A parent must be an instance already made, so parent=0 on the first
    // line fails.
    const std::pair<const char*, const char*> errors[] = {
        {"animprop 0\n", "line 1: animprop PROP X,Y,Z [yaw=D] [pitch=D] [flags=N] [zones=N] [parent=INSTANCE] [key=A,B]"},
        {"target-animator 0 1,2\n", "line 1: a position is X,Y,Z"},
        {"animprop 0 1,2,3 colour=1\n", "line 1: unknown animprop field colour"},
        {"target-animator 0 1,2,3 zones=1\n", "line 1: unknown target-animator field zones"},
        {"animprop 0 1,2,3 parent=0\n", "line 1: the parent 0 is not there yet"},
        {"animpose 1 1,2,3\n", "line 1: an animpose line follows an animprop or target-animator line"},
        {"clutter 0 0,0,0\nanimpose 1 1,2,3\n", "line 2: an animpose line follows an animprop or target-animator line"},
        {"animprop 0 0,0,0\nanimpose 1 200,0,0\n",
         "line 2: the step to pose 1 does not fit 16 bits of 1/256 units (127.99 units an axis at most)"},
        {"animprop 0 0,0,0\nanimpose 2 1,0,0\nanimpose 1 2,0,0\n", "line 3: pose 2 comes before the pose ahead of it"},
        {"animprop 0 0,0,0\nanimpose 1 1,0,0 flags=1\n", "line 2: unknown animpose field flags"},
        // What the game would refuse at every load is not written: an animation of one pose,
        // also one followed by another instance's poses.
        {"animprop 0 1,2,3\n", "line 1: an animation needs two poses or more: an animpose line must follow"},
        {"animprop 0 1,2,3\nanimpose 1 1,2,3\ntarget-animator 0 4,5,6\n",
         "line 3: an animation needs two poses or more: an animpose line must follow"},
    };
    ExpectDescriptionErrors(errors);
}

} // namespace
} // namespace kvtest
