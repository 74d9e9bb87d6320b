// The fail-volume and damage-watch nodes on the node bench.
#include <gtest/gtest.h>

#include "MessageTap.h"
#include "NodeBench.h"
#include "Mission/WatchNodes.h"

namespace kvtest {
namespace {

using Events = std::vector<std::string>;

// Runs the fail-volume and damage-watch nodes through short missions written as text. A test
// begins a mission, enables a node by its place in the text, injects a contact or sets the car's
// damage, then steps frames and reads the event log, the end status or the enabled state. Contacts
// and damage only prepare an outcome; the node acts on it in the next frame.
class WatchNodeTest : public NodeBench {
protected:
    // The cast is unchecked: T must be the type behind the node's class number, here
    // CFailVolumeNode for 10 and CDamageWatchNode for 13.
    template <class T>
    static T* NodeObject(int i) {
        return static_cast<T*>(static_cast<_tagHANDLE*>(Node(i))->pClass);
    }
};

TEST_F(WatchNodeTest, AFailVolumeTouchedByThePlayerFailsTheStuntOnItsNextUpdate) {
    const std::string text = kHead + "instance class=3 key=1,1 pos=0,0,0\nbox 2 2 2\n"
                                        "node class=10 key=2,1\nprop ref pTestVolume 0\nprop enum pReason 6\n";
    struct Case {
        const char* what;
        bool disableAfterTouch;
    };
    for (const Case c : {Case{"touched", false}, Case{"touched, then a disable request", true}}) {
        SCOPED_TRACE(c.what);
        // Beginning again gives a fresh node; the one from the previous pass is spent and could
        // not be enabled.
        Begin(text);
        EXPECT_EQ(Enable(0), 1u);
        Contact(Actor(0), nullptr);
        Frame();
        EXPECT_FALSE(mission()->IsComplete()) << "other bodies do nothing";
        EXPECT_EQ(Contact(Actor(0), car), 0u) << "the volume's answer, passed on";
        EXPECT_FALSE(mission()->IsComplete()) << "not inside the contact";
        if (c.disableAfterTouch) {
            // The touch is already decided, so a disable request in between can't rescue the
            // stunt.
            EXPECT_EQ(Disable(0), 0u) << "refused while failing";
        }
        Frame();
        EXPECT_TRUE(mission()->IsComplete());
        EXPECT_EQ(mission()->GetEndStatus(), 6u);
        EXPECT_EQ(EventLog(), Events{"failure 0"});
    }
    // Armed once per mission: disabled untouched, it cannot be enabled again.
    Begin(text);
    EXPECT_EQ(Enable(0), 1u);
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_EQ(Enable(0), 0u);
    Contact(Actor(0), car);
    Frame();
    EXPECT_FALSE(mission()->IsComplete());
}

TEST_F(WatchNodeTest, AFailVolumeWhoseVolumeIsDeletedPassesTheDeletionOnAndNeverFails) {
    Begin(kHead + "instance class=3 key=1,1 pos=0,0,0\nbox 2 2 2\n"
                  "node class=10 key=2,1\nprop ref pTestVolume 0\nprop enum pReason 6\n");
    const HOBJECT volume = Actor(0);
    // The tap goes on before the node is enabled, so that it sits behind the node and records the
    // deletion only if the node passes it on.
    MessageTap tap(volume, {MSG_DESTROY});
    Enable(0);
    GetObjectWorld().pHandles->DeleteObject(volume);
    EXPECT_EQ(tap.Messages(), std::vector<DWORD>{MSG_DESTROY}) << "the volume still hears its deletion";
    EXPECT_EQ(NodeObject<CFailVolumeNode>(0)->m_hTarget, nullptr);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(mission()->IsComplete());
}

TEST_F(WatchNodeTest, ADamageWatchSucceedsAtItsAmountOrFailsOnceWhenDisabledFirst) {
    struct Case {
        const char* what;
        int type;
        float start, reached;
        bool succeeds;
    };
    // The amount is 10 in each case. Type 0 compares the growth: 40 - 30 = 10 succeeds, 39.5 - 30
    // = 9.5 does not. Type 1 compares the total, so 30 is enough with no new damage.
    const Case cases[] = {
        {"type 0 counts from enabling: 30 + 10", 0, 30.0f, 40.0f, true},
        {"type 0 short of the amount", 0, 30.0f, 39.5f, false},
        {"another type takes the total", 1, 30.0f, 30.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(kHead + "node class=13 key=2,1 wire=11:1\nprop enum pType " + std::to_string(c.type) +
              "\nprop float pDamageAmount 10\n"
              "node class=6 key=2,2\nprop float pTimeInterval 100\n");
        // The mission text names no target for the watch, so it is set by hand, before enabling.
        NodeObject<CDamageWatchNode>(0)->m_hTarget = car;
        // The starting damage has to be in place before Enable, which is when type 0 takes its
        // baseline.
        Car()->m_fDamage = c.start;
        EXPECT_EQ(Enable(0), 1u);
        Car()->m_fDamage = c.reached;
        Frame();
        EXPECT_EQ(EventLog(), c.succeeds ? (Events{"success 0", "specific 0 64"}) : Events{});
        EXPECT_EQ(IsLogicNodeEnabled(Node(0)), c.succeeds ? 0 : 1);
        EXPECT_EQ(IsLogicNodeEnabled(Node(1)), c.succeeds ? 1 : 0) << "specific 64 enables the wired node";
    }
    Begin(kHead + "node class=13 key=2,1\nprop enum pType 0\nprop float pDamageAmount 10\n");
    NodeObject<CDamageWatchNode>(0)->m_hTarget = car;
    Enable(0);
    EXPECT_EQ(Disable(0), 1u);
    // The second request is accepted too but must add nothing to the log, which is compared whole
    // below.
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_EQ(Enable(0), 0u) << "never restarted";
    EXPECT_EQ(EventLog(), (Events{"failure 0", "specific 0 65"})) << "once";
}

// Enabled with no target, the watch neither succeeds nor fails, however many of these frames pass.
TEST_F(WatchNodeTest, ADamageWatchWithoutATargetCountsNoDamage) {
    Begin(kHead + "node class=13 key=2,1\nprop enum pType 0\nprop float pDamageAmount 10\n");
    Enable(0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(EventLog().empty());
}

} // namespace
} // namespace kvtest
