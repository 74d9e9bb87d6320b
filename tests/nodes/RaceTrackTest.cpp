// The race track on the node bench: the lap line's set-up, the bonus schedule of gates and laps
// over a three-lap race, markers and the 3D countdown, gates that do not count, the deferred
// set-up, the time-out with and without the checkpoints option, and the special volume that
// gates may stand on.
#include <gtest/gtest.h>

#include <string>

#include "MessageTap.h"
#include "NodeBench.h"
#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaGames.h"
#include "Mission/ObjectApi.h"
#include "Mission/RaceTrackNodes.h"
#include "Mission/SpecialVolume.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"

namespace kvtest {
namespace {

using Events = std::vector<std::string>;
const std::string kRaceHead = "settings type=2 subtype=3 level=1 timelimit=0\n";

// Actors 0 and 1: the lap line and a gate (special volumes); 2 and 3: the gate's markers.
std::string Course(const std::string& lapProps, const std::string& gateProps, bool markers = true) {
    // Node 0 watches the line and node 1 the gate. The property strings go directly behind their
    // own node, so lapProps must come before the "node class=42" line and gateProps must end the
    // text. The two markers have their midpoint at (0, 1, 50).
    return kRaceHead + "instance class=23 key=1,1 pos=0,0,0\nbox 8 4 1\nprop enum pType 7\n" +
           "instance class=23 key=1,2 pos=0,0,50\nbox 8 4 1\n" + "instance class=3 key=1,3 pos=-4,0,50\n" +
           "instance class=3 key=1,4 pos=4,2,50\n" + "node class=41 key=2,1\nprop ref pLapVolume 0\n" + lapProps +
           "node class=42 key=2,2\nprop ref pGateVolume 1\n" +
           (markers ? "prop ref pCheckpoint1 2\nprop ref pCheckpoint2 3\n" : "") + gateProps;
}

// Less each reduction in turn, the bonus runs 30, 25, 21, 18, 16 seconds; a three-lap race gets
// only as far as 21.
const std::string kSchedule = "prop float pTimeBonus 30\nprop float pLap2Reduction 5\nprop float pLap3Reduction 4\n"
                              "prop float pLap4Reduction 3\nprop float pLap5Reduction 2\n";

class RaceTrackTest : public NodeBench {
protected:
    // The physics engine is created before any test calls Begin, and the arena record is replaced
    // because it is global and would carry its counts over from the test before.
    void SetUp() override {
        NodeBench::SetUp();
        ASSERT_TRUE(g_pSystem->CreatePhysicsEngine(16, 8, false));
        m_Options = userOptions;
        userOptions.m_bCheckpointsOn = 1;
        agGetArenaGames() = CArenaGames();
    }
    // The options are global too, so the saved copy goes back. The bench is taken down while the
    // physics engine still exists, the reverse of the order in SetUp.
    void TearDown() override {
        userOptions = m_Options;
        NodeBench::TearDown();
        g_pSystem->DestroyPhysicsEngine();
    }
    static CCountdown* Countdown() { return mission()->GetCountdown(); }
    // The time left is counted in frames, 50 to the second, which is why the tests multiply
    // seconds by 50.
    static s32 Frames() { return Countdown()->GetTimeLeft(); }
    // The cast is unchecked: T has to be the class of node i in Course, CRaceTrackLap for 0 and
    // CRaceTrackGate for 1.
    template <class T>
    static T* NodeObject(int i) {
        return static_cast<T*>(static_cast<_tagHANDLE*>(Node(i))->pClass);
    }

    FE_USER_OPTIONS m_Options{};
};

TEST_F(RaceTrackTest, TheLapLineSetsTheRaceUpOnAPausedCountdown) {
    Begin(Course("prop int pLapCount 3\nprop int pGateCount 1\n" + kSchedule, "prop int pGateFlags 1\n"));
    EXPECT_EQ(Frames(), 1500) << "30 seconds";
    EXPECT_TRUE(Countdown()->IsActive());
    EXPECT_TRUE(Countdown()->IsPaused());
    EXPECT_TRUE(Countdown()->m_bVisible);
    const CArenaGames& arena = agGetArenaGames();
    EXPECT_EQ(arena.m_raceTrack.totalLaps, 3u);
    EXPECT_EQ(arena.m_raceTrack.totalGatesInLap, 1u);
    // The line counts as a gate in the race total: 3 laps of 1 gate and 1 line make 6, while the
    // total per lap leaves the line out.
    EXPECT_EQ(arena.m_raceTrack.totalGatesInRace, 6u);
    EXPECT_EQ(arena.m_raceTrack.currentLap, 1u);
    // The line's bonus is reduced already at set-up, 30 - 5, since T itself has gone into the
    // countdown. A gate still pays its full T on the first pass.
    EXPECT_EQ(NodeObject<CRaceTrackLap>(0)->m_fTimeBonus, 25.0f) << "the first lap pays T - R2";
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));

    // A first reduction larger than the starting time is not clamped.
    Begin(Course("prop int pLapCount 2\nprop float pTimeBonus 4\nprop float pLap2Reduction 6\n", ""));
    // 4 - 6 stays at -2 here, unlike a gate's bonus, which stops at 0 when a pass reduces it.
    EXPECT_EQ(NodeObject<CRaceTrackLap>(0)->m_fTimeBonus, -2.0f);
}

TEST_F(RaceTrackTest, GatesAndTheLapLinePayTheirScheduleAndTheLastLapEndsTheRace) {
    Begin(Course("prop int pLapCount 3\nprop int pGateCount 1\n" + kSchedule, "prop int pGateFlags 1\n" + kSchedule));
    const HOBJECT line = Actor(0), gate = Actor(1);
    const struct {
        HOBJECT volume;
        int node;
        float pays;
        const char* event;
    } passes[] = {
        {gate, 1, 30.0f, "success 1"}, {line, 0, 25.0f, "success 0"}, // lap 1: T, T - R2
        {gate, 1, 25.0f, "success 1"}, {line, 0, 21.0f, "success 0"}, // lap 2: T - R2, T - R2 - R3
        {gate, 1, 21.0f, "success 1"}, {line, 0, 0.0f, "failure 0"},  // lap 3: the last pays nothing
    };
    int lap = 1;
    for (const auto& p : passes) {
        SCOPED_TRACE(std::string(p.event) + " on lap " + std::to_string(lap));
        // A pass disables its node, so every row has to arm its node again before the car's
        // contact can count.
        ASSERT_EQ(Enable(p.node), 1u);
        EventLog().clear();
        // The countdown is paused and no frame is run, so the difference from this value is the
        // bonus alone.
        const s32 before = Frames();
        Contact(p.volume, car);
        EXPECT_EQ(Frames() - before, static_cast<s32>(p.pays * 50.0f));
        EXPECT_EQ(EventLog(), Events{p.event});
        EXPECT_FALSE(IsLogicNodeEnabled(Node(p.node))) << "each pass disables its node";
        Contact(p.volume, car);
        EXPECT_EQ(Frames() - before, static_cast<s32>(p.pays * 50.0f)) << "a disabled node hears nothing";
        if (p.node == 0) ++lap;
    }
    EXPECT_TRUE(Countdown()->IsPaused()) << "the race's end stops the clock";
    // Three gate passes and three line passes, the unpaid last one included.
    EXPECT_EQ(agGetArenaGames().m_raceTrack.currentGate, 6u);
    // The display adds up whole seconds over the race, 122 in all; the last line pass contributes
    // nothing.
    EXPECT_EQ(agGetArenaGames().m_display.bonusTimeAmount, 30 + 25 + 25 + 21 + 21);
}

TEST_F(RaceTrackTest, OnlyThePlayersContactPassesAndEveryContactReachesTheVolume) {
    Begin(Course("prop int pLapCount 2\n" + kSchedule, "prop int pGateFlags 1\n" + kSchedule));
    // The tap listens at the volume, not at the node, so it hears both contacts although only the
    // car's produces an event.
    MessageTap tap(Actor(1), {MSG_CONTACT});
    ASSERT_EQ(Enable(1), 1u);
    EXPECT_EQ(Contact(Actor(1), Actor(2)), 0u) << "bodies pass through";
    EXPECT_TRUE(EventLog().empty());
    EXPECT_TRUE(IsLogicNodeEnabled(Node(1)));
    Contact(Actor(1), car);
    EXPECT_EQ(EventLog(), Events{"success 1"});
    EXPECT_EQ(tap.heard.size(), 2u);
}

// Each case makes two passes on a fresh race. In the first, 3 seconds pay 150 frames, then 3 - 5
// is held at 0. In the second nothing is paid or counted, yet 30 - 5 leaves 25.
TEST_F(RaceTrackTest, AGateBonusShrinksToExactlyZeroAndAnUncountedGateStillReports) {
    const struct {
        int flags;
        float bonus, reduction;
        s32 paidFrames;
        u32 counted;
        float left;
    } cases[] = {
        {1, 3.0f, 5.0f, 150, 1, 0.0f},  // reduced below 0: 0, and the next pass adds nothing
        {0, 30.0f, 5.0f, 0, 0, 25.0f},  // no bit 0: no bonus, not counted, still reduced
        {1, 0.0f, 0.0f, 0, 1, 0.0f},    // a 0 bonus adds no time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        agGetArenaGames() = CArenaGames();
        Begin(Course("prop int pLapCount 2\nprop float pTimeBonus 10\n",
                     "prop int pGateFlags " + std::to_string(c.flags) + "\nprop float pTimeBonus " + std::to_string(c.bonus) +
                         "\nprop float pLap2Reduction " + std::to_string(c.reduction) + "\n"));
        Enable(1);
        const s32 before = Frames();
        Contact(Actor(1), car);
        EXPECT_EQ(Frames() - before, c.paidFrames);
        EXPECT_EQ(agGetArenaGames().m_raceTrack.currentGate, c.counted);
        EXPECT_EQ(NodeObject<CRaceTrackGate>(1)->m_fTimeBonus, c.left);
        EXPECT_EQ(EventLog(), Events{"success 1"});
        Enable(1);
        const s32 again = Frames();
        Contact(Actor(1), car);
        // Only a bonus that has reached 0 is checked on the second pass; the uncounted gate still
        // holds 25 and is left out.
        if (c.left == 0.0f) {
            EXPECT_EQ(Frames(), again);
        }
    }
}

TEST_F(RaceTrackTest, TheMarkersLightOnEnablingAndGoOutOnThePassUnderTheCountdown) {
    Begin(Course("prop int pLapCount 2\n", "prop int pGateFlags 1\nprop float pCountdownHeight 3\n"));
    // The taps are set before the enabling so that they catch both messages; each marker must hear
    // 131 once and then 132 once.
    MessageTap left(Actor(2), {131, 132}), right(Actor(3), {131, 132});
    Enable(1);
    EXPECT_TRUE(Countdown()->m_bVisible3D);
    EXPECT_EQ(Countdown()->m_vectPosition[0], 0.0f);
    EXPECT_EQ(Countdown()->m_vectPosition[1], 4.0f) << "the markers' mean height 1, raised by 3";
    EXPECT_EQ(Countdown()->m_vectPosition[2], 50.0f);
    Contact(Actor(1), car);
    for (const MessageTap* t : {&left, &right})
        EXPECT_EQ(t->heard, (std::vector<MessageTap::Heard>{{131, 1}, {132, 1}}));

    // Without markers the 3D countdown is hidden.
    Begin(Course("prop int pLapCount 2\n", "prop int pGateFlags 1\n", false));
    // Shown by hand first, so that finding it hidden afterwards can only be the work of the
    // enabling.
    Countdown()->SetVisible3D(1);
    Enable(1);
    EXPECT_FALSE(Countdown()->m_bVisible3D);
}

TEST_F(RaceTrackTest, ADeferredSetUpWaitsForTheFirstEnablingWhichArmsNothing) {
    Begin(Course("prop int pLapCount 2\nprop int pLapFlags 1\nprop float pTimeBonus 12\n", ""));
    EXPECT_FALSE(Countdown()->IsActive()) << "nothing set up at the start";
    // With pLapFlags 1 the first enabling does the set-up, 12 seconds or 600 frames, and answers
    // 0; only the second arms the line and answers 1.
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(Frames(), 600);
    EXPECT_TRUE(Countdown()->IsPaused());
    Contact(Actor(0), car);
    EXPECT_TRUE(EventLog().empty()) << "the line is not armed yet";
    EXPECT_EQ(Enable(0), 1u);
    Contact(Actor(0), car);
    EXPECT_EQ(EventLog(), Events{"success 0"});
}

TEST_F(RaceTrackTest, RunningOutOfTimeFailsOnlyWithCheckpointsOn) {
    for (BOOL bCheckpoints : {1, 0}) {
        SCOPED_TRACE(bCheckpoints);
        userOptions.m_bCheckpointsOn = bCheckpoints;
        // A tenth of a second is 5 frames, so the 10 frames run below go well past the end of the
        // time.
        Begin(Course("prop int pLapCount 2\nprop float pTimeBonus 0.1\n", "prop int pGateFlags 1\n"));
        Enable(1);
        Countdown()->Show(0); // no beeps: the bench runs no sound frames to retire them
        // Set-up leaves the countdown paused, and without this the time would never run out.
        Countdown()->Pause(0);
        for (int f = 0; f < 10; ++f) Frame();
        EXPECT_EQ(mission()->IsComplete(), bCheckpoints != 0);
        if (bCheckpoints) {
            EXPECT_EQ(mission()->GetEndStatus(), 3u) << "out of time";
        }
        // Running out of time also disables the waiting gate, but with checkpoints off it stays
        // armed.
        EXPECT_EQ(NodeObject<CRaceTrackGate>(1)->m_bEnabled, !bCheckpoints);
    }
}

TEST_F(RaceTrackTest, TheSpecialVolumeKeepsItsTypeAndBehavesAsATriggerVolume) {
    Begin(Course("prop int pLapCount 2\n", ""));
    auto* line = static_cast<CSpecialVolume*>(static_cast<_tagHANDLE*>(Actor(0))->pClass);
    EXPECT_EQ(line->m_iSpecialType, 7);
    EXPECT_NE(line->m_pPhysicsObject, nullptr);
    // Message 186 answers with the physics object's address as a DWORD, so the expected pointer is
    // narrowed in the same way before comparing.
    EXPECT_EQ(SendMessage(Actor(0), 186), static_cast<DWORD>(reinterpret_cast<uintptr_t>(line->m_pPhysicsObject)));
    EXPECT_EQ(Contact(Actor(0), car), 0u);
}

} // namespace
} // namespace kvtest
