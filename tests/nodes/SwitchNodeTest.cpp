// The routing nodes on the node bench: actor switches with their creation lists, the converter,
// the random node's choice of output, the area watch's entries and exits, the action button.
#include <gtest/gtest.h>

#include "MessageTap.h"
#include "SkillBench.h"
#include "Mission/SwitchNodes.h"
#include "mps/MpsZoneNodes.h"

namespace kvtest {
namespace {

class SwitchNodeTest : public SkillBench {};

// Each case builds a fresh mission with three actors and one switch node, plays the letters of ops
// and compares what each actor heard. A listener exists for each actor, so an empty list means
// that actor got neither message.
TEST_F(SwitchNodeTest, ActorSwitchesTellTheTargetThenTheListedActors) {
    struct Case {
        const char* name;
        int flags;
        // With three entries of which only actor 2 is in the table, actor 2 still hears the
        // message: an index out of range is skipped and does not stop the ones after it. A count
        // larger than the list drops the whole list, but the target is still told.
        std::vector<uint8_t> creation; // {n, n actor indexes}
        const char* ops;               // e = enable, d = disable
        std::vector<DWORD> heard0, heard1, heard2;
        int successes;
    };
    const std::vector<uint8_t> list21 = mps::TargetList({2, 1});
    const Case cases[] = {
        {"once: a disable after an enable does nothing", 0, list21, "ed", {131}, {131}, {131}, 1},
        {"once, whichever comes first", 0, list21, "de", {132}, {132}, {132}, 1},
        {"repeatable", 1, list21, "ede", {131, 132, 131}, {131, 132, 131}, {131, 132, 131}, 3},
        {"indices outside the actor table are no actors", 0, {3, 0, 0, 0, 7, 0, 0, 0, 255, 255, 255, 255, 2, 0, 0, 0},
         "e", {131}, {}, {131}, 1},
        {"a count longer than its list is refused", 0, {5, 0, 0, 0, 2, 0, 0, 0}, "e", {131}, {}, {}, 1},
        {"no list: the target alone", 0, {}, "e", {131}, {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mps::Mission m = mps::ParseText(kHead +
                                        "instance class=13 key=1,1\ninstance class=13 key=1,2\ninstance class=13 key=1,3\n"
                                        "node class=46 key=3,1\nprop int pFlags " +
                                        std::to_string(c.flags) + "\nprop ref pTargetActor 0\n");
        // The mission text sets no creation list, so the bytes are put on the parsed node. This
        // has to come before Begin, which builds the nodes from m.
        m.nodes[0].creation = c.creation;
        Begin(m);
        MessageTap t0(Actor(0), {131, 132}), t1(Actor(1), {131, 132}), t2(Actor(2), {131, 132});
        // Both calls must return 0 even when the signal is accepted: a switch passes the signal on
        // and does not stay enabled, unlike the area watch and the action button, whose Enable
        // returns 1.
        for (const char* op = c.ops; *op; ++op) EXPECT_EQ(*op == 'e' ? Enable(0) : Disable(0), 0u);
        EXPECT_EQ(t0.Messages(), c.heard0);
        EXPECT_EQ(t1.Messages(), c.heard1);
        EXPECT_EQ(t2.Messages(), c.heard2);
        // One success is logged per accepted signal, not per actor told. With flags 0, "ed" gives
        // one entry although two signals were sent; with flags 1, "ede" gives three.
        EXPECT_EQ(EventLog(), std::vector<std::string>(c.successes, "success 0"));
    }
}

// Each signal logs two events in a fixed order: first the outcome, then the specific event
// carrying the number of the message received, 131 for enable and 132 for disable.
TEST_F(SwitchNodeTest, TheConverterTurnsEnableIntoSuccessAndDisableIntoFailure) {
    BeginSkill(kHead + "node class=55 key=3,1\n");
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(Disable(0), 0u);
    EXPECT_EQ(EventLog(), (Events{"success 0", "specific 0 131", "failure 0", "specific 0 132"}));
}

// A random node (node 0) wired to three timer nodes (1, 2, 3) that show which one it enabled.
std::string RandomMission(bool bReplaySafe) {
    // The wires name the targets by node index, while the keys count from 1. The random node has
    // key 3,1, so the timers with indexes 1 to 3 take keys 3,2 to 3,4. Wire order matters, because
    // the expected outputs are counted from the last wire.
    std::string s = kHead + "node class=52 key=3,1 wire=11:1 wire=11:2 wire=11:3\nprop bool pReplaySafe " +
                    (bReplaySafe ? "1" : "0") + "\n";
    for (int i = 0; i < 3; ++i) s += "node class=6 key=3," + std::to_string(i + 2) + "\nprop float pTimeInterval 100\n";
    return s;
}

// Returns 1 to 3 for the enabled timer, or -1 when none is enabled. The scan goes on after a hit
// so that a second enabled timer is reported as a failure.
int EnabledOutput() {
    int found = -1;
    for (int i = 1; i <= 3; ++i)
        if (IsLogicNodeEnabled(CMission::GetInstance()->ResolveNode(i))) {
            EXPECT_EQ(found, -1) << "one output only";
            found = i;
        }
    return found;
}

TEST_F(SwitchNodeTest, TheRandomNodePassesItsSignalToOneOutputOnce) {
    static u32 s_uCycles = 0;
    u32 (*previous)() = CRandomNode::s_pfnCycleCounter;
    // The lambda captures nothing, as it must to become a plain function pointer, so the value it
    // returns lives in a static variable that each case sets.
    CRandomNode::s_pfnCycleCounter = [] { return s_uCycles; };
    struct Case {
        bool replaySafe;
        u32 frame, cycles;
        // The output is 3 - seed % 3. The seed is the game frame when replay safe, otherwise the
        // cycle count divided by 10. For 29 cycles, 29 / 10 = 2 and 3 - 2 = 1; for 10 cycles the
        // result is 2, where frame 30 would have given 3.
        int output; // the seed modulo 3 counts back from the last wire
    };
    const Case cases[] = {
        {true, 30, 999, 3},  // 30 % 3 = 0: the last wire
        {true, 31, 0, 2},    // 1
        {true, 32, 0, 1},    // 2
        {false, 30, 10, 2},  // 10 / 10 = 1
        {false, 30, 29, 1},  // 29 / 10 = 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame) + ", cycles " + std::to_string(c.cycles));
        // Each case loads the mission again, because the node fires once per load. The loop after
        // it only moves forward, so it stops on the wanted frame only if the load starts at or
        // before that frame.
        BeginSkill(RandomMission(c.replaySafe));
        while (CBase::GetGameFrame() < c.frame) Frame();
        // Set after the load and the frames, right before Enable, so that the choice is made with
        // this value.
        s_uCycles = c.cycles;
        EXPECT_EQ(Enable(0), 0u);
        EXPECT_EQ(EnabledOutput(), c.output);
        // The chosen timer is switched off directly. Otherwise it would still be enabled at the
        // last check and hide whether the second Enable reached an output.
        Disable(c.output);
        Enable(0);
        Disable(0);
        EXPECT_EQ(EnabledOutput(), -1) << "the node fires once per load";
    }
    // The counter is static and outlives the test, so the previous function goes back. The loop
    // uses no ASSERT, so a failed expectation does not skip this line.
    CRandomNode::s_pfnCycleCounter = previous;
}

// The cycle counter is not replaced here, so it may differ between the two loads. By the rule
// tested above, 77 % 3 = 2 picks output 1 both times.
TEST_F(SwitchNodeTest, AReplaySafeRandomNodeChoosesTheSameOutputOnTheSameFrame) {
    int outputs[2];
    for (int& output : outputs) {
        BeginSkill(RandomMission(true));
        while (CBase::GetGameFrame() < 77) Frame();
        Enable(0);
        output = EnabledOutput();
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

// An area watch (node 0) over volume 0, reporting after 0.2 s (10 frames) at the quickest.
const std::string kAreaWatch = kHead + "instance class=3 key=1,1 pos=0,0,0\nbox 2 2 2\n"
                                       "node class=53 key=3,1\nprop ref pTestVolume 0\n";

// The threshold counts frames since the last report, and a new one needs more than 10. After the
// entry is reported, frames 9 and 10 stay silent and frame 11 sends the exit.
TEST_F(SwitchNodeTest, TheAreaWatchReportsEntriesAndExitsNoFasterThanItsReEntryTime) {
    BeginSkill(kAreaWatch);
    EXPECT_EQ(NodeObject<CAreaWatchNode>(0)->m_iReEntryThreshold, 10);
    // Enable and Disable return 1 when they change the state and 0 when the node is already in it.
    EXPECT_EQ(Enable(0), 1u);
    EXPECT_EQ(Enable(0), 0u) << "already watching";
    SetInside(0, true);
    Frame();
    EXPECT_EQ(EventLog(), kSucceeded) << "the first entry is reported at once";
    EventLog().clear();
    SetInside(0, false); // out again within 10 frames
    for (int f = 0; f < 9; ++f) Frame();
    EXPECT_TRUE(EventLog().empty()) << "9 frames after the entry";
    Frame();
    EXPECT_TRUE(EventLog().empty()) << "10 frames: not more than the threshold";
    Frame();
    EXPECT_EQ(EventLog(), kFailed) << "11 frames, still outside";
    EventLog().clear();
    // Thirty frames are well past the threshold, so silence here shows that a change of side is
    // reported, not the side itself.
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_TRUE(EventLog().empty()) << "outside: nothing more";
    SetInside(0, true);
    Frame();
    EXPECT_EQ(EventLog(), kSucceeded);
    EventLog().clear();

    // Switched off, then the stunt's end: nothing is reported while off.
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_EQ(Disable(0), 0u) << "already off";
    SetInside(0, false);
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_TRUE(EventLog().empty());
    // The watch is switched on again first, so that the off state checked below comes from the
    // stunt's end and not from the earlier Disable.
    Enable(0);
    SendMessage(Node(0), MSG_STUNTOVER);
    EXPECT_EQ(NodeObject<CAreaWatchNode>(0)->m_Status, CAreaWatchNode::AREA_OFF);
}

TEST_F(SwitchNodeTest, AnAreaWatchWithoutAVolumeOrCarBodyStaysQuiet) {
    struct Case {
        const char* name;
        std::string lines;
        bool carBody;
    };
    const Case cases[] = {
        {"no volume", kHead + "node class=53 key=3,1\n", true},
        {"volume index out of the table", kHead + "node class=53 key=3,1\nprop ref pTestVolume 5\n", true},
        {"the car has no body", kAreaWatch, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginSkill(c.lines);
        // The body is taken away after the load and before Enable, so the watch meets a car
        // without one from its first frame on.
        if (!c.carBody) Car()->m_pBody = nullptr;
        Enable(0);
        for (int f = 0; f < 30; ++f) Frame();
        EXPECT_TRUE(EventLog().empty());
    }
    // Inside, then the volume is deleted: no exit is made up.
    BeginSkill(kAreaWatch);
    Enable(0);
    SetInside(0, true);
    Frame();
    EventLog().clear();
    // The watch has already reported the car inside. A volume that no longer exists must not be
    // taken for one the car has left, and 30 frames give a delayed exit time to appear.
    GetObjectWorld().pHandles->DeleteObject(Actor(0));
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_TRUE(EventLog().empty());
}

// The button is set before each Frame, so every entry in presses is what the node sees in that
// frame. In the case 1, 1, 0, 1 with bit 0, the first two frames are ignored, the third lets go
// and the fourth fires.
TEST_F(SwitchNodeTest, TheActionButtonFiresOnTheChosenEdge) {
    struct Case {
        const char* name;
        int flags;
        int heldAtEnable;
        std::vector<int> presses; // the button, one frame each
        Events events;
        // Firing switches the node off unless bit 2 is set, so a case that never fires must still
        // be enabled at the end.
        bool enabledAfter;
    };
    const Case cases[] = {
        {"a press fires", 0, 0, {0, 1}, {"success 0"}, false},
        {"held when enabled fires at once", 0, 1, {1}, {"success 0"}, false},
        {"bit 0: a held press must be let go first", 1, 1, {1, 1, 0, 1}, {"success 0"}, false},
        {"bit 0: held throughout never fires", 1, 1, {1, 1, 1}, {}, true},
        {"bit 1: release fires, press does not", 2, 0, {1, 1}, {}, true},
        {"bit 1: the release", 2, 0, {1, 0}, {"success 0"}, false},
        {"bit 2: stays enabled after firing", 4, 0, {0, 1, 0, 1}, {"success 0", "success 0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginSkill(kHead + "node class=48 key=3,1\nprop int pFlags " + std::to_string(c.flags) + "\n");
        // Set before Enable, since whether the button is already down at that moment decides the
        // held cases.
        Car()->m_iActionButton = c.heldAtEnable ? 200 : 0;
        EXPECT_EQ(Enable(0), 1u);
        for (int pressed : c.presses) {
            Car()->m_iActionButton = pressed ? 200 : 0;
            Frame();
        }
        EXPECT_EQ(EventLog(), c.events);
        EXPECT_EQ(IsLogicNodeEnabled(Node(0)) != 0, c.enabledAfter);
    }
}

// An armed node that never fired logs a failure when disabled, but goes off silently at the
// stunt's end.
TEST_F(SwitchNodeTest, AnActionButtonSwitchedOffBeforeFiringFailsUnlessTheStuntEnded) {
    struct Case {
        const char* name;
        int flags;
        bool byStuntOver;
        Events events;
        bool canReEnable;
    };
    const Case cases[] = {
        {"disabled by the mission", 0, false, {"failure 0"}, false},
        {"ended by the stunt's end", 0, true, {}, false},
        {"bit 3: armed again after a disable", 8, false, {"failure 0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginSkill(kHead + "node class=48 key=3,1\nprop int pFlags " + std::to_string(c.flags) + "\n");
        Enable(0);
        Frame();
        if (c.byStuntOver)
            SendMessage(Node(0), MSG_STUNTOVER);
        else
            Disable(0);
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        EXPECT_EQ(EventLog(), c.events);
        // Comes last because a successful Enable would change the state checked above. Without bit
        // 3, one enable and disable uses the node up.
        EXPECT_EQ(Enable(0) != 0, c.canReEnable);
    }
}

} // namespace
} // namespace kvtest
