/*
 * Runs semaphores through creation, polling, waiting, signalling and deletion. A wait on an empty
 * semaphore idles the clock, so a vertical blank handler can signal it, and the retry cap ends a
 * wait that no one answers.
 */
#include "hw/clock.h"
#include "sce/kernel.h"

#include <gtest/gtest.h>

namespace {

class Semaphores : public ::testing::Test {
protected:
    void SetUp() override { hw::ResetClock(); }
    void TearDown() override { hw::ResetClock(); }
    static int Create(int max, int init) {
        SemaParam p{};
        p.maxCount = max;
        p.initCount = init;
        return CreateSema(&p);
    }
};

// At file scope so that the capture-free handler can reach it.
int g_sema = -1;

TEST_F(Semaphores, WaitIdlesUntilAHandlerSignals) {
    g_sema = Create(1, 0);
    ASSERT_GE(g_sema, 0);
    EXPECT_EQ(PollSema(g_sema), KERNEL_SEMA_ZERO);
    AddIntcHandler(INTC_VBLANK_S, [](int) {
        // Equality gives exactly one signal, at the third blank, so later waits cannot be
        // satisfied by this handler.
        if (hw::VBlankCount() == 3) iSignalSema(g_sema);
        return 0;
    }, 0);
    EnableIntc(INTC_VBLANK_S);
    EXPECT_EQ(WaitSema(g_sema), g_sema);
    EXPECT_EQ(hw::VBlankCount(), 3u);
    EXPECT_EQ(PollSema(g_sema), KERNEL_SEMA_ZERO) << "taken by the wait";

    EXPECT_EQ(SignalSema(g_sema), g_sema);
    EXPECT_EQ(SignalSema(g_sema), KERNEL_SEMA_FULL);
    EXPECT_EQ(WaitSema(g_sema), g_sema);
    EXPECT_EQ(hw::VBlankCount(), 3u) << "an available semaphore does not idle";

    hw::SetRetryCap(10);
    EXPECT_THROW(WaitSema(g_sema), hw::RetryLimitExceeded) << "nobody signals it any more";

    EXPECT_EQ(DeleteSema(g_sema), g_sema);
    // The calls run in order while the array is built, all after the deletion; the loop only
    // compares results.
    struct Call { const char* what; int result; } unknown[] = {
        {"signal", SignalSema(g_sema)}, {"poll", PollSema(g_sema)}, {"wait", WaitSema(g_sema)},
        {"delete", DeleteSema(g_sema)}, {"out of range", SignalSema(kMaxSemaphores)}, {"negative", PollSema(-1)},
    };
    for (const Call& c : unknown) EXPECT_EQ(c.result, KERNEL_UNKNOWN_SEMA) << c.what;
}

TEST_F(Semaphores, CreationChecksItsParametersAndTableSize) {
    struct Case { int max, init; bool ok; } cases[] = {
        {1, 0, true}, {4, 4, true}, {0, 0, false}, {1, 2, false}, {2, -1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Create(c.max, c.init) >= 0, c.ok) << c.max << "/" << c.init;
    EXPECT_EQ(CreateSema(nullptr), KERNEL_BAD_ARGUMENT);

    // Frees the two semaphores the valid cases left behind; otherwise the ids below would not
    // start at 0.
    hw::kernel::Reset();
    for (int i = 0; i < kMaxSemaphores; ++i) ASSERT_EQ(Create(1, 1), i);
    EXPECT_EQ(Create(1, 1), KERNEL_NO_MORE_SEMAS);
    DeleteSema(7);
    EXPECT_EQ(Create(1, 1), 7) << "the lowest free id is reused";
}

} // namespace
