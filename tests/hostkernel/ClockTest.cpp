#include "hw/clock.h"
#include "sce/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Log {
    std::vector<std::string> lines;
    void Add(const std::string& what) { lines.push_back(std::to_string(hw::NowNs()) + " " + what); }
};
Log* g_log = nullptr;

int LogVBlank(int) {
    if (g_log) g_log->Add("vblank " + std::to_string(hw::VBlankCount()));
    return 0;
}

class Clock : public ::testing::Test {
protected:
    void SetUp() override { hw::ResetClock(); g_log = &log; }
    void TearDown() override { g_log = nullptr; hw::ResetClock(); }
    void LogVBlanks() {
        AddIntcHandler(INTC_VBLANK_S, LogVBlank, 0);
        EnableIntc(INTC_VBLANK_S);
    }
    Log log;
};

TEST_F(Clock, OneVBlankPerIdleAtTheModesRate) {
    // Cycles at 294.912 MHz, rounded down.
    struct Case { bool pal; int idles; uint64_t ns; uint64_t cycles; } cases[] = {
        {true, 1, 20000000, 5898240},       {true, 50, 1000000000, 294912000},
        {false, 1, 16666666, 4915199},      {false, 3, 50000000, 14745600},
        {false, 60, 1000000000, 294912000}, {false, 61, 1016666666, 299827199},
    };
    for (const Case& c : cases) {
        hw::ResetClock();
        hw::SetPalMode(c.pal);
        int handled = 0;
        static int* s_handled;
        s_handled = &handled;
        AddIntcHandler(INTC_VBLANK_S, [](int) { ++*s_handled; return 0; }, 0);
        EnableIntc(INTC_VBLANK_S);
        for (int i = 0; i < c.idles; ++i) hw::Idle();
        SCOPED_TRACE(std::string(c.pal ? "PAL " : "NTSC ") + std::to_string(c.idles));
        EXPECT_EQ(hw::NowNs(), c.ns);
        EXPECT_EQ(hw::VBlankCount(), uint64_t(c.idles));
        EXPECT_EQ(handled, c.idles);
        EXPECT_EQ(hw::FieldBit(), c.idles % 2 == 1);
        EXPECT_EQ(hw::CycleCount(), c.cycles);
    }
}

TEST_F(Clock, ModeSwitchCountsTheNewPeriodFromTheLastBlank) {
    hw::Idle(); // NTSC blank at 16.67 ms
    hw::SetPalMode(true);
    hw::Idle();
    EXPECT_EQ(hw::NowNs(), 16666666u + 20000000u);
    hw::Idle();
    EXPECT_EQ(hw::NowNs(), 16666666u + 40000000u);
}

TEST_F(Clock, EventsRunInTimeOrderAndBeforeALaterOrSimultaneousBlank) {
    LogVBlanks();
    hw::ScheduleEvent(5000000, [this] { log.Add("A"); });
    hw::ScheduleEvent(3000000, [this] { log.Add("B"); });
    hw::ScheduleEvent(5000000, [this] { log.Add("C"); });
    int cancelled = hw::ScheduleEvent(10000000, [this] { log.Add("cancelled"); });
    hw::ScheduleEvent(30000000, [this] {
        log.Add("D");
        hw::ScheduleEvent(0, [this] { log.Add("D-again"); }); // no delay: next Idle, same instant
    });
    hw::ScheduleEvent(50000000, [this] { log.Add("E"); }); // exactly the third NTSC blank
    hw::CancelEvent(cancelled);
    hw::CancelEvent(cancelled); // twice is harmless

    for (int i = 0; i < 7; ++i) hw::Idle();
    std::vector<std::string> expected = {
        "3000000 B", "5000000 A", "5000000 C", "16666666 vblank 1", "30000000 D", "30000000 D-again",
        "33333333 vblank 2", "50000000 E", "50000000 vblank 3",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST_F(Clock, WorkRunsBeforeTimeAdvancesAndAfterHandlersStartIt) {
    static int s_queued;
    s_queued = 3;
    hw::AddWorkSource([this] {
        if (s_queued == 0) return false;
        --s_queued;
        log.Add("work");
        return true;
    });
    // A vertical-blank handler that starts a transfer: it completes within the same Idle.
    AddIntcHandler(INTC_VBLANK_S, [](int) { s_queued = 1; return 0; }, 0);
    EnableIntc(INTC_VBLANK_S);
    hw::Idle();
    std::vector<std::string> expected = {"0 work", "0 work", "0 work", "16666666 work"};
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(hw::VBlankCount(), 1u);

    hw::SetRetryCap(5);
    hw::AddWorkSource([] { return true; }); // never settles
    EXPECT_THROW(hw::Idle(), hw::RetryLimitExceeded);
}

TEST_F(Clock, AHandlerWaitingOnItsTransferDoesNotCostAFrame) {
    static bool s_started, s_finished;
    static uint64_t s_waitedVBlanks;
    s_started = s_finished = false;
    hw::AddWorkSource([] {
        if (!s_started || s_finished) return false;
        s_finished = true;
        return true;
    });
    AddIntcHandler(INTC_VIF1, [](int) {
        uint64_t before = hw::VBlankCount();
        s_started = true;
        while (!s_finished) hw::Idle();
        s_waitedVBlanks = hw::VBlankCount() - before;
        return 0;
    }, 0);
    EnableIntc(INTC_VIF1);
    hw::kernel::RaiseInterrupt(INTC_VIF1);
    EXPECT_TRUE(s_finished);
    EXPECT_EQ(s_waitedVBlanks, 0u);
    EXPECT_EQ(hw::NowNs(), 0u);
}

// A handler that waits on something nothing will bring (its own interrupt masks the rest) stops
// with a clear error instead of hanging: at once when no device has work and no event is due, and
// after half a second of virtual time when events keep coming but none moves the wait on. The
// interrupt system is usable again afterwards.
TEST_F(Clock, AHandlerWaitNothingCanEndStopsWithAnError) {
    static bool s_done;
    static std::function<void()> s_tick;
    struct Case {
        const char* what;
        bool periodicEvent;
        uint64_t maxNs;
    } cases[] = {{"nothing pending", false, 0}, {"a device event every 7 ms", true, 600000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hw::ResetClock();
        s_done = false;
        s_tick = [] { hw::ScheduleEvent(7000000, s_tick); };
        if (c.periodicEvent) hw::ScheduleEvent(7000000, s_tick);
        AddIntcHandler(INTC_VIF1, [](int) {
            while (!s_done) hw::Idle();
            return 0;
        }, 0);
        EnableIntc(INTC_VIF1);
        try {
            hw::kernel::RaiseInterrupt(INTC_VIF1);
            ADD_FAILURE() << "the wait returned";
        } catch (const hw::WaitNeverEnds& e) {
            EXPECT_NE(std::string(e.what()).find("interrupt handler"), std::string::npos) << e.what();
        }
        EXPECT_LE(hw::NowNs(), c.maxNs);
        EXPECT_FALSE(hw::kernel::InInterrupt());
        s_done = true;
        hw::kernel::RaiseInterrupt(INTC_VIF1); // now the wait ends at once
        s_tick = nullptr;
    }
}

std::vector<std::string> RunScenario() {
    hw::ResetClock();
    Log log;
    g_log = &log;
    AddIntcHandler(INTC_VBLANK_S, LogVBlank, 0);
    EnableIntc(INTC_VBLANK_S);
    // A device that completes every 7 ms and re-arms; a second one-shot; an odd work pattern.
    static std::function<void()> s_tick;
    static Log* s_log;
    s_log = &log;
    s_tick = [] { s_log->Add("tick " + std::to_string(hw::CycleCount())); hw::ScheduleEvent(7000000, s_tick); };
    hw::ScheduleEvent(7000000, s_tick);
    hw::ScheduleEvent(16666666, [] { s_log->Add("one-shot"); });
    static int s_work;
    s_work = 0;
    hw::AddWorkSource([] { return (++s_work % 3) != 0; });
    for (int i = 0; i < 20; ++i) {
        hw::Idle();
        if (i == 9) hw::SetPalMode(true);
    }
    log.Add("work " + std::to_string(s_work));
    g_log = nullptr;
    s_tick = nullptr;
    return log.lines;
}

// Each round of device work runs the sources that were there when it began, in the order they
// were added, however many there are: one removed during the round is skipped, one added during it
// waits for the next round.
TEST_F(Clock, DeviceWorkRunsEverySourceOfTheRoundInOrder) {
    constexpr int kSources = 40;
    std::vector<int> ran;
    std::vector<int> ids(kSources);
    std::vector<bool> done(kSources + 1, false);
    auto source = [&](int i) {
        return [&, i] {
            if (done[size_t(i)]) return false;
            done[size_t(i)] = true;
            ran.push_back(i);
            if (i == 5) hw::RemoveWorkSource(ids[6]);
            if (i == 10) hw::AddWorkSource([&] {
                if (done[kSources]) return false;
                done[kSources] = true;
                ran.push_back(kSources);
                return true;
            });
            return true;
        };
    };
    for (int i = 0; i < kSources; ++i) ids[size_t(i)] = hw::AddWorkSource(source(i));
    EXPECT_TRUE(hw::RunDeviceWork());
    std::vector<int> expected;
    for (int i = 0; i < kSources; ++i)
        if (i != 6) expected.push_back(i);
    expected.push_back(kSources); // the next round
    EXPECT_EQ(ran, expected);
}

TEST_F(Clock, TwoRunsSeeTheSameSequence) {
    std::vector<std::string> first = RunScenario();
    std::vector<std::string> second = RunScenario();
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(first, second);
}

TEST_F(Clock, RetryCapFromTheEnvironmentOrTheTest) {
    const char* saved = std::getenv("KV_TEST_MODE");
    std::string keep = saved ? saved : "";
    struct Case { const char* env; unsigned cap; } cases[] = {
        {nullptr, 0}, {"0", 0}, {"1", hw::kDefaultTestRetryCap}, {"yes", hw::kDefaultTestRetryCap}, {"7", 7},
    };
    for (const Case& c : cases) {
        if (c.env) setenv("KV_TEST_MODE", c.env, 1); else unsetenv("KV_TEST_MODE");
        hw::ResetClock(); // the environment is read once per reset
        EXPECT_EQ(hw::RetryCap(), c.cap) << (c.env ? c.env : "unset");
    }
    hw::SetRetryCap(3);
    EXPECT_EQ(hw::RetryCap(), 3u);
    hw::RetryGuard guard("test loop");
    guard.Failed();
    guard.Failed();
    EXPECT_THROW(guard.Failed(), hw::RetryLimitExceeded);

    hw::SetRetryCap(0); // unlimited, even in test mode
    hw::RetryGuard endless("endless");
    for (int i = 0; i < 200; ++i) endless.Failed();
    hw::ResetClock(); // back to the environment's cap
    EXPECT_EQ(hw::RetryCap(), 7u);

    if (saved) setenv("KV_TEST_MODE", keep.c_str(), 1); else unsetenv("KV_TEST_MODE");
}

} // namespace
