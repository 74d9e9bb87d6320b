// Freeing what the heap never handed out, or freeing twice: reported in debug builds, and the heap
// is left exactly as it was. Freeing null is always a no-op.
#include "HeapWalk.h"

#include <functional>
#include <string>

using namespace heaptest;

namespace {

// Hands HeapFree pointers it must refuse and checks that the expected assertion is printed while
// the heap stays as it was. The fixture leaves a free block between two live ones, a case's make
// function supplies the bad pointer, and snapshots taken around the call are compared. The
// assertion text comes from captured standard output, and execution carries on after it.
class FreeChecks : public testing::Test {
protected:
    void SetUp() override {
        HeapInit();
        // A few live neighbours so that a wrong free would have something to merge with.
        for (int i = 0; i < 3; ++i) live[i] = static_cast<u8*>(HeapAllocate(256));
        // Blocks are carved downwards, so this hole lies between live[2] below and live[0] above.
        // It also serves as the already freed block of the double free case.
        HeapFree(live[1]);
    }
    u8* live[3] = {};
};

TEST_F(FreeChecks, FreeingNullDoesNothing) {
    const Snapshot before = Snapshot::Take();
    testing::internal::CaptureStdout();
    EXPECT_EQ(HeapFree(nullptr), nullptr);
    HeapFreeC(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(Snapshot::Take() == before);
}

TEST_F(FreeChecks, ForeignAndRepeatedFreesAreRefused) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are compiled out";
#endif
    // The pointer passed is 64 bytes in, so the 32 bytes before it, where a header would be, still
    // belong to this buffer.
    static u8 hostBuffer[128];
    struct Case {
        const char* what;
        std::function<void*()> make;
        const char* file;
        const char* expression;
    };
    const Case cases[] = {
        {"host memory", [] { return hostBuffer + 64; }, "Heap/Heap.cpp", "InHeap(p)"},
        {"static region", [] { return hw::MainMemoryBase() + hw::kHeapBase - 64; }, "Heap/Heap.cpp", "InHeap(p)"},
        {"inside the first header", [] { return hw::MainMemoryBase() + hw::kHeapBase + 16; }, "Heap/Heap.cpp", "InHeap(p)"},
        {"above the heap", [] { return hw::MainMemoryBase() + hw::kHeapTop + 64; }, "Heap/Heap.cpp", "InHeap(p)"},
        {"double free", [this] { return live[1]; }, "Heap/Heap.cpp", "h->state == BLOCK_ALLOCATED"},
        {"interior pointer", [this] { return live[0] + 64; }, "Heap/Heap.cpp", "h->state == BLOCK_ALLOCATED"},
        {"forged header",
         [this] {
             // The fake header sits 32 bytes before the pointer returned and claims to be
             // allocated, so the state check passes and the pointer comparison has to catch it.
             Block* fake = reinterpret_cast<Block*>(live[2] + 32);
             fake->state = BLOCK_ALLOCATED;
             fake->pointer = 0x1234;
             return live[2] + 64;
         },
         "Heap/Heap.cpp", "h->pointer == hw::ToGuest(p)"},
        {"pool slot freed twice",
         [] {
             void* slot = HeapAllocate(12);
             HeapFree(slot);
             return slot;
         },
         "Heap/HeapSmall.cpp", "(word & bit) != 0"},
        {"inside a pool slot", [] { return static_cast<u8*>(HeapAllocate(40)) + 8; }, "Heap/HeapSmall.cpp",
         "slotOffset % pool.slotSize == 0"},
    };
    // The cases share one heap, since SetUp runs once for the whole test, so their setup
    // accumulates.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* p = c.make();
        // Taken after make, because some cases allocate, free or write to the heap while preparing
        // their pointer.
        const Snapshot before = Snapshot::Take();
        testing::internal::CaptureStdout();
        HeapFree(p);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(IsAssertion(out, c.file, c.expression)) << out;
        EXPECT_TRUE(Snapshot::Take() == before);
        EXPECT_TRUE(WalkHeap());
    }
    // Index 32 is the first byte of the would-be header at 64 - 32, and it must still hold its
    // initial zero.
    EXPECT_EQ(hostBuffer[32], 0);
}

} // namespace
