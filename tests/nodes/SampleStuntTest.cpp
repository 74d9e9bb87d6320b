// The sample disc's stunt (data/missions/London/stunt1.txt): its jump node judges the jump. The
// player's car touching the take-off volume and then the landing volume after the start wins the
// score entry and, a tenth of a second later, completes the stunt with score 100; a landing without
// a take-off, or any touch before the start, does nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "NodeBench.h"

namespace kvtest {
namespace {

std::string SampleStuntText() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/London/stunt1.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SampleStunt : public NodeBench {};

TEST_F(SampleStunt, TakingOffAndLandingAfterTheStartWinsTheStunt) {
    Begin(SampleStuntText());
    const HOBJECT landing = Actor(1), takeOff = Actor(3);
    ASSERT_NE(landing, nullptr);
    ASSERT_NE(takeOff, nullptr);
    Contact(takeOff, car);
    Contact(landing, car);
    EXPECT_TRUE(EventLog().empty()) << "before frame 50 nothing watches the volumes";
    for (int f = 0; f < 50; ++f) Frame();
    // The start node also hands the player's car to the pads (node 5).
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"success 0", "success 5"}));
    EXPECT_FALSE(mission()->IsComplete());
    for (int f = 0; f < 100; ++f) Frame();
    Contact(landing, car);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"success 0", "success 5"})) << "a landing without a take-off is no jump";
    Contact(takeOff, car);
    Contact(takeOff, car);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"success 0", "success 5"})) << "the take-off alone is not the jump";
    Frame();
    Contact(landing, car);
    // The jump's success, then its specific output (which no wire follows); the score node only
    // reports to the bar.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"success 0", "success 5", "success 1", "specific 1 64"}));
    int frames = 0;
    while (!mission()->IsComplete() && frames < 50) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 6) << "the timer of 0.1 s fires on its 6th update";
    // The timer's success completes the stunt while the timer is still marked enabled; the end
    // switches it off without a word, so the complete node (4) is the last to report.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"success 0", "success 5", "success 1", "specific 1 64", "success 3",
                                                    "success 4"}));
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_EQ(EventLog().back(), "success 4") << "and nothing reports after it";
    EXPECT_TRUE(mission()->IsSuccess());
    EXPECT_EQ(gs_dwPendingGameState, CMission::STATE_SCORING);
    EXPECT_EQ(gs_dwStateParam, 100u) << "the won entry counts in full";
}

} // namespace
} // namespace kvtest
