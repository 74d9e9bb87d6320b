// The skill-check nodes on the node bench: a car driven frame by frame in and out of scripted
// volumes, with its speed, damage and action button set per frame; the event log pins what each
// node reports and on which frame.
#include <gtest/gtest.h>

#include "SkillBench.h"
#include "Actors/Car.h"
#include "Mission/ObjectApi.h"
#include "Mission/SkillNodes.h"
#include "System/MemoryStream.h"
#include "System/Serialise.h"

namespace kvtest {
namespace {

// Three volumes: 0 at the origin, 1 at x = 20, 2 at x = 40; actor 3 is another body.
const std::string kSkillHead = "settings type=1 level=1 timelimit=0\n"
                               "instance class=3 key=1,1 pos=0,0,0\nbox 4 4 4\n"
                               "instance class=3 key=1,2 pos=20,0,0\nbox 4 4 4\n"
                               "instance class=3 key=1,3 pos=40,0,0\nbox 4 4 4\n"
                               "instance class=7 key=1,4 pos=60,0,0\n";

// One frame of driving: where the car is and what it reports.
struct Step {
    // Inputs for one frame. Drive writes them to the scripted volume test and the car record
    // before it runs that frame.
    bool inside = false; // in volume 0
    int mph = 0;
    // This is the running total on the car, not the damage of this frame; the nodes judge how much
    // it has grown since entry.
    float damage = 0.0f;
    int button = 0;
};

// A drive and its expected outcome. Step indexes start at 0, so the n-th frame of a drive is step
// n - 1.
struct DriveCase {
    const char* what;
    std::string props; // the node's record: class and properties
    std::vector<Step> steps;
    int reportsAt; // the step after which the node has reported, -1 never
    Events report;
};

// Runs table-driven drives on node 0. Each case starts a fresh mission, so no state of a node
// carries over from one case to the next.
class SkillNodeTest : public SkillBench {
protected:
    // Enables node 0, drives the steps and checks that the log stays empty until the reporting
    // step, then holds the report, and that a node that reported has disabled itself.
    void Drive(const DriveCase& c) {
        // A failed ASSERT below leaves only this call, so the caller's loop still runs its
        // remaining cases; the trace says which case failed.
        SCOPED_TRACE(c.what);
        BeginSkill(kSkillHead + c.props);
        ASSERT_EQ(Enable(0), 1u);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // The inputs must be in place before Frame(), because the node reads them while that
            // frame runs.
            SetInside(0, s.inside);
            Car()->m_iMph = s.mph;
            Car()->m_fDamage = s.damage;
            Car()->m_iActionButton = s.button;
            Frame();
            // From the reporting step on, the log must hold exactly the report. Comparing it whole
            // after each step catches a report that is early, late, doubled or of the wrong kind.
            const bool reported = c.reportsAt >= 0 && static_cast<int>(i) >= c.reportsAt;
            ASSERT_EQ(EventLog(), reported ? c.report : Events{}) << "after step " << i;
        }
        if (c.reportsAt >= 0) {
            // A finished node answers 0 to both enable and disable, so the last log check proves
            // that neither request added an event.
            EXPECT_FALSE(IsLogicNodeEnabled(Node(0))) << "a node that reported takes itself off";
            EXPECT_EQ(Enable(0), 0u) << "a finished node refuses enable";
            EXPECT_EQ(Disable(0), 0u) << "and disable";
            EXPECT_EQ(EventLog(), c.report) << "it never reports twice";
        }
    }
};

// Outside at 0 mph with no damage and no button, for frames in which the car is simply not there
// yet.
const Step kOut{};
// Speed comes first because nearly every drive sets it; damage and button stay at rest unless a
// case is about them.
Step In(int mph, float damage = 0.0f, int button = 0) { return Step{true, mph, damage, button}; }
Step Out(int mph, float damage = 0.0f, int button = 0) { return Step{false, mph, damage, button}; }

// Entry speed is judged on the first frame inside, the stop on later ones. The limits are 30 mph
// or more to enter, and below 5 mph to count as stopped: 4 passes and 5 does not.
TEST_F(SkillNodeTest, TheStopNodeJudgesEntrySpeedThenAStopInside) {
    const std::string stop = "node class=21 key=2,1\nprop ref pTestVolume 0\nprop float pMinEntrySpeed 30\n";
    // With flag 1, leaving without having stopped is not a failure but sets the node back to wait
    // for another entry. The entry speed is checked afresh then, so 20 mph on the second pass
    // fails.
    const std::string rearm = stop + "prop int pSkillFlags 1\n";
    const DriveCase cases[] = {
        {"entered at exactly the entry speed, then stopped", stop, {kOut, In(30), In(4)}, 2, kSucceeded},
        {"entered 1 mph slower fails at once", stop, {kOut, In(29)}, 1, kFailed},
        {"5 mph is not stopped; leaving fails", stop, {In(30), In(5), In(5), Out(5)}, 3, kFailed},
        {"driven through without the re-arm flag", stop, {In(40), Out(40)}, 1, kFailed},
        {"re-armed by a drive-through, stopped on the next pass", rearm, {In(40), Out(40), kOut, In(31), In(0)}, 4,
         kSucceeded},
        {"re-armed, then too slow on the next pass", rearm, {In(40), Out(40), In(20)}, 2, kFailed},
        {"without a volume the car is never inside", "node class=21 key=2,1\n", {In(30), In(0), In(0)}, -1, {}},
    };
    for (const DriveCase& c : cases) Drive(c);
}

// The bench runs 50 frames a second, so frame 75 is 1.5 s and frame 125 is 2.5 s. Both edges are
// outside the window, which leaves frames 76 to 124 as good arrivals.
TEST_F(SkillNodeTest, TheTimedArrivalJudgesTheFrameOfArrivalAndItsSpeed) {
    // Countdown 2 s, tolerance 0.5 s: a window above 1.5 s and below 2.5 s, at 20 mph or more.
    const std::string node = "node class=31 key=2,1\nprop ref pTestVolume 0\nprop float pCountdownTime 2\n"
                             "prop float pToleranceTime 0.5\nprop float pMinEntrySpeed 20\n";
    // The car is outside for frame - 1 steps and arrives on the given frame, so the report is due
    // at step frame - 1: arrive(76, ...) reports at step 75.
    auto arrive = [](int frame, Step at) {
        std::vector<Step> steps(static_cast<size_t>(frame - 1), kOut);
        steps.push_back(at);
        return steps;
    };
    // 130 frames are 2.6 s. The node must fail by itself on frame 125, and the steps left over
    // show that it does not report again.
    std::vector<Step> never(130, kOut);
    const DriveCase cases[] = {
        {"arriving at exactly 1.5 s is early", node, arrive(75, In(30)), 74, kFailed},
        {"just after 1.5 s with speed", node, arrive(76, In(20)), 75, kSucceeded},
        {"in time but too slow", node, arrive(76, In(19)), 75, kFailed},
        {"the last frame before 2.5 s", node, arrive(124, In(20)), 123, kSucceeded},
        {"never arriving fails at 2.5 s", node, never, 124, kFailed},
    };
    for (const DriveCase& c : cases) Drive(c);

    // The frame counter wrapping between the start and the arrival changes nothing.
    BeginSkill(kSkillHead + node);
    // The counter is set 16 frames short of wrapping, after the mission begins but before the node
    // is enabled, so that the node starts below the wrap and the car arrives beyond it.
    CBase::m_uGameFrame = 0xFFFFFFF0u;
    Enable(0);
    // These 75 frames outside make the next one frame 76, the first inside the window. Elapsed
    // time has to come from an unsigned difference of frames; comparing raw counter values would
    // break here.
    for (int i = 0; i < 75; ++i) Frame();
    EXPECT_TRUE(EventLog().empty());
    SetInside(0, true);
    Car()->m_iMph = 25;
    Frame();
    EXPECT_EQ(EventLog(), kSucceeded);
}

// The node needs one frame inside with the button up before a press counts. A button that is down
// on the entry frame, or earlier, is taken as held and fails the check at once.
TEST_F(SkillNodeTest, TheActionButtonMustBePressedInsideAndNotBefore) {
    const std::string node = "node class=32 key=2,1\nprop ref pTestVolume 0\n";
    const DriveCase cases[] = {
        {"pressed inside", node, {kOut, In(30), In(30, 0, 1)}, 2, kSucceeded},
        {"pressed on the frame of entry was held before it", node, {kOut, In(30, 0, 1)}, 1, kFailed},
        {"held before the volume", node, {Out(30, 0, 1)}, 0, kFailed},
        {"left without pressing", node, {In(30), In(30), Out(30)}, 2, kFailed},
        {"inside, not yet pressed: waiting", node, {In(30), In(30), In(30)}, -1, {}},
    };
    for (const DriveCase& c : cases) Drive(c);
}

// Damage on the entry frame is the baseline. From 5 to 7 is 2, which the default threshold still
// allows; from 5 to 7.5 is 2.5, which fails at once. Success waits for the exit, and later damage
// no longer matters.
TEST_F(SkillNodeTest, TheNearMissCountsOnlyTheDamageTakenInside) {
    const std::string node = "node class=23 key=2,1\nprop ref pTestVolume 0\nprop float pMinEntrySpeed 10\n";
    const DriveCase cases[] = {
        {"a scrape of exactly the threshold (2 by default)", node, {In(10, 5), In(10, 7), Out(10, 7)}, 2, kSucceeded},
        {"more than the threshold inside", node, {In(10, 5), In(10, 7.5f)}, 1, kFailed},
        {"damage taken after leaving", node, {In(10, 5), Out(10, 5), Out(10, 50)}, 1, kSucceeded},
        {"too slow on entry", node, {In(9)}, 0, kFailed},
        {"a set threshold",
         "node class=23 key=2,1\nprop ref pTestVolume 0\nprop float pDamageThreshold 0.5\n",
         {In(0, 1), In(0, 1.6f)},
         1,
         kFailed},
    };
    for (const DriveCase& c : cases) Drive(c);
}

// The two limits are judged at different times. Going over the maximum fails while still inside (4
// to 7.5 is 3.5, above 3), but the minimum can only be judged on leaving (4 to 4.5 is 0.5, below
// 1).
TEST_F(SkillNodeTest, TheClipWantsDamageInItsWindowAndTheTargetTouched) {
    const std::string window = "node class=50 key=2,1\nprop ref pTestVolume 0\nprop float pMinDamage 1\n"
                               "prop float pMaxDamage 3\nprop float pMinEntrySpeed 10\n";
    const DriveCase cases[] = {
        {"within the window", window, {In(10, 4), In(10, 6), Out(10, 6)}, 2, kSucceeded},
        {"too little by the exit", window, {In(10, 4), In(10, 4.5f), Out(10, 4.5f)}, 2, kFailed},
        {"too much while inside", window, {In(10, 4), In(10, 7.5f)}, 1, kFailed},
        {"too slow on entry", window, {In(9, 4)}, 0, kFailed},
        {"defaults: no damage needed, at most 1",
         "node class=50 key=2,1\nprop ref pTestVolume 0\n",
         {In(0), Out(0, 1)},
         1,
         kSucceeded},
    };
    for (const DriveCase& c : cases) Drive(c);
}

// The node learns of the touch by placing itself in front of the target's own message handler, so
// this checks both the verdict and that the link is taken down again.
TEST_F(SkillNodeTest, AClipWithATargetNeedsTheCarToHaveTouchedIt) {
    const std::string node = "node class=50 key=2,1\nprop ref pTestVolume 0\nprop ref pCollideWith 3\n";
    struct Case {
        const char* what;
        bool touched;
        bool otherBodyTouched;
        bool destroyedAfter;
        Events report;
    };
    // A touch counts only if the other body is the player's car, and it is remembered even if the
    // target is deleted before the car leaves the volume.
    const Case cases[] = {
        {"touched", true, false, false, kSucceeded},
        {"not touched", false, false, false, kFailed},
        {"only another body touched it", false, true, false, kFailed},
        {"touched, then the target went", true, false, true, kSucceeded},
        {"the target went untouched", false, false, true, kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginSkill(kSkillHead + node);
        const HOBJECT target = Actor(3);
        Enable(0);
        EXPECT_EQ(HandleRecord(target)->pMsgTarget, __GetClassPointer(Node(0))) << "linked in front of the target";
        SetInside(0, true);
        Frame();
        // The contact comes after a frame inside the volume, when the node has already seen the
        // car enter.
        if (c.touched) Contact(target, car);
        if (c.otherBodyTouched) Contact(target, Actor(1));
        if (c.destroyedAfter) {
            // Deletion while the node is still linked: it must drop its handle, or unlinking at
            // the end would go through a target that no longer exists.
            GetObjectWorld().pHandles->DeleteObject(target);
            EXPECT_EQ(NodeObject<CSkillClip>(0)->m_hLinkTarget, nullptr) << "the link is forgotten";
        }
        // Another frame inside shows that neither the touch nor the loss of the target reports
        // anything; the verdict waits for the exit.
        Frame();
        EXPECT_TRUE(EventLog().empty());
        SetInside(0, false);
        Frame();
        EXPECT_EQ(EventLog(), c.report);
        // A deleted target has no live record left to look at, so the unlinking is checked only
        // where the target survived.
        if (!c.destroyedAfter) {
            EXPECT_EQ(HandleRecord(target)->pMsgTarget, HandleRecord(target)->pClass) << "unlinked at the end";
        }
    }
}

// The first frame inside only notes the entry, and its speed is not judged: 10 then 40 mph passes
// a band of 30 to 50. Both edges belong to the band.
TEST_F(SkillNodeTest, TheSpeedCheckJudgesOnTheSecondFrameInside) {
    const std::string band = "node class=40 key=2,1\nprop ref pTestVolume 0\nprop float pMinSpeed 30\n"
                             "prop float pMaxSpeed 50\n";
    // With flag 4 a wrong speed reports nothing and the node sits out the rest of the visit. Only
    // leaving arms it again, so the new entry at step 4 is judged at step 5.
    const std::string retry = band + "prop int pSkillFlags 4\n";
    const DriveCase cases[] = {
        {"no limits and no flags", "node class=40 key=2,1\nprop ref pTestVolume 0\n", {kOut, In(0), In(0)}, 2, kSucceeded},
        {"inside the band", band, {In(10), In(40)}, 1, kSucceeded},
        {"at the lower edge", band, {In(10), In(30)}, 1, kSucceeded},
        {"at the upper edge", band, {In(10), In(50)}, 1, kSucceeded},
        {"below the band", band, {In(40), In(29)}, 1, kFailed},
        {"above the band", band, {In(40), In(51)}, 1, kFailed},
        {"leaving after one frame re-arms", band, {In(10), Out(10), In(10), In(45)}, 3, kSucceeded},
        {"retry: silent until leaving, then armed again", retry, {In(20), In(20), In(20), Out(20), In(40), In(40)}, 5,
         kSucceeded},
        {"retry: silent while too fast", retry, {In(20), In(60), In(60), In(60)}, -1, {}},
    };
    for (const DriveCase& c : cases) Drive(c);
}

TEST_F(SkillNodeTest, TheSpeedCheckTakesItsDirectionFromTheWheelsAndItsEntrySide) {
    ::Car player;
    // The node reads the direction from the wheel speed of the player's car object, not from the
    // bench's car actor, so the test has to supply one.
    gs_pPlayerCar = &player;
    struct Case {
        const char* what;
        int flags;
        float wheelSpeed;
        float enterAtX; // the car's position when it enters volume 0, at the origin
        Events report;
    };
    // Flag 1 accepts only forward, flag 2 only reverse, and flag 8 only an entry from the negative
    // X side of this volume. A wrong direction fails the node, but a wrong side is merely ignored
    // and leaves it armed.
    const Case cases[] = {
        {"forward only, rolling forward", 1, 5.0f, 0.0f, kSucceeded},
        {"forward only, reversing", 1, -5.0f, 0.0f, kFailed},
        {"reverse only, rolling forward", 2, 5.0f, 0.0f, kFailed},
        {"reverse only, reversing", 2, -5.0f, 0.0f, kSucceeded},
        {"stopped wheels count as forward", 2, 0.0f, 0.0f, kFailed},
        {"entry side, from negative X", 8, 5.0f, -1.5f, kSucceeded},
        {"entry side, from positive X is ignored", 8, 5.0f, 1.5f, Events{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginSkill(kSkillHead + "node class=40 key=2,1\nprop ref pTestVolume 0\nprop int pSkillFlags " +
                   std::to_string(c.flags) + "\n");
        player.cp.wheelSpeed = c.wheelSpeed;
        // The entry side is worked out from the car's position, which therefore has to be set
        // before the frame that sees it enter.
        SetObjectPosition(car, MAv3(c.enterAtX, 0.0f, 0.0f));
        Enable(0);
        SetInside(0, true);
        // The second frame gives the verdict; the third shows that nothing is added after it, and
        // that an ignored entry stays ignored.
        Frame();
        Frame();
        Frame();
        EXPECT_EQ(EventLog(), c.report);
    }
    // A car ignored on entry from the wrong side is judged when it comes back from the right one.
    SetInside(0, false);
    // This continues the mission of the last case in the table, whose node is still waiting, so
    // that case must stay last. The frame outside lets the node see the car leave before it enters
    // again.
    Frame();
    SetObjectPosition(car, MAv3(-1.5f, 0.0f, 0.0f));
    SetInside(0, true);
    Frame();
    Frame();
    EXPECT_EQ(EventLog(), kSucceeded);
    // The player object is local to this test, so the global pointer must not outlive it.
    gs_pPlayerCar = nullptr;
}

// The node watches one volume at a time and moves on when the player's car touches it. A volume
// that is not set is skipped, and the last one touched completes the jump.
TEST_F(SkillNodeTest, TheJumpFollowsItsVolumesInOrderAndOnlyThePlayerCounts) {
    const std::string all = "node class=30 key=2,1\nprop ref pTakeOffVolume 0\nprop ref pPassThroughVolume 1\n"
                            "prop ref pLandingVolume 2\n";
    struct Case {
        const char* what;
        std::string props;
        std::vector<int> contacts; // volumes the player's car touches, in order
        int reportsAt;
    };
    // In the second case contacts 2 and 1 come before the take-off and are ignored, 0 takes off, 2
    // is too early, 1 passes through and the final 2 lands, so the report comes with contact 5.
    const Case cases[] = {
        {"take-off, pass-through, landing", all, {0, 1, 2}, 2},
        {"landing and pass-through touched early do nothing", all, {2, 1, 0, 2, 1, 2}, 5},
        {"the same volume twice counts once", all, {0, 0, 2, 1, 1, 2}, 5},
        {"landing only: the first contact", "node class=30 key=2,1\nprop ref pLandingVolume 2\n", {2}, 0},
        {"take-off and landing", "node class=30 key=2,1\nprop ref pTakeOffVolume 0\nprop ref pLandingVolume 2\n", {2, 0, 1, 2}, 3},
        {"take-off alone", "node class=30 key=2,1\nprop ref pTakeOffVolume 0\n", {1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginSkill(kSkillHead + c.props);
        EXPECT_EQ(Enable(0), 1u);
        // No frame runs between contacts: the node advances inside the contact message itself, so
        // the report is in the log as soon as the call returns.
        for (size_t i = 0; i < c.contacts.size(); ++i) {
            EXPECT_EQ(Contact(Actor(c.contacts[i]), car), 0u) << "the volume's own answer: the car passes through";
            EXPECT_EQ(EventLog(), static_cast<int>(i) >= c.reportsAt ? kSucceeded : Events{}) << "contact " << i;
        }
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        // Every volume must have its own handler back, including those the node watched earlier
        // and has moved on from.
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(HandleRecord(Actor(v))->pMsgTarget, HandleRecord(Actor(v))->pClass) << "volume " << v << " unwatched";
    }

    // Other bodies touching the watched volume are held up and are not passed on; others are not.
    BeginSkill(kSkillHead + all);
    Enable(0);
    // While the take-off volume is watched, the node answers in its place. Anything but the
    // player's car, even a null body, gets -1 instead of the volume's own 0.
    EXPECT_EQ(Contact(Actor(0), Actor(3)), static_cast<DWORD>(-1));
    EXPECT_EQ(Contact(Actor(0), nullptr), static_cast<DWORD>(-1));
    EXPECT_EQ(Contact(Actor(1), Actor(3)), 0u) << "a volume not yet watched";
    EXPECT_TRUE(EventLog().empty());
    EXPECT_EQ(Contact(Actor(0), car), 0u);
    // The refused contacts did not advance the jump; the car's single touch moved it one stage, to
    // the pass-through volume.
    EXPECT_EQ(NodeObject<CSkillJumpNode>(0)->m_Status, CSkillJumpNode::JUMP_PASSTHROUGH);
}

// After the take-off the node watches the landing volume. Once that is deleted no contact can
// finish the jump, and as the node has no time limit it stays armed until something disables it.
TEST_F(SkillNodeTest, AJumpWhoseWatchedVolumeGoesWaitsUntilDisabled) {
    BeginSkill(kSkillHead + "node class=30 key=2,1\nprop ref pTakeOffVolume 0\nprop ref pLandingVolume 2\n");
    Enable(0);
    Contact(Actor(0), car);
    const HOBJECT landing = Actor(2);
    GetObjectWorld().pHandles->DeleteObject(landing);
    EXPECT_EQ(NodeObject<CSkillJumpNode>(0)->m_hTarget, nullptr);
    EXPECT_EQ(NodeObject<CSkillJumpNode>(0)->m_Status, CSkillJumpNode::JUMP_LANDING) << "the status stays";
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(EventLog().empty());
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_EQ(EventLog(), kFailed);
}

// Every node of the family: a disable before the end is one failure; after the stunt is over, or a
// second time, nothing.
TEST_F(SkillNodeTest, DisablingAnUnfinishedNodeFailsItOnceAndTheStuntsEndSilencesIt) {
    // Each node gets only enough properties to arm. The car stays outside throughout, and the 9 s
    // countdown keeps the timed arrival from ending on the one frame that runs.
    const char* const nodes[] = {
        "node class=21 key=2,1\nprop ref pTestVolume 0\n", "node class=30 key=2,1\nprop ref pLandingVolume 0\n",
        "node class=31 key=2,1\nprop ref pTestVolume 0\nprop float pCountdownTime 9\n",
        "node class=32 key=2,1\nprop ref pTestVolume 0\n", "node class=23 key=2,1\nprop ref pTestVolume 0\n",
        "node class=40 key=2,1\nprop ref pTestVolume 0\n", "node class=50 key=2,1\nprop ref pTestVolume 0\n",
        "node class=22 key=2,1\nprop ref pTestVolume 0\n", "node class=19 key=2,1\nprop ref pTestVolume 0\n",
        "node class=20 key=2,1\nprop ref pTestVolume 0\n",
    };
    for (const char* node : nodes) {
        SCOPED_TRACE(node);
        for (const bool stuntOver : {false, true}) {
            BeginSkill(kSkillHead + node);
            EXPECT_EQ(Enable(0), 1u);
            EXPECT_EQ(Enable(0), 0u) << "armed once";
            Frame();
            // This message ends the node without a report, so the disable that follows finds
            // nothing to fail and returns 0.
            if (stuntOver) SendMessage(Node(0), MSG_STUNTOVER);
            EXPECT_EQ(Disable(0), stuntOver ? 0u : 1u);
            EXPECT_EQ(Disable(0), 0u);
            EXPECT_EQ(EventLog(), stuntOver ? Events{} : kFailed);
            if (!stuntOver) {
                EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
            }
            // Either ending is final: neither a failed node nor a silenced one can be armed again
            // in the same mission.
            EXPECT_EQ(Enable(0), 0u);
        }
    }
}

// A volume deleted under a polling node answers no body: the car is never inside it again.
TEST_F(SkillNodeTest, APollingNodeWhoseVolumeIsDeletedNeverFires) {
    // Class 30 is left out because it waits for contacts and has its own test above, and class 31
    // because it reports by itself when its time runs out.
    for (const char* cls : {"21", "23", "32", "40", "50", "22", "19", "20"}) {
        SCOPED_TRACE(cls);
        BeginSkill(kSkillHead + "node class=" + cls + " key=2,1\nprop ref pTestVolume 0\n");
        Enable(0);
        // The car is put inside before the deletion, since SetInside has to ask the volume for its
        // body. Without the deletion some of these nodes would report within the frames below;
        // class 40 without limits succeeds on its second frame inside.
        SetInside(0, true);
        GetObjectWorld().pHandles->DeleteObject(Actor(0));
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_TRUE(EventLog().empty());
        EXPECT_EQ(Disable(0), 1u);
        EXPECT_EQ(EventLog(), kFailed);
    }
}

// Node 1 is there only as a yardstick: its snapshot gives the length of the plain base record,
// against which the 4 extra bytes of the action button's status are measured.
TEST_F(SkillNodeTest, TheActionButtonKeepsItsStatusInASnapshot) {
    BeginSkill(kSkillHead + "node class=32 key=2,1\nprop ref pTestVolume 0\nnode class=1 key=2,2\n");
    Enable(0);
    SetInside(0, true);
    Frame();
    ASSERT_EQ(NodeObject<CSkillActionButton>(0)->m_Status, CSkillActionButton::BUTTON_INSIDE);
    u8 buffer[256] = {};
    CMemoryStream base, mem;
    ASSERT_TRUE(base.Open(buffer, sizeof buffer));
    SerialiseOut baseOut(&base);
    SendMessage(Node(1), MSG_SERIALISE, &baseOut);
    u8 state[256] = {};
    ASSERT_TRUE(mem.Open(state, sizeof state));
    SerialiseOut out(&mem);
    EXPECT_EQ(SendMessage(Node(0), MSG_SERIALISE, &out), 1u);
    EXPECT_EQ(mem.GetPosition(), base.GetPosition() + 4) << "the status after the base record";
    // The status is spoiled before reading back, so that finding BUTTON_INSIDE again can only come
    // from the stream.
    NodeObject<CSkillActionButton>(0)->m_Status = CSkillActionButton::BUTTON_IDLE;
    // Writing left the position at the end of the record, so the stream is rewound before the same
    // bytes are read.
    mem.MoveTo(0);
    SerialiseIn in(&mem);
    EXPECT_EQ(SendMessage(Node(0), MSG_SERIALISE, &in), 1u);
    EXPECT_EQ(NodeObject<CSkillActionButton>(0)->m_Status, CSkillActionButton::BUTTON_INSIDE);
}

} // namespace
} // namespace kvtest
