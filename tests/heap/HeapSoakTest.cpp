// A long random run of allocations and frees of every kind, checking after each step that nothing
// handed out overlaps anything else and, every so often, every invariant of the block list.
#include "HeapWalk.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace heaptest;

namespace {

// Drives the heap with a fixed random seed, so a failing step can be repeated. Each allocation is
// filled with a tag byte and kept in a list with its size; release checks that the tag is intact
// before freeing, which is how an overlap with another allocation shows up. WalkHeap runs every
// 101 steps, and at the end everything is freed and the heap must be back to one free block.
struct Live {
    u8* p;
    unsigned size;
    u8 tag;
};

struct Request {
    unsigned size;
    int alignment;
};

// Out of 100 draws about 40 are pool sized, 40 are ordinary blocks, 19 have wide alignments and 1
// is large, from 8 KiB to 512 KiB.
Request Draw(std::mt19937& rng) {
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    auto pick = [&](std::initializer_list<int> choices) {
        return *(choices.begin() + std::uniform_int_distribution<size_t>(0, choices.size() - 1)(rng));
    };
    if (kind < 40) return {std::uniform_int_distribution<unsigned>(0, 64)(rng), pick({1, 4, 8, 16, 32, 64})};
    if (kind < 80) return {std::uniform_int_distribution<unsigned>(65, 2048)(rng), 16};
    if (kind < 99) return {std::uniform_int_distribution<unsigned>(1, 4096)(rng), pick({32, 64, 128, 256, 4096})};
    return {std::uniform_int_distribution<unsigned>(8192, 1u << 19)(rng), 16};
}

TEST(HeapSoak, RandomAllocationsKeepTheBlockListSound) {
    HeapInit();
    std::mt19937 rng(20240607);
    std::vector<Live> live;
    unsigned lastMax = 0;
    u8 nextTag = 1;

    auto release = [&](size_t i) {
        const Live l = live[i];
        for (unsigned k = 0; k < l.size; ++k)
            ASSERT_EQ(l.p[k], l.tag) << "allocation overwritten at byte " << k;
        HeapFree(l.p);
        // The last entry fills the gap, since the order of the list does not matter.
        live[i] = live.back();
        live.pop_back();
    };

    for (int step = 0; step < 30000; ++step) {
        // Allocating is a little likelier than freeing, so the list grows until the cap of 1500
        // forces a free.
        const bool doFree = !live.empty() && (live.size() >= 1500 || std::bernoulli_distribution(0.45)(rng));
        if (doFree) {
            release(std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng));
            // A failed ASSERT inside release leaves only the lambda, so the test has to stop
            // itself here.
            if (HasFatalFailure()) return;
        } else {
            const Request r = Draw(rng);
            // Every other request asks for zeroed memory.
            const bool zeroed = step % 2 == 0;
            u8* p = static_cast<u8*>(zeroed ? HeapAllocateZeroed(r.size, r.alignment) : HeapAllocate(r.size, r.alignment));
            ASSERT_NE(p, nullptr) << "step " << step;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % r.alignment, 0u);
            // Must come before the fill below, which overwrites the zeros.
            for (unsigned k = 0; zeroed && k < r.size; ++k) ASSERT_EQ(p[k], 0) << "new memory not zero, step " << step;
            std::memset(p, nextTag, r.size);
            live.push_back({p, r.size, nextTag});
            // Tags run from 1 to 255 and back to 1, skipping 0 so that zeroed memory never passes
            // for a tag.
            nextTag = u8(nextTag % 255 + 1);
        }
        ASSERT_GE(maxUsed, lastMax);
        lastMax = maxUsed;
        if (step % 101 == 0) {
            ASSERT_TRUE(WalkHeap()) << "step " << step;
        }
    }
    ASSERT_TRUE(WalkHeap());

    std::shuffle(live.begin(), live.end(), rng);
    while (!live.empty()) {
        release(live.size() - 1);
        if (HasFatalFailure()) return;
    }
    // Everything given back: one free block over the whole area, and empty pools.
    ASSERT_TRUE(WalkHeap());
    EXPECT_EQ(heap->state, BLOCK_FREE);
    EXPECT_EQ(heap->next, 0u);
    // The whole area less the one remaining 32-byte header.
    EXPECT_EQ(heap->actualSize, kAreaLength - 32);
    EXPECT_EQ(numUsedBlocks, 0);
    EXPECT_EQ(totalUsed, 0u);
    EXPECT_EQ(maxUsed, lastMax);
    for (unsigned w = 0; w < kHeapSmallFlagWords; ++w) ASSERT_EQ(gHeapSmallTableFlags[w], 0u) << "word " << w;
}

} // namespace
