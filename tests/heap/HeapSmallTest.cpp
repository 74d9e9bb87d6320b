// The small-block pools: which requests they take, how they overflow, and their bitmap.
#include "HeapWalk.h"

#include <cstring>
#include <vector>

using namespace heaptest;

namespace {

// Checks the small-block pools against a table of their expected layout, written out by hand so
// that it does not depend on the heap's own arithmetic. The tests allocate through the public
// calls, then use PoolOf to tell which pool served a request and the bitmap words to tell which
// slots are taken. Exact slot addresses are expected, so each case starts with HeapInit and empty
// pools.
struct PoolInfo {
    unsigned slotSize, slots, firstWord, lastWord, offset;
    u8** start;
    u8** end;
};

// Each bitmap word covers 32 slots and each pool starts where the one before ends. The 8-byte pool
// has words 50 to 59, so 10 * 32 = 320 slots, and its 2560 bytes from offset 6400 put the 16-byte
// pool at 8960.
const PoolInfo kPools[] = {
    {4, 1600, 0, 49, 0, &gHeapSmallTable04Start, &gHeapSmallTable04End},
    {8, 320, 50, 59, 6400, &gHeapSmallTable08Start, &gHeapSmallTable08End},
    {16, 8960, 60, 339, 8960, &gHeapSmallTable16Start, &gHeapSmallTable16End},
    {32, 960, 340, 369, 152320, &gHeapSmallTable32Start, &gHeapSmallTable32End},
    {64, 3520, 370, 479, 183040, &gHeapSmallTable64Start, &gHeapSmallTable64End},
};

// Slot size of the pool p lies in, or 0 when p is not a pool slot.
unsigned PoolOf(const void* p) {
    for (const PoolInfo& pool : kPools)
        if (p >= *pool.start && p < *pool.end) return pool.slotSize;
    return 0;
}

// An unknown size fails the test but still returns a row, so the reference stays valid.
const PoolInfo& Pool(unsigned slotSize) {
    for (const PoolInfo& pool : kPools)
        if (pool.slotSize == slotSize) return pool;
    ADD_FAILURE() << "no pool of " << slotSize;
    return kPools[0];
}

class SmallPools : public testing::Test {
protected:
    void SetUp() override { HeapInit(); }
};

TEST_F(SmallPools, TableLayout) {
    EXPECT_EQ(kHeapSmallTableSize, 408320u);
    EXPECT_EQ(kHeapSmallFlagWords, 480u);
    const u32 table = Guest(gHeapSmallTable);
    // The 64-byte pool's offset, 183040, is a multiple of 64, so an aligned table makes all its
    // slots 64-byte aligned too.
    EXPECT_EQ(table % 64, 0u);
    EXPECT_GE(table, hw::kStaticBase);
    EXPECT_LE(table + kHeapSmallTableSize, hw::kHeapBase);
    EXPECT_EQ(gHeapSmallTableStart, gHeapSmallTable);
    EXPECT_EQ(gHeapSmallTableEnd, gHeapSmallTable + 408320);
    for (const PoolInfo& pool : kPools) {
        SCOPED_TRACE(pool.slotSize);
        EXPECT_EQ(*pool.start, gHeapSmallTable + pool.offset);
        EXPECT_EQ(*pool.end, gHeapSmallTable + pool.offset + pool.slots * pool.slotSize);
        EXPECT_EQ((pool.lastWord - pool.firstWord + 1) * 32, pool.slots);
    }
}

TEST_F(SmallPools, RequestsGoToTheSmallestPoolTheirAlignmentAllows) {
    struct Case { unsigned size; int alignment; unsigned pool; };  // pool 0: the block heap
    // The size picks the smallest pool, and an alignment above that pool's slot size sends the
    // request to the blocks, not to a larger pool: 4 bytes aligned 8 goes to the blocks, while 5
    // bytes aligned 8 gets an 8-byte slot.
    const Case cases[] = {
        {0, 4, 4},   {1, 1, 4},   {4, 4, 4},    {4, 8, 0},    {4, 16, 0},  {5, 8, 8},   {8, 8, 8},
        {8, 16, 0},  {9, 16, 16}, {12, 16, 16}, {16, 16, 16}, {12, 32, 0}, {17, 32, 32}, {32, 16, 32},
        {33, 64, 64}, {48, 16, 64}, {64, 64, 64}, {64, 128, 0}, {65, 16, 0}, {0, 16, 0},
        // Far past the pools' sizes even the least alignment goes to the blocks; an alignment below 1
        // asks nothing of a slot.
        {65, 1, 0},  {4000, 1, 0}, {8, 0, 8},   {3, -4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " alignment " << c.alignment);
        HeapInit();
        void* p = HeapAllocate(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(PoolOf(p), c.pool);
        if (c.pool) {
            EXPECT_EQ(p, *Pool(c.pool).start);
            EXPECT_EQ(numUsedBlocks, 0);
            EXPECT_EQ(totalUsed, 0u);
        } else {
            EXPECT_EQ(numUsedBlocks, 1);
        }
    }
    // The game's C calls route the same way.
    HeapInit();
    // Same result as 4 bytes aligned 16 in the table above, although a 4-byte slot would be big
    // enough.
    EXPECT_EQ(PoolOf(HeapMalloc(4)), 0u);
    EXPECT_EQ(PoolOf(HeapMalloc(12)), 16u);
    EXPECT_EQ(PoolOf(HeapMemalign(4, 4)), 4u);
    // HeapMemalign takes the alignment first. 200 bytes is past the pools, and the block stores
    // the alignment as a mask, 64 - 1 = 63.
    void* aligned = HeapMemalign(64, 200);
    EXPECT_EQ(Guest(aligned) % 64, 0u);
    EXPECT_EQ(BlockOf(aligned)->align, 63);
    HeapFreeC(nullptr);
    HeapFreeC(aligned);
    // What remains is the block from HeapMalloc(4); the two pool slots never count as blocks.
    EXPECT_EQ(numUsedBlocks, 1);
}

// Filling a pool sends the same request to the next larger pool, then the next, and last to the
// block heap; within a pool slots go out in address order, one bitmap bit each.
TEST_F(SmallPools, FullPoolsOverflowToTheNextThenToTheBlockHeap) {
    struct Case { unsigned size; int alignment; std::vector<unsigned> chain; };
    const Case cases[] = {
        {4, 4, {4, 8, 16, 32, 64}},
        {12, 16, {16, 32, 64}},
        {24, 32, {32, 64}},
        {64, 64, {64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        HeapInit();
        for (unsigned slotSize : c.chain) {
            const PoolInfo& pool = Pool(slotSize);
            EXPECT_EQ(gHeapSmallTableFlags[pool.firstWord], 0u);
            for (unsigned i = 0; i < pool.slots; ++i) {
                void* p = HeapAllocate(c.size, c.alignment);
                ASSERT_EQ(p, *pool.start + i * slotSize) << "pool " << slotSize << " slot " << i;
                // Slot 32 is the first one in the second word, so just its lowest bit is set at
                // this point.
                if (i == 32) {
                    EXPECT_EQ(gHeapSmallTableFlags[pool.firstWord + 1], 1u);
                }
            }
            for (unsigned w = pool.firstWord; w <= pool.lastWord; ++w)
                ASSERT_EQ(gHeapSmallTableFlags[w], 0xFFFFFFFFu) << "word " << w;
        }
        // Every pool in the chain is full now, so this one request makes the first used block.
        void* p = HeapAllocate(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(PoolOf(p), 0u);
        EXPECT_EQ(numUsedBlocks, 1);
        EXPECT_TRUE(WalkHeap());
    }
}

TEST_F(SmallPools, LowestFreeSlotIsHandedOutFirst) {
    struct Case { unsigned slotSize; unsigned size; int alignment; };
    const Case cases[] = {{4, 3, 4}, {16, 12, 16}, {64, 40, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slotSize);
        HeapInit();
        std::vector<u8*> slots;
        // 70 slots reach into a third bitmap word: 32 + 32 + 6.
        for (int i = 0; i < 70; ++i) slots.push_back(static_cast<u8*>(HeapAllocate(c.size, c.alignment)));
        // Dirties the whole slot, past the requested size, because the zeroed request below must
        // clear all of it.
        std::memset(slots[5], 0xAB, c.slotSize);
        // Freed out of order, across bitmap words.
        for (int i : {65, 33, 5, 20}) EXPECT_EQ(HeapFree(slots[i]), gHeapSmallTable);
        // The slots come back lowest first, whatever order they were freed in.
        for (int i : {5, 20, 33, 65}) {
            u8* p = static_cast<u8*>(HeapAllocateZeroed(c.size, c.alignment));
            EXPECT_EQ(p, slots[i]);
            for (unsigned k = 0; k < c.slotSize; ++k) ASSERT_EQ(p[k], 0) << "slot " << i << " byte " << k;
        }
        // With the holes refilled, the next free slot is the one after the 70 taken at the start.
        EXPECT_EQ(HeapAllocate(c.size, c.alignment), slots.back() + c.slotSize);
    }
    // An address in the block area is no pool slot, so the pool free refuses it.
    EXPECT_EQ(HeapSmallFree(heap->Pointer()), FALSE);
}

} // namespace
