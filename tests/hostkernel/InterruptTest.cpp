/*
 * Checks when interrupt handlers run: at once if unmasked, at the outermost EIntr if masked, and
 * after the current chain if raised by a handler. Each test adds handlers to a cause, enables it,
 * then raises it directly or lets hw::Idle bring a vertical blank. Handlers log into the shared
 * g_calls, so its contents show both which ran and in what order. The fixture resets the clock
 * around each test and empties the log first.
 */
#include "hw/clock.h"
#include "sce/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

// The name is a template argument because handlers are plain function pointers and cannot carry
// data. Record<'a'> called with cause 5 logs "a5".
template <char Name>
int Record(int cause) {
    g_calls.push_back(std::string(1, Name) + std::to_string(cause));
    return 0;
}

class Interrupts : public ::testing::Test {
protected:
    void SetUp() override { hw::ResetClock(); g_calls.clear(); }
    void TearDown() override { hw::ResetClock(); }
};

TEST_F(Interrupts, RaisedWhileMaskedRunOnceAtTheOutermostEIntr) {
    ASSERT_GT(AddIntcHandler(INTC_VIF1, Record<'a'>, 0), 0);
    ASSERT_GT(AddIntcHandler(INTC_VBLANK_S, Record<'b'>, 0), 0);
    EnableIntc(INTC_VIF1);
    EnableIntc(INTC_VBLANK_S);

    // The result tells whether this call changed the mask: 1 for the first DIntr, 0 for the nested
    // one. EIntr mirrors it, so only the second of the pair returns 1 and runs what is pending.
    EXPECT_EQ(DIntr(), 1);
    EXPECT_EQ(DIntr(), 0);
    hw::kernel::RaiseInterrupt(INTC_VIF1);
    hw::Idle(); // the vertical blank comes, but its handler waits
    hw::kernel::RaiseInterrupt(INTC_VIF1); // latched: still one run
    EXPECT_EQ(hw::VBlankCount(), 1u);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(EIntr(), 0);
    EXPECT_TRUE(g_calls.empty()) << "inner EIntr must not run handlers";
    EXPECT_EQ(EIntr(), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a5", "b2"}));
    EXPECT_EQ(EIntr(), 0) << "unbalanced EIntr is harmless";

    g_calls.clear();
    hw::kernel::RaiseInterrupt(INTC_VIF1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a5"})) << "unmasked: runs at once";
}

TEST_F(Interrupts, OnlyEnabledCausesRun) {
    AddIntcHandler(INTC_VIF1, Record<'a'>, 0);
    // Here runs is a running total, since neither g_calls nor the enabled state is cleared between
    // steps. The fourth step therefore still expects 1, and the fifth 2.
    struct Step { const char* what; int action; size_t runs; } steps[] = {
        {"never enabled", 0, 0},
        {"enabled", 1, 1},
        {"disabled again", 2, 1},
        {"masked, disabled before EIntr", 3, 1},
        {"masked, enabled throughout", 4, 2},
    };
    for (const Step& s : steps) {
        switch (s.action) {
        case 0: hw::kernel::RaiseInterrupt(INTC_VIF1); break;
        case 1: EXPECT_EQ(EnableIntc(INTC_VIF1), 1); EXPECT_EQ(EnableIntc(INTC_VIF1), 0);
                hw::kernel::RaiseInterrupt(INTC_VIF1); break;
        case 2: EXPECT_EQ(DisableIntc(INTC_VIF1), 1); hw::kernel::RaiseInterrupt(INTC_VIF1); break;
        // Being enabled at the time of the raise is not enough: the cause must still be enabled
        // when EIntr delivers.
        case 3: EnableIntc(INTC_VIF1); DIntr(); hw::kernel::RaiseInterrupt(INTC_VIF1);
                DisableIntc(INTC_VIF1); EIntr(); break;
        case 4: EnableIntc(INTC_VIF1); DIntr(); hw::kernel::RaiseInterrupt(INTC_VIF1); EIntr(); break;
        }
        EXPECT_EQ(g_calls.size(), s.runs) << s.what;
    }
    // Vertical blanks with the cause disabled reach no handler.
    AddIntcHandler(INTC_VBLANK_S, Record<'b'>, 0);
    hw::Idle();
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(Interrupts, ChainOrderRemovalAndInvalidArguments) {
    // Static, so that the lambda below can use it without a capture; a capturing lambda would not
    // convert to a function pointer.
    static int s_removeId;
    int a = AddIntcHandler(INTC_VIF1, Record<'a'>, 0);
    int b = AddIntcHandler(INTC_VIF1, Record<'b'>, 0);            // appended
    AddIntcHandler(INTC_VIF1, Record<'c'>, 1);                     // at the head
    s_removeId = AddIntcHandler(INTC_VIF1, Record<'d'>, 0);
    // 'c' runs first and removes 'd', which then does not run in this interrupt.
    AddIntcHandler(INTC_VIF1, [](int) { RemoveIntcHandler(INTC_VIF1, s_removeId); return 0; }, 1);
    EnableIntc(INTC_VIF1);
    hw::kernel::RaiseInterrupt(INTC_VIF1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c5", "a5", "b5"}));

    EXPECT_EQ(RemoveIntcHandler(INTC_VIF1, a), 0);
    EXPECT_LT(RemoveIntcHandler(INTC_VIF1, a), 0);
    EXPECT_LT(RemoveIntcHandler(INTC_VBLANK_S, b), 0) << "id belongs to another cause";
    g_calls.clear();
    // The removing lambda is still in the chain and now passes an id already gone, which must not
    // disturb the others.
    hw::kernel::RaiseInterrupt(INTC_VIF1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c5", "b5"}));

    EXPECT_LT(AddIntcHandler(-1, Record<'a'>, 0), 0);
    EXPECT_LT(AddIntcHandler(hw::kernel::kIntcCauses, Record<'a'>, 0), 0);
    EXPECT_LT(AddIntcHandler(INTC_VIF1, nullptr, 0), 0);
    EXPECT_LT(EnableIntc(99), 0);
    hw::kernel::RaiseInterrupt(99); // ignored
}

TEST_F(Interrupts, RaisedInsideAHandlerRunsAfterTheChain) {
    AddIntcHandler(INTC_VBLANK_S, [](int c) {
        EXPECT_TRUE(hw::kernel::InInterrupt());
        // Raised before the log entry on purpose: a nested run would put "v5" ahead of "vblank
        // done".
        hw::kernel::RaiseInterrupt(INTC_VIF1);
        g_calls.push_back("vblank done");
        return 0;
    }, 0);
    AddIntcHandler(INTC_VIF1, Record<'v'>, 0);
    EnableIntc(INTC_VBLANK_S);
    EnableIntc(INTC_VIF1);
    hw::Idle();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"vblank done", "v5"}));
    EXPECT_FALSE(hw::kernel::InInterrupt());
}

TEST_F(Interrupts, AThrowingHandlerLeavesInterruptContext) {
    // The return type is spelled out because a body that only throws would be deduced as void.
    AddIntcHandler(INTC_VIF1, [](int) -> int { throw hw::RetryLimitExceeded("handler wait"); }, 0);
    EnableIntc(INTC_VIF1);
    EXPECT_THROW(hw::kernel::RaiseInterrupt(INTC_VIF1), hw::RetryLimitExceeded);
    EXPECT_FALSE(hw::kernel::InInterrupt());
}

} // namespace
