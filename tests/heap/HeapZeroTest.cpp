// Zeroed blocks read zero whether the heap filled them or knew their memory was still zero: on a
// freshly cleared arena, over memory a previous run of the heap left dirty, where plain blocks
// were written and freed, and through the long (streamed) fill.
#include "HeapWalk.h"

#include <random>
#include <vector>

using namespace heaptest;

namespace {

// The heap starts over on an arena that reads zero, or on one a previous run of the heap wrote
// all over (every byte of the area handed out, written and given back).
void StartOnClearedArena() {
    hw::ResetMainMemory();
    HeapInit();
}

void StartOnDirtyArena() {
    HeapInit();
    void* all = HeapAllocate(heap->actualSize);
    std::memset(all, 0xEE, kAreaLength - sizeof(Block));
    HeapFree(all);
    HeapInit();
}

testing::AssertionResult ReadsZero(const void* p, unsigned n) {
    if (p == nullptr) return testing::AssertionFailure() << "no block";
    static const u8 zeros[4096] = {};
    const u8* q = static_cast<const u8*>(p);
    for (unsigned at = 0; at < n; at += sizeof zeros) {
        const unsigned piece = n - at < sizeof zeros ? n - at : unsigned(sizeof zeros);
        if (std::memcmp(q + at, zeros, piece) == 0) continue;
        for (unsigned i = at;; ++i)
            if (q[i] != 0) return testing::AssertionFailure() << "byte " << i << " of " << n << " is " << int(q[i]);
    }
    return testing::AssertionSuccess();
}

void* Dirty(void* p, unsigned n) {
    std::memset(p, 0xCD, n);
    return p;
}

struct Case {
    const char* what;
    void (*start)();
    // Runs the steps and returns the last zeroed block with its size.
    std::pair<void*, unsigned> (*steps)();
};

const Case kCases[] = {
    {"never used memory, short, long and aligned", StartOnClearedArena,
     [] {
         for (auto [size, alignment] : {std::pair{100u, 16}, {5000u, 16}, {300u, 256}})
             if (!ReadsZero(HeapAllocateZeroed(size, alignment), size)) return std::pair<void*, unsigned>{nullptr, 0};
         return std::pair{HeapAllocateZeroed(70001), 70001u};
     }},
    {"where a plain block was written and freed", StartOnClearedArena,
     [] {
         HeapFree(Dirty(HeapAllocate(5000), 5000));
         return std::pair{HeapAllocateZeroed(5000), 5000u};
     }},
    {"over the headers of freed blocks, their data never written", StartOnClearedArena,
     [] {
         void* a = HeapAllocate(5000);
         void* b = HeapAllocateZeroed(5000, 4096);
         HeapFree(a);
         HeapFree(b);
         return std::pair{HeapAllocateZeroed(16000), 16000u};
     }},
    {"over a freed block's header, ending below where its data was", StartOnClearedArena,
     [] {
         // The 80-byte block's header lies 112 to 80 bytes below the top of the heap (a 4 KiB
         // boundary); the aligned block ends 96 bytes below it, across that header.
         HeapFree(HeapAllocate(80));
         return std::pair{HeapAllocateZeroed(4000, 4096), 4000u};
     }},
    {"where the whole area was handed out plain, written and freed", StartOnClearedArena,
     [] {
         HeapFree(Dirty(HeapAllocate(heap->actualSize), heap->actualSize));
         return std::pair{HeapAllocateZeroed(5000), 5000u};
     }},
    {"a freed block handed out whole", StartOnClearedArena,
     [] {
         void* a = Dirty(HeapAllocate(992), 992);
         HeapAllocate(992);
         HeapFree(a);
         HeapAllocate(heap->actualSize);  // the first block used up: the exact fit is next
         return std::pair{HeapAllocateZeroed(992), 992u};
     }},
    {"where a zeroed block was written and freed", StartOnClearedArena,
     [] {
         HeapFree(Dirty(HeapAllocateZeroed(70000), 70000));
         return std::pair{HeapAllocateZeroed(70000), 70000u};
     }},
    {"memory a previous run of the heap wrote, long fill", StartOnDirtyArena,
     [] { return std::pair{HeapAllocateZeroed(65536 + 48, 128), 65536u + 48}; }},
    {"memory a previous run of the heap wrote, short fill", StartOnDirtyArena,
     [] { return std::pair{HeapAllocateZeroed(300), 300u}; }},
    {"memory a previous run of the heap wrote, whole first block", StartOnDirtyArena,
     [] {
         const unsigned all = heap->actualSize;
         return std::pair{HeapAllocateZeroed(all), all};
     }},
};

TEST(HeapZero, ZeroedBlocksReadZeroWhetherFilledOrKnownZero) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        c.start();
        auto [p, size] = c.steps();
        EXPECT_TRUE(ReadsZero(p, size));
        EXPECT_TRUE(WalkHeap());
    }
}

// A long mixed run: every block is written all over once handed out, and every zeroed block
// must read zero first, however the memory under it was used before.
TEST(HeapZero, ARandomRunOfPlainAndZeroedBlocksNeverHandsOutDirtyZeroedMemory) {
    for (auto start : {StartOnClearedArena, StartOnDirtyArena}) {
        start();
        std::mt19937 rng(34);
        struct Live { void* p; unsigned size; };
        std::vector<Live> live;
        const int alignments[] = {16, 16, 16, 64, 128, 4096};
        for (int step = 0; step < 4000; ++step) {
            if (!live.empty() && rng() % 5 < 2) {
                const size_t i = rng() % live.size();
                HeapFree(live[i].p);
                live[i] = live.back();
                live.pop_back();
                continue;
            }
            const unsigned size = rng() % 8 == 0 ? 2048 + rng() % 60000 : 1 + rng() % 1500;
            const int alignment = alignments[rng() % 6];
            const bool zeroed = rng() % 2 == 0;
            void* p = zeroed ? HeapAllocateZeroed(size, alignment) : HeapAllocate(size, alignment);
            ASSERT_NE(p, nullptr);
            if (zeroed) {
                ASSERT_TRUE(ReadsZero(p, size)) << "step " << step << " size " << size;
            }
            live.push_back({Dirty(p, size), size});
        }
        EXPECT_TRUE(WalkHeap());
    }
}

} // namespace
