// The hard-coded node on the node bench (the player is a FakeCar, so the behaviours that call the
// car object directly find none): the spend rule, nitro and its one-at-a-time hold, the handling
// and ejection messages, the distance setters and their defaults, the debug timer, the facing
// cosine, the tests without a car, and the snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "HardCodedNodeText.h"
#include "MessageTap.h"
#include "NodeBench.h"
#include "Level/LodTree.h"
#include "Mission/HardCodedNode.h"
#include "Renderer/FrontEnd.h"
#include "System/MemoryStream.h"
#include "System/Serialise.h"

namespace kvtest {
namespace {

using Events = std::vector<std::string>;

// Runs hard-coded nodes built from mission text against the bench's fake car, which records the
// power scales and messages it is given. A test writes its nodes with Hcn, and the order of those
// calls gives the index used by Enable, Disable and Hc. Reports are read from EventLog, which the
// tests compare as a whole, so an extra or repeated report fails too.
class HardCodedNodeTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        // The flag is static and shared by the nodes, so one left set by an earlier test would
        // make the next nitro's Enable answer 0.
        CHardCodedNode::s_bNitroActive = 0;
    }
    // The cast from pClass is unchecked, so index i must be that of a class 39 node.
    static CHardCodedNode* Hc(int i) {
        return static_cast<CHardCodedNode*>(static_cast<_tagHANDLE*>(NodeBench::Node(i))->pClass);
    }
};

// Node 0 has no flags and stays spent after its run; node 1 has flag 2 and may run again. Both
// compete for the one static hold.
TEST_F(HardCodedNodeTest, NitroRunsOneHundredAndFiftyUpdatesAtDoublePowerThenReportsOnce) {
    Begin(kHead + Hcn(2) + Hcn(2, 2));
    EXPECT_EQ(Enable(0), 1u);
    EXPECT_EQ(Car()->m_PowerScales, std::vector<float>{2.0f});
    EXPECT_EQ(Enable(1), 0u) << "one nitro at a time";
    int updates = 0;
    // The cap of 400 turns a node that fails to end into a wrong count instead of an endless loop.
    while (IsLogicNodeEnabled(NodeBench::Node(0)) && updates < 400) {
        Frame();
        ++updates;
    }
    // The count starts at 150 and drops by one an update; the update after the last of those ends
    // the node, hence 151.
    EXPECT_EQ(updates, 151) << "150 count-down updates, then the node disables itself";
    // The list has no third entry, so the refused Enable of node 1 did not touch the power.
    EXPECT_EQ(Car()->m_PowerScales, (std::vector<float>{2.0f, 1.0f}));
    EXPECT_EQ(EventLog(), Events{"success 0"});
    EXPECT_FALSE(CHardCodedNode::s_bNitroActive);
    EXPECT_EQ(Enable(0), 0u) << "spent: never again in this mission";
    EXPECT_EQ(Enable(1), 1u) << "the hold is free for the next";
    // Disabling gives the hold back as well; without that the Enable below would be refused.
    EXPECT_EQ(Disable(1), 1u);
    EXPECT_EQ(Enable(1), 1u) << "flag 2 makes a node enabled again";
}

TEST_F(HardCodedNodeTest, NitroOnItsOwnValuesOrWhileTheButtonIsHeld) {
    // Flag 1 makes node 0 take its power and time from its own properties; flag 4 ties node 1 to
    // the action button instead of a count.
    Begin(kHead + Hcn(2, 1, "prop float pFloat 1.5\nprop float pTime 0.1\n") + Hcn(2, 4));
    Enable(0);
    // 0.1 s at 50 updates a second is 5, so the node is off after 5 + 1 = 6 frames.
    EXPECT_EQ(Hc(0)->m_iCountdown, 5);
    EXPECT_EQ(Car()->m_PowerScales, std::vector<float>{1.5f});
    for (int f = 0; f < 6; ++f) Frame();
    EXPECT_FALSE(IsLogicNodeEnabled(NodeBench::Node(0)));

    // The button goes down before the node is enabled, since the first update that finds it up
    // ends the nitro.
    Car()->m_iActionButton = 80;
    EXPECT_EQ(Enable(1), 1u);
    // 300 frames is twice the ordinary count of 150, so a time limit still in force would show.
    for (int f = 0; f < 300; ++f) Frame();
    EXPECT_TRUE(IsLogicNodeEnabled(NodeBench::Node(1))) << "held: no time limit";
    Car()->m_iActionButton = 0;
    Frame();
    EXPECT_FALSE(IsLogicNodeEnabled(NodeBench::Node(1))) << "ends on the first update with the button up";
    EXPECT_EQ(Car()->m_PowerScales.back(), 1.0f);
}

TEST_F(HardCodedNodeTest, TheStuntsEndAndTheNodesDeletionGiveThePowerBack) {
    Begin(kHead + Hcn(2));
    Enable(0);
    SendMessage(NodeBench::Node(0), MSG_STUNTOVER);
    EXPECT_FALSE(IsLogicNodeEnabled(NodeBench::Node(0)));
    EXPECT_EQ(Car()->m_PowerScales.back(), 1.0f);
    // A new mission is begun because the first node 0 is already spent.
    Begin(kHead + Hcn(2));
    Enable(0);
    // Without this check the one after Unload would also pass if the nitro had not started at all.
    ASSERT_TRUE(CHardCodedNode::s_bNitroActive);
    mission()->Unload();
    EXPECT_FALSE(CHardCodedNode::s_bNitroActive) << "a mission's end frees the hold";
}

// Types 8 and 10 send one message both ways, with 1 on enabling and 0 on disabling. Types 13 and
// 14 send pInt, here 7, once on enabling; their 0 in the onDisable column means that no message is
// expected.
TEST_F(HardCodedNodeTest, MessageTypesSendTheirMessagesToThePlayersCar) {
    const struct {
        int type;
        DWORD onEnable, onDisable;
        DWORD answer;
        DWORD param;
    } cases[] = {
        {8, 801, 801, 1, 1}, {10, 804, 804, 1, 1}, {13, 806, 0, 0, 7}, {14, 808, 0, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Begin(kHead + Hcn(c.type, 0, "prop int pInt 7\nprop vector pVector 1,2,3\n"));
        // The tap listens for all four ids in each case, so a message belonging to another type
        // would be heard and spoil the comparison.
        MessageTap tap(car, {801, 804, 806, 808});
        EXPECT_EQ(Enable(0), c.answer);
        Disable(0);
        std::vector<MessageTap::Heard> expected{{c.onEnable, c.param}};
        if (c.onDisable) expected.push_back({c.onDisable, 0});
        EXPECT_EQ(tap.heard, expected);
        EXPECT_TRUE(EventLog().empty()) << "these report nothing";
    }
}

TEST_F(HardCodedNodeTest, DistanceSettersUseTheirValueOrTheDefaults) {
    const struct {
        int type;
        float value;
        float* target;
        float expected;
    } cases[] = {
        // Each setter at its value, at 0 (the edge: the default) and below it.
        {7, 900.0f, &drawDistance_g, 900.0f},         {7, 0.0f, &drawDistance_g, 6500.0f},
        {7, -1.0f, &drawDistance_g, 6500.0f},
        {16, 120.0f, &shadowDrawDistance_g, 120.0f},  {16, -1.0f, &shadowDrawDistance_g, 6500.0f},
        {16, 0.0f, &shadowDrawDistance_g, 6500.0f},
        {17, 40.0f, &pedDrawDistance_g, 40.0f},       {17, 0.0f, &pedDrawDistance_g, 80.0f},
        {17, -1.0f, &pedDrawDistance_g, 80.0f},
        {15, 2.5f, &measureScale_g, 2.5f},            {15, 0.0f, &measureScale_g, 1.0f},
        {15, -1.0f, &measureScale_g, 1.0f},
    };
    // The setters write globals that outlast the mission, so the values are kept here and put back
    // at the end of the test.
    const float saved[] = {drawDistance_g, shadowDrawDistance_g, pedDrawDistance_g, measureScale_g};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.value));
        Begin(kHead + Hcn(c.type, 0, "prop float pFloat " + std::to_string(c.value) + "\n"));
        *c.target = 12345.0f;
        // The target holds 12345 at this point, a value no case expects, so a setter that writes
        // nothing is caught.
        EXPECT_EQ(Enable(0), 0u);
        EXPECT_EQ(*c.target, c.expected);
        EXPECT_EQ(EventLog(), Events{"success 0"});
    }
    // A nearer draw distance pulls the shadows and pedestrians in with it.
    Begin(kHead + Hcn(7, 0, "prop float pFloat 300\n"));
    // Both start above the new distance of 300; a value already below it, such as the pedestrian
    // default of 80, could not show the pull.
    shadowDrawDistance_g = pedDrawDistance_g = 7000.0f;
    Enable(0);
    EXPECT_EQ(shadowDrawDistance_g, 300.0f);
    EXPECT_EQ(pedDrawDistance_g, 300.0f);
    drawDistance_g = saved[0], shadowDrawDistance_g = saved[1], pedDrawDistance_g = saved[2], measureScale_g = saved[3];
}

TEST_F(HardCodedNodeTest, TheDebugTimerTogglesOnEachPressOfTheActionButton) {
    Begin(kHead + Hcn(6));
    EXPECT_EQ(Enable(0), 1u);
    CTimer* timer = mission()->GetTimer();
    timer->Stop();
    // The node acts on the change from up to down. The first 60 starts the timer, the second is
    // the same press still held, 0 releases it, and 40 is a new press that stops it.
    const int presses[] = {0, 60, 60, 0, 40, 0};
    std::vector<bool> running;
    for (int p : presses) {
        Car()->m_iActionButton = p;
        Frame();
        running.push_back(Hc(0)->m_bDebugTimerRunning != 0);
    }
    EXPECT_EQ(running, (std::vector<bool>{false, true, true, true, false, false}));
    EXPECT_TRUE(timer->IsPaused());
}

TEST_F(HardCodedNodeTest, TheFacingCosineFollowsTheLimitAngle) {
    const struct {
        float degrees, cosine;
    } cases[] = {{0.0f, 1.0f}, {60.0f, 0.5f}, {90.0f, 0.0f}, {180.0f, -1.0f}, {-60.0f, 0.5f}, {420.0f, 0.5f}, {135.0f, -0.70711f}};
    for (const auto& c : cases) EXPECT_NEAR(CHardCodedNode::FacingCosine(c.degrees), c.cosine, 2e-4f) << c.degrees;
}

TEST_F(HardCodedNodeTest, WithoutACarObjectTheTestsFailAndTheCannonStillReports) {
    // By index these are the facing test, the watching upside-down test, the cannon, an ignore
    // type and the impulse. The ignore type reports nothing, and the watching test has nothing to
    // report until it is disabled.
    Begin(kHead + "instance class=3 key=1,1 pos=0,0,5\n" + Hcn(9, 0, "prop ref pActorRef 0\n") + Hcn(11, 8) + Hcn(1) + Hcn(12) + Hcn(5));
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(Enable(1), 1u) << "flag 8 keeps watching";
    EXPECT_EQ(Enable(2), 0u);
    EXPECT_EQ(Enable(3), 1u);
    EXPECT_EQ(Enable(4), 0u);
    EXPECT_EQ(EventLog(), (Events{"failure 0", "success 2", "success 4"}));
    EventLog().clear();
    Disable(1);
    EXPECT_EQ(EventLog(), Events{"failure 1"}) << "never upside down: failure at disabling";

    // Not after the stunt is over.
    Begin(kHead + Hcn(11, 8));
    Enable(0);
    // The end of the stunt must come before the disabling, which on its own would report the
    // failure seen above.
    SendMessage(NodeBench::Node(0), MSG_STUNTOVER);
    Disable(0);
    EXPECT_TRUE(EventLog().empty());
}

TEST_F(HardCodedNodeTest, TheSnapshotHoldsSevenWordsAfterTheBaseRecord) {
    // Node 1 is of another type and stays disabled; its record is written only for comparing
    // sizes.
    Begin(kHead + Hcn(2) + Hcn(3));
    Enable(0);
    Frame();
    Frame();
    u8 base[256] = {}, bytes[256] = {};
    CMemoryStream baseStream, stream;
    baseStream.Open(base, sizeof base);
    stream.Open(bytes, sizeof bytes);
    {
        SerialiseOut baseOut(&baseStream), out(&stream);
        SendMessage(NodeBench::Node(1), MSG_SERIALISE, &baseOut);
        EXPECT_EQ(SendMessage(NodeBench::Node(0), MSG_SERIALISE, &out), 1u);
    }
    EXPECT_EQ(stream.GetPosition() - baseStream.GetPosition(), 0u) << "the same size as any hard-coded node";
    const unsigned uOwn = stream.GetPosition();
    ASSERT_GE(uOwn, 28u);
    s32 words[7];
    // The seven words are the last 28 bytes of the record. They are copied out because that offset
    // need not be aligned for an s32.
    std::memcpy(words, bytes + uOwn - 28, sizeof words);
    EXPECT_EQ(words[0], 1) << "enabled";
    EXPECT_EQ(words[1], 1) << "spent";
    EXPECT_EQ(words[4], 148) << "the count-down after two updates";
    // Spoiling the live count first means that the 148 checked below can come only from the
    // stream.
    Hc(0)->m_iCountdown = 0;
    stream.MoveTo(0);
    SerialiseIn in(&stream);
    SendMessage(NodeBench::Node(0), MSG_SERIALISE, &in);
    EXPECT_EQ(Hc(0)->m_iCountdown, 148);
}

} // namespace
} // namespace kvtest
