// The physics library's containers: arena, pointer stack, allocation stack and pooled list.
#include "physics/utilities/utAllocationStack.h"
#include "physics/utilities/utList.h"
#include "physics/utilities/utMemory.h"
#include "physics/utilities/utStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

struct alignas(16) Buffer {
    char bytes[4096];
};

TEST(UtMemory, ArenaRoundsUpAndRefusesWhatDoesNotFit)
{
    Buffer buffer;
    UTmemoryBlock block;
    utMemInitialiseBlock(&block, buffer.bytes, 100);
    char* p = nullptr;
    ASSERT_EQ(utMemAllocate(&block, 20, &p), UT_succeeded);
    EXPECT_EQ(p, buffer.bytes);
    EXPECT_EQ(utMemCurrent(&block), buffer.bytes + 32);
    // 32 + 69 > 100: refused, nothing moves.
    EXPECT_EQ(utMemAllocate(&block, 69, &p), UT_failed);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(utMemCurrent(&block), buffer.bytes + 32);
    ASSERT_EQ(utMemAllocate(&block, 68, &p), UT_succeeded);
    EXPECT_EQ(p, buffer.bytes + 32);

    for (auto [in, out] : std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {1, 16}, {16, 16}, {17, 32}})
        EXPECT_EQ(utMemAlign(in), out) << in;

    // The utility arena is never set up: any real request fails.
    EXPECT_EQ(utMalloc(4, &p), UT_failed);
    EXPECT_EQ(p, nullptr);
}

struct StackFixture : ::testing::Test {
    Buffer buffer;
    UTmemoryBlock block;
    char a = 'a', b = 'b', c = 'c';
    void SetUp() override { utMemInitialiseBlock(&block, buffer.bytes, sizeof buffer.bytes); }

    UTallocationStack* FilledStack()
    {
        UTallocationStack* s = nullptr;
        EXPECT_EQ(utAScreate(&block, 3, 1, &s), UT_succeeded);
        for (char* item : {&a, &b, &c})
            EXPECT_EQ(utASunusedItemAdd(s, item), UT_succeeded);
        EXPECT_EQ(utASunusedItemAdd(s, &a), UT_failed); // already full
        return s;
    }
    static std::vector<char> Used(UTallocationStack* s)
    {
        std::vector<char> out;
        char** slot = nullptr;
        utASusedItemsSeedGet(s, &slot);
        while (utASusedItemNextGet(s, slot, &slot) == UT_succeeded)
            out.push_back(*utASitemContents(slot));
        return out;
    }
};

TEST_F(StackFixture, PointerStackPopsInReverse)
{
    UTstack* s = nullptr;
    ASSERT_EQ(utStackCreate(&block, 4, &s), UT_succeeded);
    char* items[] = {&a, &b, &c};
    utStackPushItems(s, items, 3);
    char* out[3] = {};
    utStackPopItems(s, out, 3);
    EXPECT_EQ(out[0], &c);
    EXPECT_EQ(out[2], &a);
    EXPECT_TRUE(utStackIsEmpty(s));
}

TEST_F(StackFixture, AllocationStackHandsOutLastAddedFirstAndKeepsOrderOnFree)
{
    UTallocationStack* s = FilledStack();
    char** slot = nullptr;
    for (char* expected : {&c, &b, &a}) {
        ASSERT_EQ(utASunusedItemGet(s, &slot), UT_succeeded);
        EXPECT_EQ(utASitemContents(slot), expected);
    }
    EXPECT_EQ(utASunusedItemGet(s, &slot), UT_failed);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Used(s), (std::vector<char>{'c', 'b', 'a'}));

    utASusedItemFree(s, &b);
    EXPECT_EQ(Used(s), (std::vector<char>{'c', 'a'}));
    EXPECT_TRUE(utASvalidate(s));
    EXPECT_EQ(utASusedItemFind(s, &b, &slot), UT_notFound);
    utASusedItemFree(s, &b); // not in use: nothing happens
    EXPECT_EQ(utASusedItemsCount(s), 2u);
    ASSERT_EQ(utASunusedItemGet(s, &slot), UT_succeeded);
    EXPECT_EQ(utASitemContents(slot), &b);
    EXPECT_EQ(Used(s), (std::vector<char>{'c', 'a', 'b'}));
}

TEST_F(StackFixture, IteratorStandingOnAFreedItemMovesToTheNext)
{
    UTallocationStack* s = FilledStack();
    char** slot = nullptr;
    for (int i = 0; i < 3; ++i)
        utASunusedItemGet(s, &slot); // used: c, b, a
    UTasIterator* it = nullptr;
    utASiteratorGet(s, &it);
    std::vector<char> seen;
    while (utASiteratorItemNextGet(it, &slot) == UT_succeeded) {
        char* item = utASitemContents(slot);
        seen.push_back(*item);
        if (item == &c)
            utASusedItemFree(s, item);
    }
    utASiteratorFree(it);
    EXPECT_EQ(seen, (std::vector<char>{'c', 'b', 'a'}));
    EXPECT_EQ(Used(s), (std::vector<char>{'b', 'a'}));
}

TEST_F(StackFixture, ListExhaustsAndMovesItems)
{
    UTlist* list = nullptr;
    ASSERT_EQ(utListCreate(&block, 2, &list), UT_succeeded);
    UTlistItem* first = nullptr;
    UTlistItem* second = nullptr;
    UTlistItem* third = nullptr;
    ASSERT_EQ(utListGetNewItem(list, &a, &first), UT_succeeded);
    // The only item moved to the head stays the only item.
    utListInsertAfter(list, first, nullptr);
    UTlistItem* walk = nullptr;
    ASSERT_EQ(utListGetFirstItem(list, &walk), UT_succeeded);
    EXPECT_EQ(walk, first);
    EXPECT_EQ(utListGetNextItem(walk, &walk), UT_failed);

    ASSERT_EQ(utListGetNewItem(list, &b, &second), UT_succeeded); // becomes the head
    EXPECT_EQ(utListGetNewItem(list, &c, &third), UT_failed);
    EXPECT_EQ(third, nullptr);
    utListInsertAfter(list, second, first); // a, b
    utListGetFirstItem(list, &walk);
    EXPECT_EQ(utListItemContents(walk), &a);
    utListGetNextItem(walk, &walk);
    EXPECT_EQ(utListItemContents(walk), &b);
    EXPECT_EQ(utListGetSize(list), 2u);

    utListKillItem(list, first);
    EXPECT_EQ(list->count, 1u);
    ASSERT_EQ(utListGetNewItem(list, &c, &third), UT_succeeded);
    EXPECT_EQ(third, first); // the freed item is reused first
}

// Laying a list out moves its used items into the first slots in list order and its free ones
// after them. A fixture whose used and free items lie mixed over the pool, with list neighbours
// that are memory neighbours the wrong way round (the swaps of adjacent slots), and a head that
// is not the first slot.
TEST_F(StackFixture, ListLaidOutKeepsBothOrdersAndSaysWhereEachItemWent)
{
    constexpr unsigned kCapacity = 10;
    UTlist* list = nullptr;
    ASSERT_EQ(utListCreate(&block, kCapacity, &list), UT_succeeded);
    char contents[kCapacity] = {};
    UTlistItem* items[kCapacity] = {};
    for (unsigned i = 0; i < kCapacity; ++i)
        ASSERT_EQ(utListGetNewItem(list, &contents[i], &items[i]), UT_succeeded);
    // The list is 9 8 ... 0 (each new item at the head); slot i holds contents[i].
    for (unsigned i : {7u, 2u, 4u})
        utListKillItem(list, items[i]);
    // 9 8 6 5 3 1 0, then 0 9 8 6 5 3 1, 0 9 3 8 6 5 1, 0 9 3 8 1 6 5 (6 before 5, its lower
    // neighbour in memory).
    utListInsertAfter(list, items[0], nullptr);
    utListInsertAfter(list, items[3], items[9]);
    utListInsertAfter(list, items[1], items[8]);
    auto order = [&] {
        std::vector<char*> out;
        for (UTlistItem* it = list->usedHead; it != nullptr; it = it->next) {
            if (it->next != nullptr)
                EXPECT_EQ(it->next->previous, it);
            out.push_back(it->contents);
        }
        return out;
    };
    const std::vector<char*> before = order();
    ASSERT_EQ(before, (std::vector<char*>{&contents[0], &contents[9], &contents[3], &contents[8], &contents[1],
                                          &contents[6], &contents[5]}));
    ASSERT_EQ(list->freeHead, items[4]); // killed last, taken first

    std::vector<std::pair<char*, UTlistItem*>> told;
    utListCompact(
        list, [](UTlistItem* item, void* out) {
            static_cast<std::vector<std::pair<char*, UTlistItem*>>*>(out)->emplace_back(item->contents, item);
        },
        &told);

    EXPECT_EQ(order(), before);
    EXPECT_EQ(list->count, 7u);
    EXPECT_EQ(list->usedHead->previous, nullptr);
    // In list order, one slot after another from the pool's first (the lowest of every slot).
    UTlistItem* const first = *std::min_element(std::begin(items), std::end(items));
    unsigned k = 0;
    for (UTlistItem* it = list->usedHead; it != nullptr; it = it->next, ++k) {
        EXPECT_EQ(it, first + k) << k;
        // Where an item's contents went is told, and told right, unless it stayed in its slot.
        const char* const c = it->contents;
        const auto was = std::find_if(told.begin(), told.end(), [&](auto& t) { return t.first == c; });
        const bool stayed = items[c - contents] == it;
        if (!stayed) {
            ASSERT_NE(was, told.end()) << k;
            // The last report for it is where it ended.
            auto last = std::find_if(told.rbegin(), told.rend(), [&](auto& t) { return t.first == c; });
            EXPECT_EQ(last->second, it) << k;
        }
    }
    // The free items follow, all three, and are handed out again in slot order.
    UTlistItem* taken = nullptr;
    for (unsigned i = 7; i < kCapacity; ++i) {
        ASSERT_EQ(utListGetNewItem(list, &a, &taken), UT_succeeded);
        EXPECT_EQ(taken, first + i);
    }
    EXPECT_EQ(utListGetNewItem(list, &a, &taken), UT_failed);
}

} // namespace
