#include "hw/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(MainMemory, GuestAddressesRoundTripAndZeroIsNull) {
    auto* base = hw::MainMemoryBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(hw::ToGuest(nullptr), 0u);
    EXPECT_EQ(hw::ToHostRaw(0), nullptr);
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
    EXPECT_FALSE(hw::IsGuestRange(0, 4));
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
    EXPECT_EQ(b, a + 112);
}

} // namespace
