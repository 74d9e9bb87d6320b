// Wires that lead an always-reporting node's output back to itself, directly or round a loop of
// relays: the node reports once per request and the request ends, instead of recursing until the
// stack runs out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/NodeBench.h"

namespace {

using kvtest::EventLog;
using kvtest::kHead;
using Events = std::vector<std::string>;

class WireLoopTest : public kvtest::NodeBench {};

TEST_F(WireLoopTest, AnOutputWiredBackToItsNodeIsReportedOnce) {
    struct Case {
        const char* what;
        std::string nodes;
        Events events;
    };
    const Case cases[] = {
        {"a broadcast relaying to itself", "node class=17 key=1,1 wire=11:0 wire=11:1\nnode class=8 key=1,2\nprop int pActivateThreshold 5\n",
         {"specific 0 64"}},
        {"two broadcasts relaying to each other", "node class=17 key=1,1 wire=11:1\nnode class=17 key=1,2 wire=11:0\n",
         {"specific 0 64", "specific 1 64"}},
        {"a complete node enabling itself", "node class=9 key=1,1 wire=1:0\n", {"success 0"}},
        {"a complete node enabled back through a broadcast", "node class=9 key=1,1 wire=1:1\nnode class=17 key=1,2 wire=11:0\n",
         {"success 0", "specific 1 64"}},
        {"a pad control enabling itself", "node class=36 key=1,1 wire=1:0\nprop enum pMessage 1\nprop streamref pInputStream 0\n",
         {"success 0"}},
        {"a path control enabling itself", "node class=26 key=1,1 wire=1:0\nprop enum pMessage 1\n", {"success 0"}},
    };
    for (const Case& c : cases) {
        Begin(kHead + "stream type=0 key=1,1\n" + c.nodes);
        Enable(0);
        EXPECT_EQ(EventLog(), c.events) << c.what;
    }
}

TEST_F(WireLoopTest, ABroadcastRelaysAgainOnceItsRequestHasEnded) {
    // The guard only covers a request coming back round: a later request is relayed as before.
    Begin(kHead + "node class=17 key=1,1 wire=11:0 wire=11:1\nnode class=8 key=1,2\nprop int pActivateThreshold 2\n");
    Enable(0);
    Enable(0);
    EXPECT_EQ(EventLog(), (Events{"specific 0 64", "specific 0 64", "success 1"}));
    Disable(0);
    EXPECT_EQ(EventLog(), (Events{"specific 0 64", "specific 0 64", "success 1", "specific 0 65"}));
}

} // namespace
