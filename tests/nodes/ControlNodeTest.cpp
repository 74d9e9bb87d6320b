// The text, render-zone and input-stream control nodes on the node bench.
#include <gtest/gtest.h>

#include "NodeBench.h"
#include "Mission/ControlNodes.h"
#include "System/Serialise.h"

namespace kvtest {
namespace {

using Events = std::vector<std::string>;

class ControlNodeTest : public NodeBench {};

// Two seconds at 50 updates a second make 100 updates, and the text is expected on one more than
// that. The loop runs 150 updates, 49 past the last showing, so a text that failed to switch
// itself off would push the count above 101.
TEST_F(ControlNodeTest, ATextOfTwoSecondsShowsOn101UpdatesThenSwitchesItselfOff) {
    Begin(kHead + "node class=4 key=2,1\nprop int pTimer 2\n");
    // The string reference is set directly: its stored form is the property reader's business.
    static_cast<CTextBoxNode*>(static_cast<_tagHANDLE*>(Node(0))->pClass)->m_iString = 7;
    EXPECT_EQ(Enable(0), 1u);
    int shown = 0;
    for (int f = 0; f < 150; ++f) {
        Frame();
        if (mission()->GetQueuedStringCount() == 1) {
            EXPECT_EQ(mission()->GetQueuedString(0).iString, 7);
            ++shown;
        }
    }
    EXPECT_EQ(shown, 101);
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
    EXPECT_TRUE(EventLog().empty()) << "no output";
}

TEST_F(ControlNodeTest, ARenderZoneAddsAndRemovesZonesAndStaysIdle) {
    Begin(kHead + "node class=27 key=2,1\nprop int pAddZones 5\nprop int pRemoveZones 1\n");
    CLevel& level = g_pSystem->m_GameWorld;
    // The properties are bit masks. Taking bit 0 (1) out of 0x3 leaves 0x2, and putting in bits 0
    // and 2 (5) gives 0x7. The other order would end at 0x6, so the result also fixes that zones
    // are removed before they are added.
    level.SetVisibleZones(0x3);
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(level.GetVisibleZones(), 0x7u);
    EXPECT_TRUE(EventLog().empty());
}

TEST_F(ControlNodeTest, AStreamCommandIsSentOnceAndSuccessReportedOnEveryEnable) {
    // Stream 5 does not exist: the command is skipped, success is still reported.
    Begin(kHead + "node class=36 key=2,1\nprop enum pMessage 1\nprop stream pInputStream 5\n");
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(EventLog(), (Events{"success 0", "success 0"}));
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
}

TEST_F(ControlNodeTest, TheStreamControlsStoreTheirActivationThePadOneWithoutTheBase) {
    Begin(kHead + "node class=26 key=2,1\nnode class=36 key=2,2\nnode class=4 key=2,3\nnode class=9 key=2,4\n");
    // Node 3 measures the base record, so the sizes below are relative to it and hold if that
    // record grows. Nodes 0 and 2 add 4 bytes to it, while node 1 writes its 4 bytes alone.
    CountingSerialiser base;
    EXPECT_EQ(SendMessage(Node(3), MSG_SERIALISE, &base), 0u) << "a node that keeps nothing answers the base's 0";
    for (auto [node, bytes] : {std::pair{0, base.bytes + 4}, std::pair{1, 4u}, std::pair{2, base.bytes + 4}}) {
        SCOPED_TRACE(node);
        CountingSerialiser s;
        EXPECT_EQ(SendMessage(Node(node), MSG_SERIALISE, &s), 1u);
        EXPECT_EQ(s.bytes, bytes);
    }
}

} // namespace
} // namespace kvtest
