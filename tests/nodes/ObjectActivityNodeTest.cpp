// The object-activity node on the node bench: which message each activity sends, to whom and in
// what order (its target actor, then the actors its creation data lists), and how often.
#include <gtest/gtest.h>

#include "NodeBench.h"
#include "Mission/ObjectActivityNode.h"

namespace kvtest {
namespace {

// Hears, in one log for all the actors it is put in front of, which actor got which message.
class OrderTap : public CCmdTarget {
public:
    struct Heard {
        int actor;
        DWORD dwMessage, dwParam;
        bool operator==(const Heard&) const = default;
    };
    OrderTap(HOBJECT hActor, int actor, std::vector<Heard>& log) : m_hActor(hActor), m_iActor(actor), m_Log(log) {
        LinkObject(m_hActor, this);
    }
    ~OrderTap() override { UnlinkObject(m_hActor, this); }
    DWORD MessageHandler(_tagMESSAGE* m) override {
        if (m->hTarget == m_hActor && m->dwMessageID != MSG_UPDATE && m->dwMessageID != 21 && m->dwMessageID != 20)
            m_Log.push_back({m_iActor, m->dwMessageID, m->dwParam});
        return DeferMessage(m);
    }

private:
    HOBJECT m_hActor;
    int m_iActor;
    std::vector<Heard>& m_Log;
};

class ObjectActivityNodeTest : public NodeBench {};

TEST_F(ObjectActivityNodeTest, EachActivitySendsItsMessageToTheTargetThenTheListedActors) {
    using H = OrderTap::Heard;
    struct Case {
        const char* name;
        int activity, flags;
        std::vector<uint8_t> creation; // {n, n actor indexes}
        std::vector<H> first;          // heard on the first enable
        bool again;                    // heard again on a second enable
    };
    const std::vector<uint8_t> list21 = {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    const Case cases[] = {
        {"start an animated car", 8, 0, list21, {{0, 802, 0}, {2, 802, 0}, {1, 802, 0}}, false},
        {"stop it", 9, 0, list21, {{0, 803, 0}, {2, 803, 0}, {1, 803, 0}}, false},
        {"siren on, repeatable", 13, 1, list21, {{0, 807, 1}, {2, 807, 1}, {1, 807, 1}}, true},
        {"driver hidden", 17, 0, {}, {{0, 809, 0}}, false},
        {"wake", 12, 0, {}, {{0, 386, 0}}, false},
        {"a list longer than its data is cut", 3, 0, {5, 0, 0, 0, 2, 0, 0, 0}, {{0, 131, 0}, {2, 131, 0}}, false},
        {"an unknown activity sends nothing", 99, 0, list21, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mps::Mission m = mps::ParseText(
            "settings type=1 level=1 timelimit=0\n"
            "instance class=13 key=1,1\ninstance class=13 key=1,2\ninstance class=13 key=1,3\n"
            "node class=16 key=256,1\nprop enum pActivity " + std::to_string(c.activity) +
            "\nprop int pFlags " + std::to_string(c.flags) + "\nprop ref pTargetActor 0\n");
        m.nodes[0].creation = c.creation;
        Begin(m);
        std::vector<H> log;
        OrderTap t0(Actor(0), 0, log), t1(Actor(1), 1, log), t2(Actor(2), 2, log);
        EXPECT_EQ(Enable(0), 0u) << "the node does not stay enabled";
        EXPECT_EQ(log, c.first);
        EXPECT_EQ(EventLog(), std::vector<std::string>{"success 0"});
        log.clear();
        EventLog().clear();
        Enable(0);
        EXPECT_EQ(log, c.again ? c.first : std::vector<H>{});
        EXPECT_EQ(EventLog().size(), c.again ? 1u : 0u);
    }
}

} // namespace
} // namespace kvtest
