// The progress node on the node bench: the countdown it starts or extends and where it floats, the
// checkpoint markers it switches, the player's arrival, and the run that is too slow.
#include <gtest/gtest.h>

#include "MessageTap.h"
#include "NodeBench.h"
#include "Frontend/UserOptions.h"
#include "Mission/Countdown.h"
#include "Mission/ObjectApi.h"
#include "Mission/ProgressNode.h"

namespace kvtest {
namespace {

using Events = std::vector<std::string>;
using Heard = std::vector<MessageTap::Heard>;

// Actor 0: the volume to reach; actors 1 and 2: checkpoint markers at (2, 0, 4) and (6, 4, 0).
const std::string kActors = kHead +
                            "instance class=3 key=1,1 pos=0,0,20\nbox 2 2 2\n"
                            "instance class=7 key=1,2 pos=2,0,4\n"
                            "instance class=7 key=1,3 pos=6,4,0\n";

// Builds one progress node as mission lines. The seconds also go into the node's key, so the 10
// and 5 second nodes of one mission get different keys. Text in more follows the node's own props
// and so belongs to this node; it needs its closing newline if another node is appended.
std::string ProgressNode(int seconds, const std::string& more = "") {
    return "node class=7 key=2," + std::to_string(seconds) + "\nprop int pTimeInterval " + std::to_string(seconds) +
           "\nprop ref pTestVolume 0\n" + more;
}

class ProgressNodeTest : public NodeBench {
protected:
    // The checkpoint option is global and outlives a test, so its value is kept here and put back
    // in TearDown. Every test starts with it on, whatever ran before.
    void SetUp() override {
        NodeBench::SetUp();
        m_bCheckpoints = userOptions.m_bCheckpointsOn;
        userOptions.m_bCheckpointsOn = 1;
    }
    void TearDown() override {
        userOptions.m_bCheckpointsOn = m_bCheckpoints;
        NodeBench::TearDown();
    }
    // Asked of the mission on each call, so no pointer is held across a Begin, which unloads the
    // previous mission.
    static CCountdown* Countdown() { return mission()->GetCountdown(); }

private:
    BOOL m_bCheckpoints = 1;
};

TEST_F(ProgressNodeTest, TheCountdownFloatsAboveTheMeanOfTheCheckpointsThatAreSet) {
    struct Case {
        const char* what;
        const char* checkpoints;
        MAv3 expected;
    };
    // The height of 3 is added on the y axis only. With both markers the mean of (2, 0, 4) and (6,
    // 4, 0) is (4, 2, 2), which gives (4, 5, 2); marker 2 alone gives (6, 4 + 3, 0).
    const Case cases[] = {
        {"none: above the origin", "", MAv3(0, 3, 0)},
        {"one", "prop ref pCheckpoint2 2\n", MAv3(6, 7, 0)},
        {"both: their mean", "prop ref pCheckpoint1 1\nprop ref pCheckpoint2 2\n", MAv3(4, 5, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(kActors + ProgressNode(10, std::string(c.checkpoints) + "prop float pCountdownHeight 3\n"));
        EXPECT_EQ(Enable(0), 1u);
        const MAv3& p = Countdown()->m_vectPosition;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], c.expected[k]) << "axis " << k;
    }
}

TEST_F(ProgressNodeTest, ThePlayerReachingTheVolumeSucceedsSwitchesTheMarkersOffAndHidesTheCountdown) {
    struct Case {
        const char* what;
        int flags;
        bool paused;
    };
    for (const Case c : {Case{"bit 0 clear: the countdown runs on hidden", 0, false},
                         Case{"bit 0 set: it is paused where it was", 1, true}}) {
        SCOPED_TRACE(c.what);
        Begin(kActors + ProgressNode(10, "prop ref pCheckpoint1 1\nprop ref pCheckpoint2 2\nprop int pFlags " +
                                             std::to_string(c.flags) + "\n"));
        // The taps need the actors that Begin makes, and must be linked before Enable to hear the
        // 131 it sends. They go out of scope with each case, before the next Begin unloads the
        // actors.
        MessageTap marker1(Actor(1), {131, 132}), marker2(Actor(2), {131, 132});
        MessageTap volume(Actor(0), {130});
        EXPECT_EQ(Enable(0), 1u);
        EXPECT_EQ(Enable(0), 0u) << "already running";
        EXPECT_TRUE(Countdown()->IsActive());
        EXPECT_TRUE(Countdown()->m_bVisible);
        // 10 seconds at 50 updates a second.
        EXPECT_EQ(Countdown()->GetTimeLeft(), 500);
        EXPECT_EQ(marker1.heard, (Heard{{131, 1}}));
        EXPECT_EQ(marker2.heard, (Heard{{131, 1}}));

        Frame();
        // A null handle arrives as parameter 0, which does not match the player's car, so the node
        // stays enabled and linked.
        Contact(Actor(0), nullptr);
        EXPECT_TRUE(EventLog().empty()) << "another body passes through";
        EXPECT_EQ(Contact(Actor(0), car), 0u) << "the volume's own answer";
        EXPECT_EQ(volume.heard.size(), 2u) << "both contacts reached the volume";
        EXPECT_EQ(EventLog(), Events{"success 0"});
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        EXPECT_EQ(marker1.heard, (Heard{{131, 1}, {132, 1}}));
        EXPECT_EQ(marker2.heard, (Heard{{131, 1}, {132, 1}}));
        EXPECT_FALSE(Countdown()->m_bVisible);
        // One frame has run since the enable, so 499 is left here. The two frames below bring it
        // to 497 when it runs on, and leave it at 499 when bit 0 paused it.
        const int left = Countdown()->GetTimeLeft();
        Frame();
        Frame();
        EXPECT_EQ(Countdown()->GetTimeLeft(), c.paused ? left : left - 2);
        Contact(Actor(0), car);
        EXPECT_EQ(EventLog(), Events{"success 0"}) << "unlinked: a second arrival is nobody's business";
    }
}

TEST_F(ProgressNodeTest, ASecondNodeAddsItsTimeToTheRunningCountdown) {
    Begin(kActors + ProgressNode(10) + ProgressNode(5));
    Enable(0);
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_EQ(Countdown()->GetTimeLeft(), 400);
    // Disabling the first node hides the countdown but leaves it running, so the second node finds
    // 400 to extend: 400 + 5 * 50 = 650. Its enable also has to show the countdown again.
    Disable(0);
    EXPECT_EQ(Enable(1), 1u);
    EXPECT_EQ(Countdown()->GetTimeLeft(), 650) << "400 left and 5 s more, not a restart";
    EXPECT_TRUE(Countdown()->m_bVisible);
}

TEST_F(ProgressNodeTest, ACountdownRunningOutFailsTheStuntOnlyWithCheckpointsOn) {
    struct Case {
        BOOL checkpoints;
        bool fails;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.checkpoints ? "checkpoints on" : "checkpoints off");
        // Set before Begin and for each case, as the second case needs the option off; TearDown
        // restores the saved value.
        userOptions.m_bCheckpointsOn = c.checkpoints;
        Begin(kActors + ProgressNode(1));
        Enable(0);
        int frame = 0;
        // One second is 50 updates. The limit of 80 runs 30 frames past zero, so the case with
        // checkpoints off shows that the stunt really goes on.
        while (!mission()->IsComplete() && frame < 80) {
            Frame();
            ++frame;
        }
        if (c.fails) {
            EXPECT_EQ(frame, 50) << "the update that finds the countdown at 0";
            EXPECT_EQ(mission()->GetEndStatus(), 2u) << "too slow";
            EXPECT_TRUE(EventLog().empty()) << "the stunt fails, not the node";
            Contact(Actor(0), car);
            EXPECT_TRUE(EventLog().empty()) << "unlinked";
        } else {
            EXPECT_FALSE(mission()->IsComplete());
            EXPECT_TRUE(IsLogicNodeEnabled(Node(0))) << "it still waits for the player";
            Contact(Actor(0), car);
            EXPECT_EQ(EventLog(), Events{"success 0"});
        }
    }
}

TEST_F(ProgressNodeTest, ADisableSwitchesTheMarkersOffAndHidesTheCountdownWithoutEndingIt) {
    Begin(kActors + ProgressNode(10, "prop ref pCheckpoint1 1\n"));
    MessageTap marker(Actor(1), {131, 132});
    EXPECT_EQ(Disable(0), 0u) << "not enabled";
    Enable(0);
    // The answer tells the two disables apart: 0 when the node was not enabled, 1 when there was
    // something to switch off. Neither logs a failure output.
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_EQ(marker.heard, (Heard{{131, 1}, {132, 1}}));
    EXPECT_FALSE(Countdown()->m_bVisible);
    Frame();
    EXPECT_EQ(Countdown()->GetTimeLeft(), 499) << "hidden, still running";
    Contact(Actor(0), car);
    EXPECT_TRUE(EventLog().empty()) << "unlinked";
}

TEST_F(ProgressNodeTest, ADeletedVolumeIsForgottenAndTheDeletionStillReachesIt) {
    Begin(kActors + ProgressNode(10));
    const HOBJECT volume = Actor(0);
    // Linked before the node is enabled, so the node's own link comes in front of the tap. The tap
    // hears the deletion only if the node passes it on.
    MessageTap tap(volume, {MSG_DESTROY});
    Enable(0);
    GetObjectWorld().pHandles->DeleteObject(volume);
    EXPECT_EQ(tap.Messages(), std::vector<DWORD>{MSG_DESTROY}) << "the deletion went on past the node";
    EXPECT_EQ(GetLiveHandle(volume), nullptr);
    // The cast holds because node 0 is the class 7 node that ProgressNode wrote. A handle left in
    // the field would refer to a deleted actor in the updates below.
    EXPECT_EQ(static_cast<CProgressNode*>(static_cast<_tagHANDLE*>(Node(0))->pClass)->m_hTarget, nullptr);
    // Updates without a volume must neither fail the node nor end it: the disable that follows
    // still answers 1, so it was enabled until then.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_TRUE(EventLog().empty());
}

} // namespace
} // namespace kvtest
