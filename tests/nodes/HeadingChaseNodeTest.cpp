// The heading-change, chase and interval-timer skill nodes on the node bench: the car's heading is
// its body's first rotation column, set per frame in degrees.
#include <gtest/gtest.h>

#include <cmath>

#include "SkillBench.h"
#include "Frontend/UserOptions.h"
#include "Mission/HeadingChaseNodes.h"
#include "Mission/ObjectApi.h"
#include "System/MemoryStream.h"
#include "System/Serialise.h"

namespace kvtest {
namespace {

// Checks how the skill nodes judge turns, a chase and a timed interval. The plain tests try the
// angle arithmetic by itself; the others begin a mission from text, enable node 0, set the fake
// car's state and run frames. A frame's heading, speed, spin, pad and place in the volume must be
// set before Frame(), as the node reads them during the update. Results are read from EventLog,
// whose whole content is compared, so a report that is early, late or repeated fails. Frames last
// 0.02 s, which the burnout and timer counts rely on.
constexpr float kPi = 3.14159265f;
float Radians(float degrees) { return degrees * kPi / 180.0f; }
// 0 degrees is +X and 90 is +Z, so a turn from +X towards +Z is positive.
MAv3 Heading(float degrees) { return MAv3(std::cos(Radians(degrees)), 0.0f, std::sin(Radians(degrees))); }

// Volume 0 at the origin; actor 1 a target for the chase.
const std::string kChaseHead = "settings type=1 level=1 timelimit=0\n"
                               "instance class=3 key=1,1 pos=0,0,0\nbox 4 4 4\n"
                               "instance class=7 key=1,2 pos=50,0,0\n";

// A sine alone cannot tell 100 degrees from 80, as both give 0.985. The cases past 90 make sure
// that the cosine's sign is used as well.
TEST(SkillHeadingChange, IsSignedAndCarriedPastARightAngle) {
    struct Case {
        float degrees;
        float expected; // radians
    };
    const Case cases[] = {
        {30.0f, Radians(30.0f)},  {-30.0f, Radians(-30.0f)}, {90.0f, Radians(90.0f)},
        {100.0f, Radians(100.0f)}, {-100.0f, Radians(-100.0f)}, {179.0f, Radians(179.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_NEAR(SkillHeadingChange(Heading(0.0f), Heading(c.degrees)), c.expected, 2e-4f);
    }
    // Exactly half a turn is pi, the top of the range, whichever way it was turned.
    EXPECT_EQ(SkillHeadingChange(MAv3(1, 0, 0), MAv3(-1, 0, 0)), kPi);
    // The same half turn on the other axis; here too the result must be +pi and not -pi.
    EXPECT_EQ(SkillHeadingChange(MAv3(0, 0, 1), MAv3(0, 0, -1)), kPi);
    // A sine rounded past 1 is taken as 1, not as no number at all.
    EXPECT_EQ(SkillHeadingChange(MAv3(1, 0, 0), MAv3(0, 0, 1.0000002f)), std::asin(1.0f));
    // The negative side of the same rounding: the product of the two lengths lies just beyond -1,
    // where asin would give no number.
    EXPECT_EQ(SkillHeadingChange(MAv3(1.0000002f, 0, 0), MAv3(0, 0, -1.0000002f)), std::asin(-1.0f));
}

// With a limit of 0.3 the minimum asks for 0.3 or more, and -0.5 fails it while passing the
// maximum. With -0.3 the sense is mirrored: -0.5 passes the minimum and 0.5 does not. A limit of 0
// counts as positive, and an angle equal to its limit passes both tests.
TEST(SkillAngleBands, SignedLimitsAskForATurnTheirWayAndTheHandbrakeForASize) {
    struct Case {
        float angle, limit;
        bool min, max, handbrakeMin, handbrakeMax;
    };
    const Case cases[] = {
        {0.5f, 0.3f, true, false, true, false},   {0.2f, 0.3f, false, true, false, true},
        {-0.5f, -0.3f, true, false, true, false},  {-0.2f, -0.3f, false, true, false, true},
        {-0.5f, 0.3f, false, true, true, false},   {0.5f, -0.3f, false, true, true, false},
        {0.0f, 0.0f, true, true, true, true},      {-0.1f, 0.0f, false, true, true, false},
        {0.3f, 0.3f, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " against " << c.limit);
        EXPECT_EQ(CSkillSwerveNode::IsValidMinAngle(c.angle, c.limit), c.min);
        EXPECT_EQ(CSkillSwerveNode::IsValidMaxAngle(c.angle, c.limit), c.max);
        EXPECT_EQ(CSkillBurnoutNode::IsValidMinAngle(c.angle, c.limit), c.min);
        // The handbrake's limits are sizes, so the limit goes in without its sign while the angle
        // keeps its own: -0.5 against 0.3 is a turn of 0.5 and passes the minimum.
        EXPECT_EQ(CSkillHandbrakeNode::IsValidMinAngle(c.angle, std::fabs(c.limit)), c.handbrakeMin);
        EXPECT_EQ(CSkillHandbrakeNode::IsValidMaxAngle(c.angle, std::fabs(c.limit)), c.handbrakeMax);
    }
}

// One frame of a turn.
struct Turn {
    bool inside;
    float degrees; // heading from +X
    // 30 is above the entry speeds the tests set (20 and 10), so only the cases about speed need
    // to give another.
    int mph = 30;
    int spin = 0;
    // Either button works the handbrake, and a value of 1 is already enough.
    u8 triangle = 0, circle = 0;
};

struct TurnCase {
    const char* what;
    std::string props;
    std::vector<Turn> turns;
    // Index of the frame after which the report must be in the log; -1 means that no frame may
    // report.
    int reportsAt;
    Events report;
    // Takes the input away from the car, so the node has no buttons to read.
    bool noPad = false;
};

class HeadingNodeTest : public SkillBench {
protected:
    // Plays one case from a freshly begun mission and checks the log after each frame, which pins
    // the report to its exact frame. When a report is expected, it then checks that the node has
    // taken itself off and that a later Disable answers 0 and adds nothing.
    void Drive(const TurnCase& c) {
        SCOPED_TRACE(c.what);
        BeginSkill(kChaseHead + c.props);
        if (c.noPad) Car()->m_pInput = nullptr;
        ASSERT_EQ(Enable(0), 1u);
        for (size_t i = 0; i < c.turns.size(); ++i) {
            const Turn& t = c.turns[i];
            SetInside(0, t.inside);
            SetHeading(Radians(t.degrees));
            Car()->m_iMph = t.mph;
            Car()->m_iWheelSpin = t.spin;
            pad.triangle = t.triangle;
            pad.circle = t.circle;
            Frame();
            // From reportsAt onward the log must stay the same, so a second report in a later
            // frame fails as well.
            const bool reported = c.reportsAt >= 0 && static_cast<int>(i) >= c.reportsAt;
            ASSERT_EQ(EventLog(), reported ? c.report : Events{}) << "after frame " << i;
        }
        if (c.reportsAt >= 0) {
            EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
            EXPECT_EQ(Disable(0), 0u);
            EXPECT_EQ(EventLog(), c.report);
        }
    }
};

TEST_F(HeadingNodeTest, TheSwerveSumsTheTurnInsideAndJudgesTheWayOut) {
    // The turn must reach 20 degrees without passing 45, and the sum must be back within 5 degrees
    // of the entry heading on leaving.
    const std::string node = "node class=22 key=2,1\nprop ref pTestVolume 0\nprop float pMinEntrySpeed 20\n"
                             "prop float pMinTurnAngle 20\nprop float pMaxTurnAngle 45\n"
                             "prop float pMinExitAngle -5\nprop float pMaxExitAngle 5\n";
    // Passing 45 degrees fails at once, still inside, while too small a turn is judged on leaving.
    // A turn of 30 that is not undone fails on the way out, as 30 is over the exit limit of 5. The
    // speed is judged on the first frame inside, which is frame 1 in the last case.
    const TurnCase cases[] = {
        {"30 degrees and back, out straight",
         node,
         {{true, 0}, {true, 10}, {true, 20}, {true, 30}, {true, 20}, {true, 10}, {true, 0}, {false, 0}},
         7,
         kSucceeded},
        {"30 degrees, out at 30", node, {{true, 0}, {true, 15}, {true, 30}, {false, 30}}, 3, kFailed},
        {"turned too far", node, {{true, 0}, {true, 20}, {true, 40}, {true, 50}}, 3, kFailed},
        {"left before turning far enough", node, {{true, 0}, {true, 10}, {false, 0}}, 2, kFailed},
        {"turned the other way", node, {{true, 0}, {true, -20}, {true, -30}, {false, 0}}, 3, kFailed},
        {"entered too slowly", node, {{false, 0}, {true, 0, 19}}, 1, kFailed},
    };
    for (const TurnCase& c : cases) Drive(c);

    // The sum follows each frame's turn: it reaches the minimum going out and comes back to ~0.
    BeginSkill(kChaseHead + node);
    Enable(0);
    auto* swerve = NodeObject<CSkillSwerveNode>(0);
    SetInside(0, true);
    Car()->m_iMph = 30;
    for (const float degrees : {0.0f, 15.0f, 30.0f}) {
        SetHeading(Radians(degrees));
        Frame();
    }
    // 30 degrees is past the minimum of 20, which moves the status on; from here the way out is
    // what remains to be judged.
    EXPECT_EQ(swerve->m_Status, CSkillSwerveNode::SWERVE_TURNED);
    EXPECT_NEAR(swerve->m_fAngle, Radians(30.0f), 1e-5f);
    // This holds the last frame's share of the turn, 30 - 15 = 15 degrees, not the sum.
    EXPECT_NEAR(swerve->m_fLastAngle, Radians(15.0f), 1e-5f);
    for (const float degrees : {15.0f, 0.0f}) {
        SetHeading(Radians(degrees));
        Frame();
    }
    // 30 - 15 - 15 = 0. The car is still inside, so nothing has been reported although the turn
    // has been undone.
    EXPECT_NEAR(swerve->m_fAngle, 0.0f, 1e-5f);
    EXPECT_TRUE(EventLog().empty());
}

TEST_F(HeadingNodeTest, TheBurnoutNeedsSpinForHalfASecondAndATurnInItsBand) {
    const std::string level = "node class=19 key=2,1\nprop ref pTestVolume 0\n";
    const std::string band = level + "prop float pMinTurnAngle 30\nprop float pMaxTurnAngle 60\n";
    // Inside, the spin reaches 70 on frame 1 and is released on frame 1 + held.
    auto burn = [](int held, float degrees, int spin = 70) {
        // Frame 0 enters without spin and frame 1 starts it. The loop adds held - 1 more spinning
        // frames, so the release falls on frame held + 1: burn(24, ...) is judged on frame 25.
        std::vector<Turn> turns{{true, 0.0f, 0, 0}, {true, 0.0f, 0, spin}};
        for (int i = 1; i < held; ++i) turns.push_back({true, 0.0f, 0, spin});
        turns.push_back({true, degrees, 0, 0});
        return turns;
    };
    // 24 frames are 0.48 s and fall short; 25 are exactly 0.5 s and are enough. Without a band a
    // turn of 0 is accepted. The band is signed, so -45 fails where 45 succeeds. A spin of 69 does
    // not start the burnout, and the node goes on waiting without a report.
    const TurnCase cases[] = {
        {"released after 24 frames", level, burn(24, 0.0f), 25, kFailed},
        {"released after 25 frames (0.5 s)", level, burn(25, 0.0f), 26, kSucceeded},
        {"turned 45 in a band of 30 to 60", band, burn(30, 45.0f), 31, kSucceeded},
        {"turned 20 in a band of 30 to 60", band, burn(30, 20.0f), 31, kFailed},
        {"turned -45 in a band of 30 to 60", band, burn(30, -45.0f), 31, kFailed},
        {"a spin of 69 is no burnout", level, burn(30, 0.0f, 69), -1, {}},
        {"left before the wheels spun", level, {{true, 0}, {true, 0}, {false, 0}}, 2, kFailed},
    };
    for (const TurnCase& c : cases) Drive(c);

    // Driving out while still spinning also ends the burnout.
    std::vector<Turn> out = burn(30, 0.0f);
    // Only the last frame changes: the spin is still 70 but the car is outside, so leaving must
    // end the burnout on frame 31.
    out.back() = {false, 0.0f, 0, 70};
    Drive({"driven out spinning", level, out, 31, kSucceeded});
}

TEST_F(HeadingNodeTest, TheHandbrakeTurnTakesItsLimitsAsSizes) {
    // Limits -30 and 60 in the file: a turn of 30 to 60 degrees either way.
    const std::string node = "node class=20 key=2,1\nprop ref pTestVolume 0\nprop float pMinTurnAngle -30\n"
                             "prop float pMaxTurnAngle 60\nprop float pMinEntrySpeed 10\n";
    // Enter, pull for one frame, turn with the handbrake released, then leave. One frame of the
    // handbrake is enough, and the turn is judged on leaving, on frame 3.
    auto turn = [](float degrees, u8 triangle, u8 circle) {
        return std::vector<Turn>{{true, 0.0f}, {true, 0.0f, 30, 0, triangle, circle}, {true, degrees}, {false, degrees}};
    };
    // 70 degrees is reported on frame 3, after leaving, whereas the swerve fails as soon as its
    // maximum is passed. In the case without a pad the button value is set, but the car has no
    // input through which the node could see it.
    const TurnCase cases[] = {
        {"40 degrees one way, triangle", node, turn(40.0f, 200, 0), 3, kSucceeded},
        {"40 degrees the other way, circle", node, turn(-40.0f, 0, 1), 3, kSucceeded},
        {"20 degrees", node, turn(20.0f, 255, 0), 3, kFailed},
        {"70 degrees", node, turn(70.0f, 255, 0), 3, kFailed},
        {"no handbrake", node, turn(40.0f, 0, 0), 3, kFailed},
        {"a car without a pad", node, turn(40.0f, 255, 255), 3, kFailed, true},
        {"entered too slowly", node, {{true, 0.0f, 9}}, 0, kFailed},
    };
    for (const TurnCase& c : cases) Drive(c);
    // Reads the node left by the last case above, so it must come before the next BeginSkill. The
    // -30 of the file is kept as +30 degrees, about 0.524 radians.
    EXPECT_NEAR(NodeObject<CSkillHandbrakeNode>(0)->m_fMinTurnAngle, Radians(30.0f), 1e-6f);

    // Disabled while pulled: a failure, and the node is taken off.
    BeginSkill(kChaseHead + node);
    Enable(0);
    SetInside(0, true);
    Car()->m_iMph = 30;
    pad.triangle = 1;
    Frame();
    Frame();
    EXPECT_EQ(NodeObject<CSkillHandbrakeNode>(0)->m_Status, CSkillHandbrakeNode::HANDBRAKE_PULLED);
    // The first Disable reports the failure and answers 1. The node is then finished: another
    // Disable answers 0, and so does an attempt to enable it again.
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_EQ(EventLog(), kFailed);
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
    EXPECT_EQ(Disable(0), 0u);
    EXPECT_EQ(Enable(0), 0u);
}

class ChaseTest : public SkillBench {
protected:
    void SetUp() override {
        SkillBench::SetUp();
        // The option is a global that these tests overwrite, so its value is kept here and put
        // back in TearDown.
        saved = userOptions.m_bCheckpointsOn;
    }
    void TearDown() override {
        userOptions.m_bCheckpointsOn = saved;
        SkillBench::TearDown();
    }
    // A chase of actor 1, placed at distance r along X from the car.
    void BeginChase(float r, const std::string& limits) {
        // The limits are appended to the chase node's own properties, so the text in limits must
        // begin with property lines; further nodes may follow them.
        BeginSkill(kChaseHead + "node class=49 key=2,1\nprop ref pTarget 1\n" + limits);
        // The objects exist only once the mission has begun, so they are placed after it. With the
        // car at the origin the distance is simply r, whatever position the text gave the target.
        SetObjectPosition(car, MAv3(0.0f, 0.0f, 0.0f));
        SetObjectPosition(Actor(1), MAv3(r, 0.0f, 0.0f));
    }
    BOOL saved = 1;
};

TEST_F(ChaseTest, TheCarIsGivenPowerByItsDistanceToTheTarget) {
    struct Case {
        float r;
        float power;
    };
    // The last step lies exactly at 33: 32.9 still gives 1.02, and 33.0 gives 1.22. Close to the
    // target the power falls below 1, so the car drops back.
    for (const Case c : {Case{0.0f, 0.6f}, Case{7.5f, 0.7f}, Case{15.0f, 1.02f}, Case{32.9f, 1.02f}, Case{33.0f, 1.22f},
                         Case{80.0f, 1.22f}}) {
        SCOPED_TRACE(c.r);
        // The far limit of 100 keeps each distance in the table within range, so that no failure
        // mixes with the power check.
        BeginChase(c.r, "prop float pTooFar 100\n");
        Enable(0);
        Frame();
        ASSERT_EQ(Car()->m_PowerScales.size(), 1u);
        EXPECT_FLOAT_EQ(Car()->m_PowerScales[0], c.power);
        EXPECT_TRUE(EventLog().empty());
    }
}

TEST_F(ChaseTest, ItFailsOutOfRangeOnlyWithCheckpointsOnAndADisableWinsIt) {
    struct Case {
        const char* what;
        float r;
        std::string limits;
        BOOL checkpoints;
        Events report;
    };
    // Without a pTooFar a distance of 20 already counts as out of range, but with checkpoints off
    // that is not reported.
    const Case cases[] = {
        {"no far limit, checkpoints on", 20.0f, "", 1, kFailed},
        {"no far limit, checkpoints off", 20.0f, "", 0, Events{}},
        {"too close", 4.0f, "prop float pTooClose 5\nprop float pTooFar 100\n", 1, kFailed},
        {"in range", 20.0f, "prop float pTooClose 5\nprop float pTooFar 100\n", 1, Events{}},
        {"too far", 120.0f, "prop float pTooClose 5\nprop float pTooFar 100\n", 1, kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        userOptions.m_bCheckpointsOn = c.checkpoints;
        BeginChase(c.r, c.limits);
        Enable(0);
        Frame();
        EXPECT_EQ(EventLog(), c.report) << "on the first update";
        // The car stays where it is, so these frames show that a failure is reported once and not
        // again on each update.
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(EventLog(), c.report);
        // Counted just before the Disable, to show that it sends exactly one more scale, the 1.0
        // that restores the engine, even after a failure.
        const size_t sent = Car()->m_PowerScales.size();
        EXPECT_NE(Car()->m_PowerScales.back(), 1.0f) << "failing sends nothing";
        // A disable restores the engine and, for a chase still running, is its success.
        EXPECT_EQ(Disable(0), c.report.empty() ? 1u : 0u);
        ASSERT_EQ(Car()->m_PowerScales.size(), sent + 1);
        EXPECT_EQ(Car()->m_PowerScales.back(), 1.0f);
        EXPECT_EQ(EventLog(), c.report.empty() ? kSucceeded : c.report);
    }
}

TEST_F(ChaseTest, TheStuntsEndRestoresTheEngineAndAMissingTargetIsNoDistance) {
    BeginChase(20.0f, "prop float pTooFar 100\n");
    Enable(0);
    Frame();
    SendMessage(Node(0), MSG_STUNTOVER);
    EXPECT_EQ(Car()->m_PowerScales.back(), 1.0f);
    // After the stunt's end a Disable is no longer a success: it answers 0 and reports nothing.
    EXPECT_EQ(Disable(0), 0u);
    EXPECT_TRUE(EventLog().empty());

    // With checkpoints on, a missing target mistaken for one out of range would show up as a
    // failure.
    userOptions.m_bCheckpointsOn = 1;
    BeginSkill(kChaseHead + "node class=49 key=2,1\n");
    Enable(0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(Car()->m_PowerScales.empty());
    EXPECT_TRUE(EventLog().empty());

    // No far limit is given, so a distance of 20 would fail. The log stays empty only if the
    // deleted target yields no distance at all.
    BeginChase(20.0f, "");
    Enable(0);
    GetObjectWorld().pHandles->DeleteObject(Actor(1));
    Frame();
    EXPECT_TRUE(EventLog().empty()) << "a target that is gone";
}

TEST_F(ChaseTest, TheChaseKeepsItsStatusInASnapshot) {
    BeginChase(20.0f, "prop float pTooFar 100\nnode class=1 key=2,2\n");
    Enable(0);
    u8 buffer[256] = {}, state[256] = {};
    CMemoryStream base, mem;
    ASSERT_TRUE(base.Open(buffer, sizeof buffer));
    ASSERT_TRUE(mem.Open(state, sizeof state));
    SerialiseOut baseOut(&base), out(&mem);
    // Node 1, of class 1, serves as the measure: the chase's record is 4 bytes longer than its
    // record.
    SendMessage(Node(1), MSG_SERIALISE, &baseOut);
    EXPECT_EQ(SendMessage(Node(0), MSG_SERIALISE, &out), 1u);
    EXPECT_EQ(mem.GetPosition(), base.GetPosition() + 4);
    // The status is changed after saving, so that CHASE_RUNNING can return only by being read from
    // the stream.
    NodeObject<CSkillChase>(0)->m_Status = CSkillChase::CHASE_FINISHED;
    mem.MoveTo(0);
    SerialiseIn in(&mem);
    SendMessage(Node(0), MSG_SERIALISE, &in);
    EXPECT_EQ(NodeObject<CSkillChase>(0)->m_Status, CSkillChase::CHASE_RUNNING);
}

class SkillTimerTest : public SkillBench {};

TEST_F(SkillTimerTest, ADisableInsideTheWindowSucceedsAndATimeOutCanBeRestarted) {
    // An interval of 1 s with 0.5 s either side: a disable strictly between 0.5 s and 1.5 s.
    const std::string node = "node class=51 key=2,1\nprop float pCountdownTime 1\nprop float pToleranceTime 0.5\n";
    struct Case {
        const char* what;
        int frames;
        Events report;
    };
    // 50 frames make one second. Both ends of the window are excluded, so 25 frames (0.5 s) and 75
    // (1.5 s) fail, while 26 succeeds.
    const Case cases[] = {
        {"at 1 s", 50, kSucceeded},     {"at 0.52 s", 26, kSucceeded}, {"at 0.5 s, early", 25, kFailed},
        {"at 0.4 s, early", 20, kFailed}, {"at exactly 1.5 s", 75, kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginSkill(kChaseHead + node);
        EXPECT_EQ(Enable(0), 1u);
        EXPECT_EQ(Enable(0), 0u) << "already running";
        for (int i = 0; i < c.frames; ++i) Frame();
        // This holds at 75 frames too: the time-out needs more than 1.5 s, so the failure there
        // comes from the Disable.
        EXPECT_TRUE(EventLog().empty()) << "the update has not failed it";
        EXPECT_EQ(Disable(0), 1u);
        EXPECT_EQ(EventLog(), c.report);
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        // A Disable that judged the interval completes the node for good, whether it succeeded or
        // failed. A time-out, further down, leaves it free to start again.
        EXPECT_EQ(Enable(0), 0u) << "complete";
        EXPECT_EQ(Disable(0), 1u);
        EXPECT_EQ(EventLog(), c.report);
    }

    BeginSkill(kChaseHead + node);
    EXPECT_EQ(Disable(0), 1u) << "not running: nothing";
    EXPECT_TRUE(EventLog().empty());
    EXPECT_EQ(Enable(0), 1u);
    // 75 frames bring the time to exactly 1.5 s, which is not yet past the window; the 76th frame
    // reports.
    for (int i = 0; i < 75; ++i) Frame();
    EXPECT_TRUE(EventLog().empty());
    Frame();
    EXPECT_EQ(EventLog(), kFailed) << "timed out past 1.5 s";
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
    EventLog().clear();
    EXPECT_EQ(Enable(0), 1u) << "a new interval";
    // The count starts again from zero: 50 frames after the second Enable is 1 s. Had the old time
    // been kept, the window would long be over.
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_EQ(EventLog(), kSucceeded);
}

} // namespace
} // namespace kvtest
