// The block heap: layout constants, carving, exact reuse, coalescing, statistics and the fill.
#include "HeapWalk.h"
#include "System/Heap/HeapNew.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>

using namespace heaptest;

namespace {

// Drives the block heap through its allocate and free calls, then reads the headers and counters
// directly to check the outcome. The fixture starts a test on a freshly initialised heap, and most
// table-driven tests call HeapInit again for a case, so expected addresses and totals follow from
// kHeapTop and kAreaLength alone. Row lays out a known line of blocks that the reuse and
// coalescing tests depend on. WalkHeap backs up the individual checks with one over the heap as a
// whole. The QuadFill and QuadTest cases work on plain buffers and need no heap.
class BlockHeap : public testing::Test {
protected:
    void SetUp() override { HeapInit(); }
};

// A row of blocks below the top of the heap, [F][e][d][c][b][a], with F (the first, free block)
// optionally used up whole so that searches start further on.
struct Row {
    // Data pointers stay here after their blocks are freed, because the tests still look up the
    // old headers through them.
    std::map<char, u8*> data;
    u8* f = nullptr;

    // sizes[0] belongs to a, the highest block, since carving works downwards from the top. With
    // 256 bytes apiece, a's data starts 256 below the top and b's starts 288 below a's: 256 of its
    // own data plus a's 32-byte header.
    explicit Row(bool consumeFirst, std::array<unsigned, 5> sizes = {256, 256, 256, 256, 256}) {
        const char names[] = "abcde";
        for (int i = 0; i < 5; ++i) {
            data[names[i]] = static_cast<u8*>(HeapAllocate(sizes[i]));
            std::memset(data[names[i]], 0xA5, sizes[i]);  // garbage for later reuse to clear
        }
        // Asking for exactly actualSize takes the block without a split, so no free block is left.
        // A smaller request could leave a remainder at the bottom that later searches would meet
        // first.
        if (consumeFirst) f = static_cast<u8*>(HeapAllocate(heap->actualSize));
    }
    // at() throws for a letter outside a to e, where the map's own operator[] would insert a null
    // pointer.
    Block* operator[](char c) { return BlockOf(data.at(c)); }
};

TEST_F(BlockHeap, LayoutConstantsHold) {
    EXPECT_EQ(sizeof(Block), 32u);
    // The links are four bytes wide and hold guest addresses rather than host pointers, which
    // keeps these offsets the same on a 64-bit host.
    EXPECT_EQ(offsetof(Block, next), 0u);
    EXPECT_EQ(offsetof(Block, previous), 4u);
    EXPECT_EQ(offsetof(Block, padding), 8u);
    EXPECT_EQ(offsetof(Block, pointer), 12u);
    EXPECT_EQ(offsetof(Block, size), 16u);
    EXPECT_EQ(offsetof(Block, actualSize), 20u);
    EXPECT_EQ(offsetof(Block, align), 24u);
    EXPECT_EQ(offsetof(Block, identity), 26u);
    EXPECT_EQ(offsetof(Block, state), 28u);
    EXPECT_EQ(hw::kHeapTop, 0x1FE8000u);
    EXPECT_EQ(int(BLOCK_UNUSED), 0);
    EXPECT_EQ(int(BLOCK_ALLOCATED), 1);
    EXPECT_EQ(int(BLOCK_FREE), 2);

    // After start-up the whole area is one free block.
    ASSERT_EQ(heap, Block::At(hw::kHeapBase));
    EXPECT_EQ(heap->state, BLOCK_FREE);
    // The block's own header takes the first 32 bytes of the area, so neither its size nor
    // totalFree includes them.
    EXPECT_EQ(heap->actualSize, kAreaLength - 32);
    EXPECT_EQ(heap->size, kAreaLength - 32);
    // align holds the alignment minus one, so 15 stands for 16-byte alignment.
    EXPECT_EQ(heap->align, 15);
    EXPECT_EQ(heap->next, 0u);
    EXPECT_EQ(heap->previous, 0u);
    EXPECT_EQ(heap->Pointer(), reinterpret_cast<char*>(heap) + 32);
    EXPECT_EQ(totalFree, kAreaLength - 32);
    EXPECT_EQ(totalUsed, 0u);
    EXPECT_EQ(maxUsed, 0u);
    EXPECT_EQ(numFreeBlocks, 1);
    EXPECT_EQ(numUsedBlocks, 0);
    EXPECT_EQ(pFirstFreeBlock, heap);
    EXPECT_EQ(usedFill, u128(0));
    EXPECT_TRUE(heap->Validate());
    EXPECT_TRUE(WalkHeap());
}

// Blocks are carved from the top of the free block; the header and actualSize (not the request)
// are what the totals count, and alignment can widen actualSize beyond the rounded request.
TEST_F(BlockHeap, CarvesFromTheEndAndCountsHeaderPlusActualSize) {
    // actualSize runs from the aligned data start to the end of the free block. With the end at
    // 0x1FE8000, 100 bytes round up to 112, giving 0x1FE7F90; alignment 64 moves the start down to
    // 0x1FE7F80, so actualSize becomes 128. A request for 0 bytes still gets a header, with its
    // data pointer at the very top.
    struct Case { unsigned size; int alignment; u32 actualSize; };
    const Case cases[] = {
        {65, 16, 80}, {100, 16, 112}, {112, 16, 112}, {100, 64, 128}, {100, 4096, 4096}, {40, 128, 128},
        {0, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " alignment " << c.alignment);
        HeapInit();
        void* p = HeapAllocate(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(InPools(p));
        Block* b = BlockOf(p);
        EXPECT_EQ(b->state, BLOCK_ALLOCATED);
        EXPECT_EQ(b->size, c.size);
        EXPECT_EQ(b->actualSize, c.actualSize);
        EXPECT_EQ(b->align, c.alignment - 1);
        EXPECT_EQ(Guest(p) + b->actualSize, hw::kHeapTop);
        EXPECT_EQ(Guest(p) % c.alignment, 0u);
        EXPECT_EQ(b->previous, heap->Guest());
        EXPECT_EQ(HeapFind(p), b);
        // The totals below are read after this call, so shrinking to one byte must return the same
        // block and leave its actualSize counted as before.
        EXPECT_EQ(BlockResize(p, 1), b);
        EXPECT_EQ(totalUsed, 32 + c.actualSize);
        EXPECT_EQ(totalFree, kAreaLength - 32 - (32 + c.actualSize));
        EXPECT_EQ(heap->actualSize, kAreaLength - 32 - (32 + c.actualSize));
        EXPECT_EQ(numUsedBlocks, 1);
        EXPECT_TRUE(WalkHeap());
        HeapFree(p);
        // Read after the free on purpose: the peak has to survive totalUsed dropping back to 0.
        EXPECT_EQ(maxUsed, 32 + c.actualSize);
        EXPECT_EQ(totalUsed, 0u);
        EXPECT_TRUE(WalkHeap());
    }
}

// Row with F used up, d (256) and b (1024) freed: d is the first free block, b the second.
TEST_F(BlockHeap, ExactSizeReuseAndRefusedSplits) {
    struct Case {
        const char* what;
        unsigned size;
        char from;   // 'd', 'b', or 0 for no space
        bool whole;  // the block is reused without a new header
        u32 dLeft;   // d's actualSize afterwards
    };
    // A split needs room for the rounded request plus a 32-byte header, and something must be left
    // over. From d's 256 bytes, 240 leaves 256 - 240 - 32 = -16 and 224 leaves 0, so both go on to
    // b, while 208 leaves 16 and splits d. 241 rounds up to 256 and fits exactly.
    const Case cases[] = {
        {"exact size", 256, 'd', true, 0},
        {"rounds up to exact", 241, 'd', true, 0},
        {"remainder -16 moves on", 240, 'b', false, 256},
        {"remainder 0 moves on", 224, 'b', false, 256},
        {"remainder 16 splits", 208, 'd', false, 16},
        {"exact size of the second", 1024, 'b', true, 256},
        {"too big for both", 1025, 0, false, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeapInit();
        // c stays allocated between d and b. Without it the two freed blocks would merge, and
        // there would be no second block to move on to.
        Row row(true, {256, 1024, 256, 256, 256});
        HeapFree(row.data['d']);
        HeapFree(row.data['b']);
        ASSERT_EQ(pFirstFreeBlock, row['d']);
        ASSERT_TRUE(WalkHeap());
        const int blocksBefore = CountBlocks();
        const unsigned serial = blockCount;

        u8* p = static_cast<u8*>(HeapAllocateZeroed(c.size));
        ASSERT_TRUE(WalkHeap());
        if (!c.from) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(CountBlocks(), blocksBefore);
            // A failed request has no block to inspect, so the remaining checks are skipped.
            continue;
        }
        ASSERT_NE(p, nullptr);
        Block* src = row[c.from];
        u8* srcEnd = row.data[c.from] + (c.from == 'd' ? 256 : 1024);
        if (c.whole) {
            EXPECT_EQ(p, row.data[c.from]);
            EXPECT_EQ(CountBlocks(), blocksBefore);
            // Whole reuse still renews the header's identity, taking the value blockCount had
            // before the call.
            EXPECT_EQ(BlockOf(p)->identity, s16(serial));
        } else {
            // A split hands out the upper end of the free block. For 208 bytes from d, the new
            // header sits 16 bytes into d's data and the new data at 48, and 48 + 208 = 256.
            EXPECT_EQ(p + ((c.size + 15) & ~15u), srcEnd);
            EXPECT_EQ(CountBlocks(), blocksBefore + 1);
            EXPECT_EQ(src->state, BLOCK_FREE);
        }
        EXPECT_EQ(BlockOf(p)->size, c.size);
        // When d is reused whole its header describes the new allocation, so dLeft means nothing
        // for that case.
        if (c.from != 'd' || !c.whole) {
            EXPECT_EQ(row['d']->actualSize, c.dLeft);
        }
        EXPECT_EQ(blockCount, serial + 1);
        // The garbage the previous owner left is gone.
        for (unsigned i = 0; i < c.size; ++i) ASSERT_EQ(p[i], 0) << "byte " << i;
    }
}

TEST_F(BlockHeap, FreeingCoalescesWithFreeNeighbours) {
    struct Case {
        const char* what;
        bool consumeFirst;
        const char* freedBefore;
        char freed;
        char start;  // block whose header starts the merged free block ('F' = the first block)
        char end;    // block whose header ends it ('T' = the top of the heap)
    };
    const Case cases[] = {
        {"between two free blocks", true, "db", 'c', 'd', 'a'},
        {"after a free block", true, "d", 'c', 'd', 'b'},
        {"before a free block", true, "b", 'c', 'c', 'a'},
        {"no free neighbour", true, "", 'c', 'c', 'b'},
        {"last block next to a free one", true, "b", 'a', 'b', 'T'},
        {"last block alone", true, "", 'a', 'a', 'T'},
        {"next to the first block", false, "", 'e', 'F', 'd'},
        {"everything", false, "aceb", 'd', 'F', 'T'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeapInit();
        Row row(c.consumeFirst);
        // The string gives the order of the frees. In "everything", e joins the first block and b
        // joins a and c, so the final free of d has a free run on both sides.
        for (const char* q = c.freedBefore; *q; ++q) HeapFree(row.data[*q]);
        HeapFree(row.data[c.freed]);
        ASSERT_TRUE(WalkHeap());

        Block* merged = c.start == 'F' ? heap : row[c.start];
        const u32 end = c.end == 'T' ? hw::kHeapTop : row[c.end]->Guest();
        EXPECT_EQ(merged->state, BLOCK_FREE);
        // Merging also absorbs the headers in between: c freed between d and b gives 256 + 32 +
        // 256 + 32 + 256 = 832 bytes.
        EXPECT_EQ(merged->pointer + merged->actualSize, end);
        EXPECT_EQ(merged->size, merged->actualSize);
        EXPECT_EQ(numFreeBlocks, 1);
        EXPECT_EQ(pFirstFreeBlock, merged);
    }
}

TEST_F(BlockHeap, IdentityIsTheLowSixteenBitsOfBlockCount) {
    // The values straddle the signed 16-bit limits: 0x7FFF stays 32767, 0x8000 becomes -32768, and
    // 0x1FFFF becomes -1. The last one also makes blockCount itself wrap to 0.
    const unsigned starts[] = {0, 0x7FFF, 0x8000, 0x12345, 0x1FFFF, 0xFFFFFFFFu};
    for (unsigned start : starts) {
        SCOPED_TRACE(start);
        HeapInit();
        blockCount = start;
        void* p = HeapAllocate(100);
        EXPECT_EQ(BlockOf(p)->identity, s16(u16(start)));
        EXPECT_EQ(blockCount, start + 1);
        Block* b = static_cast<Block*>(HeapAllocate(100));  // scratch header inside a block's data
        // The allocation above advanced the counter, so it is set again before Init is called
        // directly.
        blockCount = start;
        EXPECT_EQ(b->Init(BLOCK_FREE, 1, 16, 15, -1, "test"), s16(u16(start)));
    }
}

TEST_F(BlockHeap, MaxUsedNeverFalls) {
    void* p[6] = {};
    unsigned seen = 0;
    // A positive step allocates that many thousand bytes into the slot of the same number, and a
    // negative one frees it. The peak is 7072, with blocks 3 and 4 live (3008 + 32 + 4000 + 32),
    // so the later 5040 for block 5 must not lower it.
    const int steps[] = {+1, +2, -1, +3, -2, +4, -3, -4, +5, -5};
    for (int s : steps) {
        if (s > 0) p[s] = HeapAllocate(1000u * unsigned(s));
        else HeapFree(p[-s]);
        EXPECT_GE(maxUsed, seen);
        EXPECT_GE(maxUsed, totalUsed);
        seen = std::max(seen, totalUsed);
        EXPECT_EQ(maxUsed, seen);
    }
    EXPECT_EQ(totalUsed, 0u);
    EXPECT_GT(maxUsed, 0u);
}

// Zeroed memory (HeapAllocateZeroed, and the game's new and C calls through it) reads as zero
// however it is found: a fresh carve, a carve where a freed block was, a pool slot someone else
// dirtied.
TEST_F(BlockHeap, ZeroedMemoryReadsAsZero) {
    struct Entry {
        const char* what;
        // One signature for all entries: HeapMemalign takes its arguments the other way round, and
        // HeapMalloc and new ignore the alignment.
        void* (*allocate)(unsigned size, int alignment);
    };
    const Entry entries[] = {
        {"HeapAllocateZeroed", [](unsigned n, int a) { return HeapAllocateZeroed(n, a); }},
        {"HeapMemalign", [](unsigned n, int a) { return HeapMemalign(std::size_t(a), n); }},
        {"HeapMalloc", [](unsigned n, int) { return HeapMalloc(n); }},
        {"new", [](unsigned n, int) { return HeapAllocateForNew(n, -1, "new operator"); }},
    };
    struct Case { unsigned size; int alignment; };
    const Case cases[] = {{12, 16}, {64, 64}, {100, 16}, {5000, 16}, {300, 256}};
    for (const Entry& e : entries)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << e.what << " size " << c.size);
            HeapInit();
            u8* p = static_cast<u8*>(e.allocate(c.size, c.alignment));
            std::memset(p, 0xCD, c.size);
            HeapFree(p);
            u8* q = static_cast<u8*>(e.allocate(c.size, c.alignment));
            // The second request must land on the memory just dirtied, or the zero check would
            // prove nothing.
            ASSERT_EQ(q, p);
            for (unsigned i = 0; i < c.size; ++i) ASSERT_EQ(q[i], 0) << "byte " << i;
        }
}

TEST(QuadFill, PutsPatternByteKOnAddressesCongruentToK) {
    u128 pattern = 0;
    // Byte k of the pattern is 0x10 + k, so a byte read back tells which pattern position it came
    // from.
    for (int k = 0; k < 16; ++k) pattern |= u128(0x10 + k) << (8 * k);
    struct Case { unsigned offset, n; };
    const Case cases[] = {{0, 0}, {0, 16}, {0, 33}, {3, 1}, {3, 13}, {3, 14}, {5, 40}, {15, 2}, {8, 100}, {3, 200}};
    // The 16-byte alignment makes an index's low four bits equal its address's. The longest case
    // ends at 16 + 3 + 200 = 219, leaving guard bytes on both sides.
    alignas(16) static u8 buffer[256];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " n " << c.n);
        std::memset(buffer, 0xEE, sizeof(buffer));
        u8* p = buffer + 16 + c.offset;
        QuadFill(p, c.n, &pattern);
        for (unsigned i = 0; i < sizeof(buffer); ++i) {
            const u8* a = buffer + i;
            const bool inside = a >= p && a < p + c.n;
            // The pattern is tied to the address, not to the start of the fill: offset 3 starts at
            // index 19, and that byte must be 0x13, not 0x10.
            ASSERT_EQ(buffer[i], inside ? 0x10 + (reinterpret_cast<uintptr_t>(a) & 15) : 0xEE) << "byte " << i;
        }
    }
}

TEST(QuadTest, ComparesWholeQuadwords) {
    const u128 pattern = (u128(0x0123456789ABCDEFull) << 64) | 0xFEDCBA9876543210ull;
    alignas(16) u8 buffer[64];
    QuadFill(buffer, sizeof(buffer), &pattern);
    EXPECT_TRUE(QuadTest(buffer, 4, pattern));
    EXPECT_TRUE(QuadTest(buffer, 0, pattern));
    EXPECT_FALSE(QuadTest(buffer, 4, pattern + 1));
    // Byte 63 lies in the fourth quadword, so a count of 4 must see the change and a count of 3
    // must not.
    buffer[63] ^= 1;
    EXPECT_FALSE(QuadTest(buffer, 4, pattern));
    EXPECT_TRUE(QuadTest(buffer, 3, pattern));
}

TEST_F(BlockHeap, NullLinkAssertsWithTheHeapsText) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled out";
#endif
    // Two headers on is 64 bytes into the data, so the 32-byte scratch header fits well inside the
    // 256.
    Block* b = BlockOf(HeapAllocate(256)) + 2;  // scratch header inside the block's data
    const Snapshot before = Snapshot::Take();
    testing::internal::CaptureStdout();
    b->LinkAfter(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(IsAssertion(out, "Heap/Block.cpp", "pBefore")) << out;
    EXPECT_TRUE(Snapshot::Take() == before);
    EXPECT_TRUE(WalkHeap());
}

// The last free block used whole leaves no free block: block requests fail, pools still serve, and
// the next free makes the freed block the first free block again.
TEST_F(BlockHeap, NoFreeBlockLeftThenFreeRestoresSearching) {
    void* all = HeapAllocate(heap->actualSize);
    ASSERT_EQ(all, heap->Pointer());
    EXPECT_EQ(pFirstFreeBlock, nullptr);
    EXPECT_EQ(numFreeBlocks, 0);
    EXPECT_TRUE(WalkHeap());

    EXPECT_EQ(HeapAllocate(100), nullptr);
    // A request for 4 bytes needs a free block just as 100 does, whereas 12 is served from a pool.
    EXPECT_EQ(HeapAllocate(4), nullptr);
    void* slot = HeapAllocate(12);
    EXPECT_TRUE(InPools(slot));

    EXPECT_EQ(HeapFree(all), heap);
    EXPECT_EQ(pFirstFreeBlock, heap);
    EXPECT_TRUE(WalkHeap());
    void* p = HeapAllocate(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Guest(p) + 112, hw::kHeapTop);
    EXPECT_TRUE(WalkHeap());
}

TEST_F(BlockHeap, SizesThatCannotFitFailCleanly) {
    // The first size is 16 bytes more than the empty heap's single block holds. The last two sit
    // at the 32-bit limit: 0xFFFFFFF0 plus a 32-byte header wraps to 16, and rounding 0xFFFFFFFF
    // up to 16 wraps to 0.
    const unsigned sizes[] = {kAreaLength - 16, kAreaLength, 0xFFFFFFF0u, 0xFFFFFFFFu};
    for (unsigned size : sizes) {
        EXPECT_EQ(HeapAllocate(size), nullptr) << size;
        EXPECT_EQ(HeapAllocate(size, 4096), nullptr) << size;
    }
    // Cut to 32 bits this size would be 0, which is a request the heap does grant, so it has to be
    // rejected at full width.
    EXPECT_EQ(HeapMalloc(std::size_t(1) << 33), nullptr);
    EXPECT_TRUE(WalkHeap());
    EXPECT_EQ(numUsedBlocks, 0);
}

TEST_F(BlockHeap, ReinitialisingStartsOverWithTheSameLayout) {
    void* first = HeapAllocate(100);
    void* slot = HeapAllocate(12);
    u8* table = gHeapSmallTable;
    HeapAllocate(5000);
    HeapInit();
    EXPECT_EQ(gHeapSmallTable, table);
    EXPECT_EQ(numUsedBlocks, 0);
    EXPECT_EQ(blockCount, 1u);
    EXPECT_EQ(gHeapSmallTableFlags[60], 0u);
    // The same requests in the same order must give the same addresses as before the restart.
    EXPECT_EQ(HeapAllocate(100), first);
    EXPECT_EQ(HeapAllocate(12), slot);
    EXPECT_TRUE(WalkHeap());
}

} // namespace
