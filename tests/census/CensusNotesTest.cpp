// The census's notes of logic nodes on the node bench: a node counts as enabled when its enabling
// takes, whether it stays on (the timer) or acts at once and stays off (the accumulator, the clock
// control), and never for an enabling it refuses; the clock control names its command once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/NodeBench.h"
#include "hw/census.h"

namespace kvtest {
namespace {

class CensusNotesTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        hw::census::Clear();
        hw::census::Enable(true);
    }
    void TearDown() override {
        hw::census::Enable(false);
        hw::census::Clear();
        NodeBench::TearDown();
    }
    // The entries of the kinds this test looks at.
    static std::vector<std::string> NodeNotes() {
        std::vector<std::string> kept;
        for (const std::string& e : hw::census::Entries())
            if (e.rfind("node-enabled ", 0) == 0 || e.rfind("clock-command ", 0) == 0) kept.push_back(e);
        return kept;
    }
};

TEST_F(CensusNotesTest, ANodeCountsAsEnabledOnlyWhenItsEnablingTakes) {
    const struct {
        const char* what;
        std::string node;
        int enables;
        std::vector<std::string> want;
    } cases[] = {
        {"a timer agrees and stays on", "node class=6 key=3,1\nprop float pTimeInterval 100\n", 1,
         {"node-enabled CTimerNode"}},
        {"an accumulator short of its threshold acts and stays off",
         "node class=8 key=3,1\nprop int pActivateThreshold 2\n", 1, {"node-enabled CAccumulatorNode"}},
        {"an accumulator at its threshold refuses", "node class=8 key=3,1\nprop int pActivateThreshold 0\n", 2, {}},
        {"a clock control acts once: its command is named, and the second enabling is refused",
         "node class=43 key=3,1\nprop enum pCommand 5\n", 2, {"clock-command 5", "node-enabled ClockControlNode"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(kHead + c.node);
        hw::census::Clear();
        for (int i = 0; i < c.enables; ++i) Enable(0);
        EXPECT_EQ(NodeNotes(), c.want);
    }
}

} // namespace
} // namespace kvtest
