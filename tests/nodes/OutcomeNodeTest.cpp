// Outcome, relay and simple nodes on the node bench: the order of their outputs, the frame on which
// they act, and what they refuse.
#include <gtest/gtest.h>

#include "MessageTap.h"
#include "NodeBench.h"
#include "Mission/OutcomeNodes.h"
#include "Mission/ScoreBar.h"
#include "Mission/SimpleNodes.h"
#include "System/Serialise.h"

namespace kvtest {
namespace {

using Log = std::vector<std::string>;

class OutcomeNodeTest : public NodeBench {};

TEST_F(OutcomeNodeTest, TheFailMissionEndsInStuntFailed3OnTheFirstUpdateAfterEnabling) {
    // Start (0) enables the stunt-fail node (1) at frame 50; its update in the same frame's node
    // pass fails the stunt, and a disable request cannot stop it.
    Begin(kHead + "node class=2 key=256,1 wire=1:1\n"
                  "node class=11 key=2,1\nprop enum pReason 3\n");
    int frame = 0;
    while (!mission()->IsComplete() && frame < 100) {
        Frame();
        ++frame;
    }
    EXPECT_EQ(frame, 50) << "enabled earlier in frame 50's pass, it fails in the same frame";
    EXPECT_EQ(mission()->GetEndStatus(), 3u);
    EXPECT_EQ(gs_dwStateParam, static_cast<DWORD>(-3));
    EXPECT_EQ(EventLog(), (Log{"success 0", "failure 1"}));

    Begin(kHead + "node class=11 key=2,1\nprop enum pReason 6\n");
    EXPECT_EQ(Enable(0), 1u);
    EXPECT_EQ(Disable(0), 0u) << "refused";
    EXPECT_FALSE(mission()->IsComplete());
    Frame();
    EXPECT_EQ(mission()->GetEndStatus(), 6u);
}

TEST_F(OutcomeNodeTest, TheCompleteNodeCompletesThenReportsSuccess) {
    Begin(kHead + "node class=9 key=2,1\n");
    EXPECT_EQ(Enable(0), 1u);
    EXPECT_TRUE(mission()->IsComplete());
    EXPECT_EQ(mission()->GetEndStatus(), 0u);
    EXPECT_EQ(EventLog(), Log{"success 0"});
}

TEST_F(OutcomeNodeTest, TheStuntsEndSwitchesRunningNodesOffWithoutAWord) {
    // A running timer (0) whose failure would enable the complete node (1): a disable request makes
    // it report that failure, but the stunt's end, however it comes, only clears its mark.
    const std::string lines = kHead + "node class=6 key=2,1 wire=3:1\nprop float pTimeInterval 100\n"
                                      "node class=9 key=2,2\n";
    struct Case {
        const char* what;
        void (*end)(CMission*);
        int success; // the mission's result afterwards: 1, -1, or 0 for a run not ended
    };
    const Case cases[] = {
        {"completed", [](CMission* m) { m->StuntComplete(0, 0); }, 1},
        {"failed", [](CMission* m) { m->StuntFailed(3); }, -1},
        {"retried", [](CMission* m) { m->Initialize(1); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(lines);
        ASSERT_EQ(Enable(0), 1u);
        const HOBJECT timer = Node(0);
        c.end(mission());
        EXPECT_FALSE(IsLogicNodeEnabled(timer));
        for (int f = 0; f < 10; ++f) Frame();
        EXPECT_EQ(EventLog(), Log{}) << "the timer reported nothing and the complete node never ran";
        EXPECT_EQ(mission()->IsComplete(), c.success != 0);
        EXPECT_EQ(mission()->IsSuccess(), c.success == 1);
    }
    // A disable wire's request still runs the timer's own disabling: it fails.
    Begin(lines);
    Enable(0);
    Disable(0);
    EXPECT_EQ(EventLog(), (Log{"failure 0", "success 1"}));
}

TEST_F(OutcomeNodeTest, TheBroadcastNodeRelaysRequestsAlongItsSpecificWiresAndStaysIdle) {
    // 0 broadcasts to timers 1 and 2.
    Begin(kHead + "node class=17 key=2,1 wire=11:1 wire=11:2\n"
                  "node class=6 key=2,2\nprop float pTimeInterval 5\n"
                  "node class=6 key=2,3\nprop float pTimeInterval 5\n");
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
    EXPECT_TRUE(IsLogicNodeEnabled(Node(1)));
    EXPECT_TRUE(IsLogicNodeEnabled(Node(2)));
    EXPECT_EQ(Disable(0), 0u);
    EXPECT_EQ(EventLog(), (Log{"specific 0 64", "specific 0 65", "failure 1", "failure 2"}));
}

TEST_F(OutcomeNodeTest, TheAccumulatorCountsToItsThresholdOrIsClosedByADisable) {
    struct Case {
        const char* what;
        const char* steps; // e: enable, d: disable
        Log log;
    };
    const Case cases[] = {
        {"the third enable succeeds; more do nothing", "eeeed", {"success 0"}},
        {"two enables and a disable fail; later enables nothing", "eedee", {"failure 0"}},
        {"a disable first", "dd", {"failure 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(kHead + "node class=8 key=2,1\nprop int pActivateThreshold 3\n");
        for (const char* s = c.steps; *s; ++s) {
            if (*s == 'e') EXPECT_EQ(Enable(0), 0u) << "never becomes enabled";
            else EXPECT_EQ(Disable(0), 1u);
        }
        EXPECT_EQ(EventLog(), c.log);
        End();
    }
    // Without a threshold in the record the node is closed: it never succeeds.
    Begin(kHead + "node class=8 key=2,1\n");
    Enable(0);
    Disable(0);
    EXPECT_TRUE(EventLog().empty());
}

TEST_F(OutcomeNodeTest, TheStartNodeReportsSuccess) {
    Begin(kHead + "node class=2 key=256,1 wire=1:1\nnode class=6 key=2,1\nprop float pTimeInterval 5\n");
    EXPECT_EQ(Enable(0), 1u);
    EXPECT_EQ(EventLog(), Log{"success 0"});
    EXPECT_TRUE(IsLogicNodeEnabled(Node(1)));
}

TEST_F(OutcomeNodeTest, ATimerOfOneSecondFiresOnThe51stUpdate) {
    Begin(kHead + "node class=6 key=2,1\nprop float pTimeInterval 1.0\n");
    EXPECT_EQ(Enable(0), 1u);
    EXPECT_EQ(Enable(0), 0u) << "a running timer ignores another enable";
    int frames = 0;
    while (EventLog().empty() && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 51);
    EXPECT_EQ(EventLog(), Log{"success 0"});
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));

    // Disabled before it fires: failure, and a completed timer cannot start again.
    Begin(kHead + "node class=6 key=2,1\nprop float pTimeInterval 1.0\n");
    Enable(0);
    Frame();
    Disable(0);
    EXPECT_EQ(EventLog(), Log{"failure 0"});
    EXPECT_EQ(Enable(0), 0u);
}

// Counts the bytes a node's state takes.
TEST_F(OutcomeNodeTest, SerialisedStatesHaveTheirSizesAndAnswer1) {
    Begin(kHead + "node class=8 key=2,1\nprop int pActivateThreshold 3\n"
                  "node class=6 key=2,2\nprop float pTimeInterval 1.0\n"
                  "node class=1 key=2,3\n");
    CountingSerialiser base;
    SendMessage(Node(2), MSG_SERIALISE, &base);
    struct Case {
        int node;
        unsigned extra;
    };
    for (const Case c : {Case{0, 4}, Case{1, 12}, Case{2, 0}}) {
        SCOPED_TRACE(c.node);
        CountingSerialiser s;
        EXPECT_EQ(SendMessage(Node(c.node), MSG_SERIALISE, &s), 1u);
        EXPECT_EQ(s.bytes, base.bytes + c.extra);
    }
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

// Two score entries, a task actor (instance 0) and a score node for entry 1; a second score node
// without a task actor.
const std::string kScoreMission = kHead +
                                  "instance class=13 key=1,1 pos=0,0,0\n"
                                  "score 40 60\n"
                                  "node class=3 key=2,1\nprop ref pTaskActor 0\nprop int pScoreBoardIndex 1\n"
                                  "node class=3 key=2,2\nprop int pScoreBoardIndex 0\n";

class ScoreNodeTest : public NodeBench {
protected:
    static int Flags(int entry) { return mission()->GetScoreBar()->m_pEntries[entry].iFlags; }
};

TEST_F(ScoreNodeTest, TheFirstOfEnableOrDisableDecidesTheEntry) {
    struct Case {
        const char* what;
        const char* steps;
        int flags;
    };
    const Case cases[] = {
        {"enabled: won", "e", SCORE_WON},
        {"enabled, then disabled: still won", "ed", SCORE_WON},
        {"disabled: failed", "d", SCORE_FAILED},
        {"disabled, then enabled: still failed", "de", SCORE_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(kScoreMission);
        for (const char* s = c.steps; *s; ++s) EXPECT_EQ(*s == 'e' ? Enable(0) : Disable(0), 0u) << "always refuses";
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        EXPECT_EQ(Flags(1) & (SCORE_WON | SCORE_FAILED), c.flags);
        EXPECT_EQ(Flags(0), 0) << "the other entry is untouched";
        EXPECT_TRUE(EventLog().empty()) << "a score node sends no output of its own";
    }
    // Without a task actor the score bar is not told.
    Begin(kScoreMission);
    Enable(1);
    EXPECT_EQ(Flags(0), 0);
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

class TaskNodeTest : public NodeBench {};

TEST_F(TaskNodeTest, TheTaskStartsOnceEndsOnceAndTheScoreNodeTellsItsActor) {
    Begin(kHead + "instance class=13 key=1,1 pos=0,0,0\nscore 100\n"
                  "node class=25 key=2,1\nprop ref pTaskActor 0\n"
                  "node class=3 key=2,2\nprop ref pTaskActor 0\nprop int pScoreBoardIndex 0\n"
                  "node class=25 key=2,3\nprop ref pTaskActor 0\n");
    // The task actor's side: the messages it is sent, in order.
    MessageTap task(Actor(0), {80, 81, 82, 83});
    EXPECT_EQ(Disable(0), 0u) << "not started: nothing to end";
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(Disable(0), 0u);
    EXPECT_EQ(Disable(0), 0u);
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
    Disable(1);
    Enable(1);
    EXPECT_EQ(task.Messages(), (std::vector<DWORD>{80, 81, 82}));
    EXPECT_TRUE(EventLog().empty());
}

} // namespace
} // namespace kvtest
