/*
 * Checks the main memory arena: translation between guest addresses and host pointers, range
 * checks and the static allocator. StaticAlloc hands out blocks at rising addresses, and
 * ResetMainMemory makes it start again from the same place. The arena is shared by the tests in a
 * process, so those that depend on layout or old contents reset it first.
 */
#include "hw/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MainMemory, GuestAddressesRoundTripAndZeroIsNull) {
    auto* base = hw::MainMemoryBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(hw::ToGuest(nullptr), 0u);
    EXPECT_EQ(hw::ToHostRaw(0), nullptr);
    // The size is one past the last valid address, so it has no host pointer.
    EXPECT_EQ(hw::ToHostRaw(hw::kMainMemorySize), nullptr);
    void* p = hw::StaticAlloc(64, 16, "test");
    uint32_t g = hw::ToGuest(p);
    EXPECT_NE(g, 0u);
    EXPECT_GE(g, hw::kStaticBase);
    EXPECT_EQ(g % 16, 0u);
    EXPECT_EQ(hw::ToHostRaw(g), p);

    hw::GPtr<int> gp(static_cast<int*>(p));
    EXPECT_EQ(gp.guest(), g);
    *gp = 42;
    EXPECT_EQ(*static_cast<int*>(p), 42);
    EXPECT_FALSE(hw::GPtr<int>());
}

TEST(MainMemory, RangesAreCheckedAgainstTheArena) {
    EXPECT_TRUE(hw::IsGuestRange(16, 16));
    // Address 0 means null, so a range starting there is refused although it would fit.
    EXPECT_FALSE(hw::IsGuestRange(0, 4));
    // Starts inside but ends 4 bytes past the arena; the next range ends exactly at the limit and
    // is accepted.
    EXPECT_FALSE(hw::IsGuestRange(hw::kMainMemorySize - 4, 8));
    EXPECT_TRUE(hw::IsGuestRange(hw::kMainMemorySize - 8, 8));
    int local = 0;
    EXPECT_FALSE(hw::InMainMemory(&local));
    EXPECT_TRUE(hw::InMainMemory(hw::MainMemoryBase() + 100, 10));
}

TEST(MainMemory, LayoutIsTheSameAfterReset) {
    hw::ResetMainMemory();
    uint32_t a = hw::ToGuest(hw::StaticAlloc(100, 64, "a"));
    uint32_t b = hw::ToGuest(hw::StaticAlloc(10, 16, "b"));
    hw::ResetMainMemory();
    EXPECT_EQ(hw::ToGuest(hw::StaticAlloc(100, 64, "a")), a);
    EXPECT_EQ(hw::ToGuest(hw::StaticAlloc(10, 16, "b")), b);
    // The address a is a multiple of 64, so b follows at 100 rounded up to a multiple of 16, which
    // is 112.
    EXPECT_EQ(b, a + 112);
}

// A static block reads zero however the arena was used before: fresh, after blocks were written
// and the arena reset, and with alignment gaps between blocks.
TEST(MainMemory, AStaticBlockIsZeroWhateverWasWrittenBefore) {
    auto allZero = [](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            if (b[i] != 0) return false;
        return true;
    };
    hw::ResetMainMemory();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        uint8_t* a = static_cast<uint8_t*>(hw::StaticAlloc(1000, 16, "a"));
        uint8_t* b = static_cast<uint8_t*>(hw::StaticAlloc(5000, 4096, "b"));
        uint8_t* c = static_cast<uint8_t*>(hw::StaticAlloc(300, 64, "c"));
        EXPECT_TRUE(allZero(a, 1000));
        EXPECT_TRUE(allZero(b, 5000));
        EXPECT_TRUE(allZero(c, 300));
        // Dirty the blocks and the gaps between them, then start again.
        std::memset(a, 0xA5, size_t(c + 300 - a));
        // The next round's blocks land on the same addresses, now full of 0xA5.
        hw::ResetMainMemory();
    }
}

} // namespace
