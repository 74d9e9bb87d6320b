// HeapFindSpace answers from an index of the free blocks, not by walking the list; whatever the
// heap has been through, its answer must be the walk's: the first free block from the given one
// on that holds the need. The heap is filled end to end and holed, so that the answers lie in
// every part of it, then the holes are shrunk and merged so that the index's bounds go stale.
#include "HeapWalk.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace heaptest;

namespace {

Block* WalkFindSpace(Block* from, unsigned need) {
    for (Block* b = from; b; b = b->Next())
        if (b->state == BLOCK_FREE && b->actualSize >= need) return b;
    return nullptr;
}

const unsigned kNeeds[] = {0, 1, 16, 17, 48, 1000, 4096, 12000, 40000, 100000, 1u << 20, 5u << 20,
                           kAreaLength - 32, kAreaLength, 0xFFFFFFFFu};

// Every need from a spread of starting blocks, free and allocated, first and last.
testing::AssertionResult AgreesWithTheWalk(const char* stage) {
    std::vector<Block*> blocks;
    for (Block* b = heap; b; b = b->Next()) blocks.push_back(b);
    std::vector<Block*> starts;
    for (size_t i = 0; i < blocks.size(); i += blocks.size() / 97 + 1) starts.push_back(blocks[i]);
    starts.push_back(blocks.back());
    for (Block* from : starts) {
        for (unsigned need : kNeeds) {
            Block* const expected = WalkFindSpace(from, need);
            Block* const found = HeapFindSpace(from, need);
            if (found != expected)
                return testing::AssertionFailure()
                       << stage << ": from " << std::hex << from->Guest() << " for " << std::dec << need
                       << " bytes found " << std::hex << (found ? found->Guest() : 0u) << ", the walk "
                       << (expected ? expected->Guest() : 0u);
        }
    }
    if (HeapFindSpace(nullptr, 0) != nullptr) return testing::AssertionFailure() << stage << ": found from no block";
    return testing::AssertionSuccess();
}

TEST(HeapFindSpace, FindsWhatAWalkOfTheListFindsAfterFillingHolingShrinkingAndMerging) {
    HeapInit();
    std::mt19937 rng(99);
    std::vector<void*> live;
    // End to end: blocks of 16 bytes to 24 KiB until the heap is full.
    for (;;) {
        const unsigned size = 1u << std::uniform_int_distribution<unsigned>(4, 14)(rng);
        void* p = HeapAllocate(size + std::uniform_int_distribution<unsigned>(0, size)(rng));
        if (!p) break;
        live.push_back(p);
    }
    ASSERT_GT(live.size(), 1000u);
    ASSERT_TRUE(AgreesWithTheWalk("full"));

    // Holes of every size everywhere: a random half freed, neighbours merging.
    std::shuffle(live.begin(), live.end(), rng);
    const size_t half = live.size() / 2;
    for (size_t i = half; i < live.size(); ++i) HeapFree(live[i]);
    live.resize(half);
    ASSERT_TRUE(WalkHeap());
    ASSERT_TRUE(AgreesWithTheWalk("holed"));

    // Carving shrinks holes from the first fit on, whole fits remove them: bounds go stale.
    for (int i = 0; i < 3000; ++i) {
        const unsigned size = std::uniform_int_distribution<unsigned>(0, 20000)(rng);
        if (void* p = HeapAllocate(size, i % 7 == 0 ? 4096 : 16)) live.push_back(p);
    }
    ASSERT_TRUE(AgreesWithTheWalk("shrunk"));

    // Most of what is left goes back, merging holes into large free runs again.
    std::shuffle(live.begin(), live.end(), rng);
    for (size_t i = live.size() / 8; i < live.size(); ++i) HeapFree(live[i]);
    live.resize(live.size() / 8);
    ASSERT_TRUE(WalkHeap());
    ASSERT_TRUE(AgreesWithTheWalk("merged"));

    for (void* p : live) HeapFree(p);
    ASSERT_TRUE(AgreesWithTheWalk("empty"));
    EXPECT_EQ(HeapFindSpace(heap, kAreaLength - 32), heap);
}

// A search remembers the run of holes it passed, so that the same request again starts past
// them; a block in that run that grows, or a new free block there, must be found all the same,
// and so must what lies beyond the block the last search found once that block is taken.
TEST(HeapFindSpace, ARepeatedSearchFindsWhatChangedInTheHolesItPassedBefore) {
    HeapInit();
    void* top = HeapAllocate(1u << 16);
    std::vector<void*> blocks(400);
    for (void*& p : blocks) p = HeapAllocate(96);
    for (size_t i = 0; i < blocks.size(); i += 2) HeapFree(blocks[i]);
    HeapFree(top);
    HeapAllocate(heap->actualSize);  // the bottom block taken: the holes come first
    Block* const first = pFirstFreeBlock;
    // Each step changes the heap after a search past the holes, then asks again.
    const struct {
        const char* what;
        void (*change)(std::vector<void*>&);
    } steps[] = {
        {"as built", [](std::vector<void*>&) {}},
        {"a block between two holes freed, the three merged",
         [](std::vector<void*>& b) { HeapFree(b[201]); b[201] = nullptr; }},
        {"the merged hole carved", [](std::vector<void*>& b) { b[201] = HeapAllocate(200); }},
        {"the carved block freed again", [](std::vector<void*>& b) { HeapFree(b[201]); b[201] = nullptr; }},
        {"a block near the top freed, two holes merged with it", [](std::vector<void*>& b) { HeapFree(b[1]); b[1] = nullptr; }},
        {"the block found taken whole", [](std::vector<void*>&) {
             ASSERT_NE(HeapAllocate(HeapFindSpace(pFirstFreeBlock, 300)->actualSize), nullptr);
         }},
    };
    for (const auto& step : steps) {
        for (unsigned need : {200u, 300u, 200u}) HeapFindSpace(first, need);
        step.change(blocks);
        for (unsigned need : {200u, 96u, 300u, 600u, 200u})
            ASSERT_EQ(HeapFindSpace(first, need), WalkFindSpace(first, need)) << step.what << ", " << need << " bytes";
    }
}

} // namespace

namespace {

// The usual free merges a block into the free run just above it, and the index hears where that
// run now starts only when it is next asked. Whatever reaches the run first (an exact fit taking
// it whole, a free merging it from both sides, a carve, another free growing it down again), the
// heap must look as if the index had been told at once.
TEST(HeapFindSpace, AFreeRunJustGrownDownIsFoundTakenAndMergedAsAnyOther) {
    struct Blocks {
        void *top, *mid, *low, *rest;
    };
    const struct {
        const char* what;
        void (*then)(Blocks&);
    } cases[] = {
        {"left alone", [](Blocks&) {}},
        {"taken whole by an exact fit",
         [](Blocks& b) { ASSERT_EQ(HeapAllocate(BlockOf(b.mid)->actualSize), b.mid); }},
        {"grown down again by the block below", [](Blocks& b) { HeapFree(b.low); }},
        {"grown down again, then taken whole", [](Blocks& b) {
             HeapFree(b.low);
             ASSERT_EQ(HeapAllocate(BlockOf(b.low)->actualSize), b.low);
         }},
        {"merged from both sides by the block below", [](Blocks& b) {
             HeapFree(b.rest);
             HeapFree(b.low);
         }},
        {"carved from", [](Blocks&) { ASSERT_NE(HeapAllocate(100), nullptr); }},
        {"carved where it began, that block given back between blocks in use", [](Blocks& b) {
             void* const again = HeapAllocate(1u << 16);
             ASSERT_EQ(again, b.top);
             ASSERT_NE(HeapAllocate(100), nullptr);
             HeapFree(again);
         }},
        {"carved from, then grown down", [](Blocks& b) {
             ASSERT_NE(HeapAllocate(100), nullptr);
             HeapFree(b.low);
         }},
    };
    for (const auto& c : cases) {
        HeapInit();
        Blocks b{};
        b.top = HeapAllocate(1u << 16);
        b.mid = HeapAllocate(4096);
        b.low = HeapAllocate(1024);
        b.rest = HeapAllocate(heap->actualSize);  // the bottom block taken whole: no free block left
        ASSERT_EQ(pFirstFreeBlock, nullptr);
        HeapFree(b.top);
        HeapFree(b.mid);  // merged into the run above, which now starts at mid
        c.then(b);
        ASSERT_TRUE(WalkHeap()) << c.what;
        ASSERT_EQ(pFirstFreeBlock, WalkFindSpace(heap, 1)) << c.what;
        ASSERT_TRUE(AgreesWithTheWalk(c.what));
    }
}

} // namespace
