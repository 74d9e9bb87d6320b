// The time bonuses of a long race on the node bench, lap by lap: two gates and the lap line, each
// with its own starting bonus and four per-lap reductions, driven through five and six laps. The
// expected bonuses come from the closed form of the schedule (T less the reductions of the laps
// run so far, the fifth lap's reduction being the last), not from the node's own step-by-step
// bookkeeping, and the reductions are distinct powers of two so that a skipped or doubled step
// shows in the sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "NodeBench.h"
#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaGames.h"
#include "Mission/RaceTrackNodes.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"

namespace kvtest {
namespace {

// "pTimeBonus" T and the reductions R2..R5.
struct LapSchedule {
    float start;
    std::array<float, 4> reduction;

    std::string Props() const {
        std::string s = "prop float pTimeBonus " + std::to_string(start) + "\n";
        for (int i = 0; i < 4; ++i)
            s += "prop float pLap" + std::to_string(i + 2) + "Reduction " + std::to_string(reduction[i]) + "\n";
        return s;
    }
    // T - R2 - ... - Rk: the bonus after the reductions of laps 2..k (none for k = 1; R5 is the last).
    float After(int k) const {
        float bonus = start;
        for (int lap = 2; lap <= std::min(k, 5); ++lap) bonus -= reduction[lap - 2];
        return std::max(bonus, 0.0f);
    }
    // A gate pays T on lap 1, T - R2 on lap 2, ... and T - R2 - R3 - R4 - R5 from lap 5 on.
    float GatePays(int lap) const { return After(lap); }
    // The line pays T - R2 at the end of lap 1, T - R2 - R3 at the end of lap 2, ... and nothing
    // at the end of the last lap.
    float LinePays(int lap, int laps) const { return lap == laps ? 0.0f : After(lap + 1); }
};

const LapSchedule kLineSchedule{90.0f, {16.0f, 8.0f, 4.0f, 2.0f}};
const LapSchedule kGateASchedule{60.0f, {1.0f, 2.0f, 4.0f, 8.0f}};
const LapSchedule kGateBSchedule{40.0f, {0.5f, 3.0f, 6.0f, 12.0f}};

// Actor 0: the lap line; 1 and 2: the two gates. Node 0: the line; 1 and 2: the gates.
std::string LongRace(int laps) {
    return "settings type=2 subtype=3 level=1 timelimit=0\n"
           "instance class=23 key=1,1 pos=0,0,0\nbox 8 4 1\n"
           "instance class=23 key=1,2 pos=0,0,50\nbox 8 4 1\n"
           "instance class=23 key=1,3 pos=50,0,50\nbox 8 4 1\n"
           "node class=41 key=2,1\nprop ref pLapVolume 0\nprop int pLapCount " +
           std::to_string(laps) + "\nprop int pGateCount 2\n" + kLineSchedule.Props() +
           "node class=42 key=2,2\nprop ref pGateVolume 1\nprop int pGateFlags 1\n" + kGateASchedule.Props() +
           "node class=42 key=2,3\nprop ref pGateVolume 2\nprop int pGateFlags 1\n" + kGateBSchedule.Props();
}

class RaceTrackLapScheduleTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        ASSERT_TRUE(g_pSystem->CreatePhysicsEngine(16, 8, false));
        m_SavedOptions = userOptions;
        userOptions.m_bCheckpointsOn = 1;
        agGetArenaGames() = CArenaGames();
    }
    void TearDown() override {
        userOptions = m_SavedOptions;
        NodeBench::TearDown();
        g_pSystem->DestroyPhysicsEngine();
    }
    static s32 CountdownFrames() { return mission()->GetCountdown()->GetTimeLeft(); }
    static s32 ToFrames(float seconds) { return static_cast<s32>(seconds * 50.0f); }

    // Arms the node, lets the player's car through its volume and answers the time it added.
    s32 Pass(int node, HOBJECT volume) {
        EXPECT_EQ(Enable(node), 1u);
        const s32 before = CountdownFrames();
        Contact(volume, car);
        return CountdownFrames() - before;
    }

    FE_USER_OPTIONS m_SavedOptions{};
};

TEST_F(RaceTrackLapScheduleTest, EachGateAndTheLineShrinkTheirOwnBonusLapByLapUntilTheFifth) {
    for (int laps : {5, 6}) {
        SCOPED_TRACE(std::to_string(laps) + " laps");
        agGetArenaGames() = CArenaGames();
        Begin(LongRace(laps));
        EXPECT_EQ(CountdownFrames(), ToFrames(kLineSchedule.start)) << "the line starts the countdown at T";
        const HOBJECT line = Actor(0), gateA = Actor(1), gateB = Actor(2);
        for (int lap = 1; lap <= laps; ++lap) {
            SCOPED_TRACE("lap " + std::to_string(lap));
            ASSERT_EQ(agGetArenaGames().getCurrentRaceLap(), static_cast<u32>(lap));
            EventLog().clear();
            EXPECT_EQ(Pass(1, gateA), ToFrames(kGateASchedule.GatePays(lap))) << "the first gate";
            EXPECT_EQ(Pass(2, gateB), ToFrames(kGateBSchedule.GatePays(lap))) << "the second gate";
            EXPECT_EQ(Pass(0, line), ToFrames(kLineSchedule.LinePays(lap, laps))) << "the lap line";
            const std::string lineOutput = lap < laps ? "success 0" : "failure 0";
            EXPECT_EQ(EventLog(), (std::vector<std::string>{"success 1", "success 2", lineOutput}));
        }
        EXPECT_TRUE(mission()->GetCountdown()->IsPaused()) << "the race's end stops the clock";
        EXPECT_EQ(agGetArenaGames().getCurrentRaceLap(), static_cast<u32>(laps + 1));
    }
}

} // namespace
} // namespace kvtest
