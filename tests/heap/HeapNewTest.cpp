// Game classes' new and delete through KV_HEAP_NEW.
#include "System/Heap/HeapNew.h"

#include "HeapWalk.h"

using namespace heaptest;

namespace {

// Runs new, new[], the form taking a string and a number, and delete on classes with KV_HEAP_NEW,
// and checks the heap's own counters after them. The 200-byte class is too big for the pools and
// lands in the block list; the 16-byte one lands in a pool. SetUp resets heap and live count
// together, since the count is static.
class CBigActor {
    KV_HEAP_NEW
    CBigActor() { ++s_iLive; }
    ~CBigActor() { --s_iLive; }
    char m_aData[200] = {};
    inline static int s_iLive = 0;
};

class CSmallActor {
    KV_HEAP_NEW
    int m_iValue[4] = {1, 2, 3, 4};
};

class HeapNew : public testing::Test {
protected:
    void SetUp() override {
        HeapInit();
        CBigActor::s_iLive = 0;
    }
};

TEST_F(HeapNew, ObjectsLiveInTheGameHeap) {
    CBigActor* a = new CBigActor;
    ASSERT_NE(a, nullptr);
    Block* b = HeapFind(a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, sizeof(CBigActor));
    EXPECT_EQ(Guest(a) % 16, 0u);
    EXPECT_EQ(CBigActor::s_iLive, 1);

    CBigActor* placed = new ("CBigActor test", 42) CBigActor;
    ASSERT_NE(placed, nullptr);
    EXPECT_NE(HeapFind(placed), nullptr);

    CBigActor* many = new CBigActor[3];
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(CBigActor::s_iLive, 5);
    // Five objects but three blocks: a, placed, and one block for the whole array.
    EXPECT_EQ(numUsedBlocks, 3);

    CSmallActor* s = new CSmallActor;
    EXPECT_TRUE(InPools(s));
    EXPECT_EQ(s->m_iValue[3], 4);

    delete a;
    delete placed;
    delete[] many;
    delete s;
    CBigActor* none = nullptr;
    delete none;
    EXPECT_EQ(CBigActor::s_iLive, 0);
    EXPECT_EQ(numUsedBlocks, 0);
    // Word 60 is the first bitmap word of the 16-byte pool, so zero means the slot of s came back.
    EXPECT_EQ(gHeapSmallTableFlags[60], 0u);
    EXPECT_TRUE(WalkHeap());
}

TEST_F(HeapNew, NoSpaceGivesNullAndNoConstruction) {
    // Takes the single free block whole, so the news below find no space.
    void* all = HeapAllocate(heap->actualSize);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(new CBigActor, nullptr);
    EXPECT_EQ(new CBigActor[2], nullptr);
    EXPECT_EQ(new ("no room", 7) CBigActor, nullptr);
    EXPECT_EQ(CBigActor::s_iLive, 0);
    HeapFree(all);
    EXPECT_TRUE(WalkHeap());
}

} // namespace
