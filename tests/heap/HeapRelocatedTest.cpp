// The listing of relocated blocks: what is listed, what a forgotten range takes with it, the oldest
// entry giving way when the list is full, and the heap forgetting what it takes back.
#include "System/Heap/Relocated.h"

#include "HeapWalk.h"

#include <algorithm>
#include <vector>

using namespace heaptest;

namespace {

class Relocated : public testing::Test {
protected:
    // Starting over forgets every listing in the heap.
    void SetUp() override {
        HeapInit();
        block = static_cast<u8*>(HeapAllocate(4096));
    }
    u8* block = nullptr;
};

TEST_F(Relocated, AForgottenRangeTakesExactlyTheListingsInsideIt) {
    struct Case {
        const char* what;
        unsigned start, length;
        std::vector<unsigned> kept; // of the listings at 0, 16, 32, 48, 4000
    };
    const Case cases[] = {
        {"nothing", 8, 0, {0, 16, 32, 48, 4000}},
        {"one at the start", 16, 1, {0, 32, 48, 4000}},
        {"up to the next one's start", 0, 32, {32, 48, 4000}},
        {"across the middle", 17, 32, {0, 16, 4000}},
        {"between two", 49, 3000, {0, 16, 32, 48, 4000}},
        {"the whole block", 0, 4096, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (unsigned at : {4000u, 32u, 0u, 48u, 16u}) RelocatedList(block + at);
        RelocatedForget(block + c.start, c.length);
        for (unsigned at : {0u, 16u, 32u, 48u, 4000u}) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), at) != c.kept.end();
            EXPECT_EQ(RelocatedIsListed(block + at), kept ? TRUE : FALSE) << "offset " << at;
        }
        RelocatedForget(block, 4096);
    }
}

TEST_F(Relocated, WhenTheListIsFullTheOldestGivesWay) {
    // Listed from the top down, so that the oldest entry is not the lowest address; listing one
    // again does not make it younger.
    for (unsigned i = 0; i < 64; ++i) RelocatedList(block + 4032 - 64 * i);
    RelocatedList(block + 4032);
    RelocatedList(block + 8);
    EXPECT_FALSE(RelocatedIsListed(block + 4032)) << "the oldest gave way";
    for (unsigned i = 1; i < 64; ++i) EXPECT_TRUE(RelocatedIsListed(block + 4032 - 64 * i)) << i;
    EXPECT_TRUE(RelocatedIsListed(block + 8));
    RelocatedList(block + 24);
    EXPECT_FALSE(RelocatedIsListed(block + 3968)) << "then the next oldest";
    EXPECT_TRUE(RelocatedIsListed(block + 8));
    EXPECT_TRUE(RelocatedIsListed(block + 24));
}

TEST_F(Relocated, OnlyMainMemoryIsListed) {
    static u8 host[64];
    RelocatedList(host);
    EXPECT_FALSE(RelocatedIsListed(host));
    RelocatedList(nullptr);
    EXPECT_FALSE(RelocatedIsListed(nullptr));
}

// Freeing a block or a pool slot forgets the listings in its bytes and no others; so does starting
// the heap over.
TEST_F(Relocated, TheHeapForgetsWhatItTakesBack) {
    u8* next = static_cast<u8*>(HeapAllocate(256)); // just below block
    u8* slots[2] = {static_cast<u8*>(HeapAllocate(3, 4)), static_cast<u8*>(HeapAllocate(3, 4))};
    ASSERT_TRUE(InPools(slots[0]));
    ASSERT_EQ(slots[1], slots[0] + 4);
    for (u8* p : {block, block + 4080, next, slots[0], slots[1]}) RelocatedList(p);

    HeapFree(block);
    EXPECT_FALSE(RelocatedIsListed(block));
    EXPECT_FALSE(RelocatedIsListed(block + 4080));
    EXPECT_TRUE(RelocatedIsListed(next));
    HeapFree(slots[0]);
    EXPECT_FALSE(RelocatedIsListed(slots[0]));
    EXPECT_TRUE(RelocatedIsListed(slots[1])) << "the neighbouring slot's listing stays";
    HeapInit();
    EXPECT_FALSE(RelocatedIsListed(next));
    EXPECT_FALSE(RelocatedIsListed(slots[1]));
}

} // namespace
